/*
 * Runs the update downloads through one ClienteFtp whose Progresso hook feeds the progress bar and
 * whose Espera hook pumps events and says whether to go on, so a close request or the program's
 * end stops a transfer. btnGravarClick, guarded against a second run by DialogoDeExecucao,
 * downloads the kit first and then the program setup. The setup goes through the digest check, the
 * NewVersao hand-over, the operator's confirmation, the optional backup and finally the start of
 * Install. IniciaInstalador and AbreBackup are public hooks given their defaults in the
 * constructor.
 */
#include "core/ui/frm_atualizar_software.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <algorithm>
#include <limits>

#include "core/base/encerramento.h"
#include "core/base/mensagem.h"
#include "core/base/nova_versao.h"
#include "core/base/pasta_programa.h"
#include "core/base/texto.h"
#include "core/ui/frm_backup_restore.h"
#include "core/update/download.h"
#include "core/update/verifica_versao.h"
#include "ui_frm_atualizar_software.h"

namespace {
// The bar's range while the size of the file is not known.
constexpr int kTamanhoDesconhecido = 10000000;

QString q(const QByteArray &bytes) { return texto::paraQString(bytes); }
QString NaPasta(const QByteArray &arquivo) { return QDir(PastaPrograma()).filePath(q(arquivo)); }
}  // namespace

TFrmAtualizarSoftware::TFrmAtualizarSoftware(TRUX_Data_Module &dm, QWidget *parent)
    : DialogoDeExecucao(parent, AoFechar::Para), ui(std::make_unique<Ui::TFrmAtualizarSoftware>()), dm_(dm) {
  ui->setupUi(this);
  // Install is started detached, with the program folder as its working folder, so it keeps
  // running after this program ends.
  IniciaInstalador = [](const QString &caminho) { return QProcess::startDetached(caminho, {}, PastaPrograma()); };
  AbreBackup = [this] {
    TFRM_BACKUP_RESTORE f(dm_, this);
    // Restore is disabled, so the backup screen offered here can only save.
    f.btnRestaure()->setEnabled(false);
    f.exec();
  };
  IdFTP.Progresso = [this](qint64 recebidos, qint64 total) { return progresso(recebidos, total); };
  IdFTP.Espera = [this] {
    // Events are processed on each call so the screen repaints and a close request is seen during
    // a blocking download; false asks the transfer to stop.
    QCoreApplication::processEvents();
    return !para();
  };
  connect(ui->btnGravar, &QPushButton::clicked, this, [this] { Protegido([this] { btnGravarClick(); }); });
  connect(ui->BtnSair, &QPushButton::clicked, this, &TFrmAtualizarSoftware::reject);
}

TFrmAtualizarSoftware::~TFrmAtualizarSoftware() = default;

void TFrmAtualizarSoftware::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (ativado_) return;
  ativado_ = true;
  const auto prepara = [](QCheckBox *caixa, const QByteArray &arquivo, const QByteArray &versao) {
    // A box is checked and enabled only when a newer file was found; otherwise it shows the
    // current version text, disabled.
    const bool novo = !arquivo.isEmpty();
    caixa->setText(q(novo ? arquivo : versao));
    caixa->setChecked(novo);
    caixa->setEnabled(novo);
  };
  prepara(ui->CkbZOK, ArquivoPrograma, VersaoPrograma);
  prepara(ui->CkbBDRUX, ArquivoKit, VersaoKit);
  ui->Label4->setText(Conexao);
  ui->Label4->hide();
  ui->ProgressBar1->hide();
}

bool TFrmAtualizarSoftware::progresso(qint64 recebidos, qint64 total) {
  // An unknown total (0 or less) or one beyond int range falls back to kTamanhoDesconhecido, and
  // the received count is clamped to the range. Example: 2,500,000 of 5,000,000 bytes gives range
  // 5,000,000, value 2,500,000 and the label "2441/kb".
  const int maximo =
      total > 0 && total <= std::numeric_limits<int>::max() ? static_cast<int>(total) : kTamanhoDesconhecido;
  ui->ProgressBar1->setRange(0, maximo);
  ui->ProgressBar1->setValue(static_cast<int>(std::min<qint64>(recebidos, maximo)));
  ui->Label4->setText(conexaoAtual_ + QStringLiteral(" (Transferido: ") + QString::number(recebidos / 1024) +
                      QStringLiteral("/kb)."));
  // The answer of Espera decides whether the transfer continues.
  return IdFTP.Espera();
}

