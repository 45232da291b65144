#include "registers/ui/frm_imp_paciente.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>

#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/db/data_module.h"
#include "registers/arquivo_paciente.h"
#include "ui_frm_imp_paciente.h"

TFrmImpPaciente::TFrmImpPaciente(TRUX_Data_Module &dm, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmImpPaciente>()), dm_(dm) {
  ui->setupUi(this);
  ui->PnlAviso->hide();
  connect(ui->OK_Button, &QPushButton::clicked, this, &TFrmImpPaciente::OK_ButtonClick);
  connect(ui->Saida_Button, &QPushButton::clicked, this, &TFrmImpPaciente::reject);
}

TFrmImpPaciente::~TFrmImpPaciente() = default;

void TFrmImpPaciente::OK_ButtonClick() {
  if (importando_) return;
  QString arquivo;
  {
    QFileDialog dlg(this);
    dlg.setObjectName(QStringLiteral("OpenDialog1"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(QStringLiteral("*.txt"));
    dlg.setDirectory(PastaPrograma());
    openDialog_ = &dlg;
    const bool escolhido = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
    openDialog_ = nullptr;
    if (!escolhido) return;
    arquivo = dlg.selectedFiles().front();
  }
  importando_ = true;
  cancela_ = false;
  ui->PnlAviso->show();
  ui->OK_Button->setEnabled(false);
  ui->Saida_Button->setEnabled(false);
  QApplication::processEvents();
  const bool concluida = Protegido([&] {
    ImportaPacientes(dm_, arquivo, [this] {
      QApplication::processEvents();
      if (cancela_) throw Cancelado();
    });
  });
  importando_ = false;
  ui->OK_Button->setEnabled(true);
  ui->Saida_Button->setEnabled(true);
  ui->PnlAviso->hide();
  if (cancela_) {
    QDialog::reject();
    return;
  }
  if (concluida) MostraInformacao(QString::fromUtf8("Importação concluida!"));
}

void TFrmImpPaciente::reject() {
  if (importando_) {
    cancela_ = true;  // taken before the next line
    return;
  }
  QDialog::reject();
}

void TFrmImpPaciente::closeEvent(QCloseEvent *event) {
  if (importando_) {
    cancela_ = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}
