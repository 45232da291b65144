#include "registers/ui/frm_imp_profissional.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>

#include "core/base/mensagem.h"
#include "core/base/pasta_programa.h"
#include "registers/profissional.h"
#include "ui_frm_imp_profissional.h"

TFrmImpProfissional::TFrmImpProfissional(TRUX_Data_Module &dm, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmImpProfissional>()), dm_(dm) {
  ui->setupUi(this);
  ui->PnlAviso->hide();
  connect(ui->OK_Button, &QPushButton::clicked, this, &TFrmImpProfissional::OK_ButtonClick);
  connect(ui->Saida_Button, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmImpProfissional::~TFrmImpProfissional() = default;

void TFrmImpProfissional::OK_ButtonClick() {
  if (importando_) return;
  QFileDialog dlg(this);
  dlg.setObjectName(QStringLiteral("OpenDialog1"));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setDirectory(PastaPrograma());
  dlg.setNameFilter(QStringLiteral("*.txt"));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  const QString arquivo = dlg.selectedFiles().constFirst();
  ui->PnlAviso->show();
  QApplication::processEvents();
  ui->OK_Button->setEnabled(false);
  ui->Saida_Button->setEnabled(false);
  importando_ = true;
  const bool ok = Protegido([&] { profissional::ImportaProfissionais(dm_, arquivo); });
  importando_ = false;
  if (!ok) return;
  ui->OK_Button->setEnabled(true);
  ui->Saida_Button->setEnabled(true);
  ui->PnlAviso->hide();
  MostraInformacao(QString::fromUtf8("Importação concluida!"));
}

void TFrmImpProfissional::keyPressEvent(QKeyEvent *event) {
  // Esc leaves, as "Sair" does, but not in the middle of an import.
  if (event->key() == Qt::Key_Escape && importando_) return;
  QDialog::keyPressEvent(event);
}

void TFrmImpProfissional::closeEvent(QCloseEvent *event) {
  if (importando_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}
