/*
 * Imports patients from a text file chosen in a file dialog, running ImportaPacientes inside
 * executa with the two buttons passed along. A warning panel shows during the run. The import's
 * callback pumps events and throws Cancelado once a stop is asked, so a close request ends the
 * run. Only a run that Protegido reports as completed gets the final message.
 */
#include "registers/ui/frm_imp_paciente.h"

#include <QApplication>
#include <QFileDialog>

#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/db/data_module.h"
#include "registers/arquivo_paciente.h"
#include "ui_frm_imp_paciente.h"

TFrmImpPaciente::TFrmImpPaciente(TRUX_Data_Module &dm, QWidget *parent)
    : DialogoDeExecucao(parent, AoFechar::Para), ui(std::make_unique<Ui::TFrmImpPaciente>()), dm_(dm) {
  ui->setupUi(this);
  ui->PnlAviso->hide();
  connect(ui->OK_Button, &QPushButton::clicked, this, &TFrmImpPaciente::OK_ButtonClick);
  connect(ui->Saida_Button, &QPushButton::clicked, this, &TFrmImpPaciente::reject);
}

TFrmImpPaciente::~TFrmImpPaciente() = default;

void TFrmImpPaciente::OK_ButtonClick() {
  // A click delivered while a run pumps events is ignored.
  if (emExecucao()) return;
  QString arquivo;
  {
    QFileDialog dlg(this);
    dlg.setObjectName(QStringLiteral("OpenDialog1"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(QStringLiteral("*.txt"));
    dlg.setDirectory(PastaPrograma());
    // openDialog_ points at the dialog only while it runs, and is cleared before the dialog leaves
    // scope.
    openDialog_ = &dlg;
    const bool escolhido = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
    openDialog_ = nullptr;
    if (!escolhido) return;
    arquivo = dlg.selectedFiles().front();
  }
  ui->PnlAviso->show();
  bool concluida = false;
  executa({ui->OK_Button, ui->Saida_Button}, [&] {
    // Events are pumped once before the import so the warning panel paints.
    QApplication::processEvents();
    concluida = Protegido([&] {
      ImportaPacientes(dm_, arquivo, [this] {
        QApplication::processEvents();
        if (pedidoParar()) throw Cancelado();
      });
    });
  });
  // The panel is hidden whether the import completed, failed or was stopped.
  ui->PnlAviso->hide();
  if (concluida) MostraInformacao(QString::fromUtf8("Importação concluida!"));
}