bool TFrmAtualizarSoftware::baixa(TDownload &d, const QByteArray &arquivo, const char *pastaServidor) {
  conexaoAtual_ = d.Conexao();
  ui->ProgressBar1->setRange(0, kTamanhoDesconhecido);
  ui->ProgressBar1->setValue(0);
  ui->ProgressBar1->show();
  ui->Label4->setText(conexaoAtual_);
  ui->Label4->show();
  const bool ok = d.BaixaArquivo(PastaPrograma(), arquivo, pastaServidor);
  if (ok) {
    // On success the bar is filled even when the size was never known.
    ui->ProgressBar1->setValue(ui->ProgressBar1->maximum());
    ui->Label4->setText(conexaoAtual_ + QStringLiteral(" (Download Concluído)!"));
  }
  return ok;
}

bool TFrmAtualizarSoftware::para() const { return pedidoParar() || EncerramentoPedido(); }

void TFrmAtualizarSoftware::GravaNovaVersaoIni(const QString &caminho) { GravaNovaVersao(caminho); }

void TFrmAtualizarSoftware::btnGravarClick() {
  if (emExecucao()) return;
  // No wait cursor: the run shows its progress and asks its questions.
  GuardaExecucao guarda(*this, {ui->btnGravar}, false);

  if (ui->CkbBDRUX->isChecked() && !ArquivoKit.isEmpty()) {
    TDownload d(IdFTP);
    if (baixa(d, ArquivoKit, kPastaServidorKit))
      MostraInformacao(QStringLiteral("Atenção! O download do ") + q(ArquivoKit) + QStringLiteral(" concluído.") +
                       QStringLiteral("\r") + NaPasta(ArquivoKit));
  }
  // The program setup is skipped when a stop was asked during the kit download.
  if (!para() && ui->CkbZOK->isChecked() && !ArquivoPrograma.isEmpty()) baixaPrograma();
}

void TFrmAtualizarSoftware::baixaPrograma() {
  TDownload d(IdFTP);
  if (!baixa(d, ArquivoPrograma, kPastaServidorPrograma)) return;
  const QString setup = NaPasta(ArquivoPrograma);
  if (!ConfereSetupBaixado(IdFTP, PastaPrograma(), ArquivoPrograma, kPastaServidorPrograma)) {
    // A stop cut the digest's reading short: the setup is gone all the same, unannounced.
    if (!para())
      MostraInformacao(QStringLiteral("Atenção! O arquivo ") + q(ArquivoPrograma) +
                       QStringLiteral(" não confere com o publicado no servidor e foi excluído."));
    return;
  }
  // The hand-over is written before the question, so it is there even when the operator declines
  // to update now.
  GravaNovaVersaoIni(setup);
  if (!Confirma(QStringLiteral("Atenção! O Download da versão ") + q(ArquivoPrograma) +
                QStringLiteral(" já esta disponível no seu computador.") + QStringLiteral("\r") +
                QStringLiteral("Deseja atualizar?")))
    return;
  if (Mensagem(TipoMensagem::Informacao,
               QStringLiteral("Atenção: Deseja fazer o Backup? A atualização será efetuada após a rotina de backup!"),
               Botao::Sim | Botao::Nao, Botao::Nao) == Botao::Sim)
    AbreBackup();
  // A stop asked while the backup screen was open keeps Install from starting.
  if (para()) return;
  const QString instalador = QDir(PastaPrograma()).filePath(QString::fromLatin1(kNomeInstalador));
  // InstaladorIniciado is set only after the start succeeded; accept then closes the screen so the
  // caller can end the program.
  if (QFileInfo(instalador).isFile() && IniciaInstalador(instalador)) {
    InstaladorIniciado = true;
    accept();
    return;
  }
  MostraInformacao(QStringLiteral("Atenção! Não foi possivel localizar o arquivo Install.exe"));
}
