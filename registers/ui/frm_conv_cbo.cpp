/*
 * Runs the occupation-code conversion from a dialog that stops the run when closed. Gravar asks
 * for a report file, deletes any file of that name, and checks that production of the competence
 * exists. It then runs conv_cbo::Converte_CBO_AGO_2011 under a GuardaExecucao with the dialog's
 * stop test, and opens the report when the run ends without failure. The file dialog starts in the
 * program folder, taken again at each showing.
 */
#include "registers/ui/frm_conv_cbo.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QUrl>

#include "core/ui/common/cursor_espera.h"
#include "core/base/mensagem.h"
#include "core/base/pasta_programa.h"
#include "registers/conv_cbo.h"
#include "ui_frm_conv_cbo.h"

TFrmConvCBO::TFrmConvCBO(TRUX_Data_Module &dm, QWidget *parent)
    : DialogoDeExecucao(parent, AoFechar::Para), ui(std::make_unique<Ui::TFrmConvCBO>()), dm_(dm) {
  ui->setupUi(this);
  connect(ui->btnGravar, &QPushButton::clicked, this, &TFrmConvCBO::btnGravarClick);
  connect(ui->btnSair, &QPushButton::clicked, this, &TFrmConvCBO::reject);
}

TFrmConvCBO::~TFrmConvCBO() = default;

void TFrmConvCBO::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The folder is taken again at each showing, after the base class handles the event.
  pastaInicial_ = PastaPrograma();
}

void TFrmConvCBO::btnGravarClick() {
  QFileDialog dlg(this, QStringLiteral("Escolha o nome do arquivo listagem"));
  dlg.setObjectName(QStringLiteral("SaveDialog1"));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setDefaultSuffix(QStringLiteral("txt"));
  // The screen deletes an existing file of the name itself.
  dlg.setOption(QFileDialog::DontConfirmOverwrite);
  dlg.setDirectory(pastaInicial_.isEmpty() ? PastaPrograma() : pastaInicial_);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  const QString arquivo = dlg.selectedFiles().constFirst();
  // When the old file cannot be removed, the click ends before the button is disabled, so another
  // name can be tried.
  if (QFile::exists(arquivo) && !QFile::remove(arquivo)) {
    MostraErro(QString::fromUtf8("Não foi possível excluir o arquivo ") + arquivo);
    return;
  }
  // The button is disabled before the checks and is not re-enabled here: a second run needs a new
  // opening, even after a failed production check.
  ui->btnGravar->setEnabled(false);
  bool existe = false;
  if (!Protegido([&] { existe = conv_cbo::ExisteProducaoAgoSet2011(dm_); })) return;
  if (!existe) {
    MostraErro(QString::fromUtf8("Não Existe produção da competencia Ago/Set/2011!, conversão cancelada"));
    return;
  }
  bool ok = false;
  {
    // The guard's scope ends before the report is opened and the final message is shown.
    GuardaExecucao guarda(*this, {}, false);
    ok = Protegido([&] {
      const CursorDeEspera ampulheta;  // gone before an error box shows
      // The current time and the dialog's stop test go to the conversion, so a close request can
      // end it mid-run.
      conv_cbo::Converte_CBO_AGO_2011(dm_, arquivo, QDateTime::currentDateTime(), testaParada());
    });
  }
  if (!ok) return;  // a stop has closed the screen
  // The desktop's viewer, with no shell and no wait; a viewer that fails to start does
  // not undo the conversion.
  QDesktopServices::openUrl(QUrl::fromLocalFile(arquivo));
  MostraInformacao(QString::fromUtf8("Conversão Concluida!"));
}
