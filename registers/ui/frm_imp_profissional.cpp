/*
 * Runs the professional import. OK_ButtonClick asks for a .txt file in the program folder and
 * shows the waiting panel. It then hands the file to profissional::ImportaProfissionais inside
 * executa, with pedidoParar as the stop test. Afterwards the panel is hidden, and the completion
 * message appears only when Protegido reports that the import ran without error.
 */
#include "registers/ui/frm_imp_profissional.h"

#include <QApplication>
#include <QFileDialog>

#include "core/base/mensagem.h"
#include "core/base/pasta_programa.h"
#include "registers/profissional.h"
#include "ui_frm_imp_profissional.h"

TFrmImpProfissional::TFrmImpProfissional(TRUX_Data_Module &dm, QWidget *parent)
    : DialogoDeExecucao(parent, AoFechar::Para), ui(std::make_unique<Ui::TFrmImpProfissional>()), dm_(dm) {
  ui->setupUi(this);
  ui->PnlAviso->hide();
  connect(ui->OK_Button, &QPushButton::clicked, this, &TFrmImpProfissional::OK_ButtonClick);
  connect(ui->Saida_Button, &QPushButton::clicked, this, &TFrmImpProfissional::reject);
}

TFrmImpProfissional::~TFrmImpProfissional() = default;

void TFrmImpProfissional::OK_ButtonClick() {
  // A click that arrives while an import is already running is ignored.
  if (emExecucao()) return;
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
  // Lets the waiting panel paint before the import occupies the thread.
  QApplication::processEvents();
  bool ok = false;
  executa({ui->OK_Button, ui->Saida_Button}, [&] {
    ok = Protegido([&] { profissional::ImportaProfissionais(dm_, arquivo, [this] { return pedidoParar(); }); });
  });
  ui->PnlAviso->hide();
  if (ok) MostraInformacao(QString::fromUtf8("Importação concluida!"));
}
