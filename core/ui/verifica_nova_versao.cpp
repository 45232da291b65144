/*
 * Runs the update check against the server through IdFTP1 and VerificaVersoes, keeps the files
 * found in programa_ and kit_, and offers the download screen. Both menu commands end by checking
 * again unless the program is to end. The check's outcome is reset first, so a failed check leaves
 * nothing found.
 */
#include "core/ui/verifica_nova_versao.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include "core/base/encerramento.h"
#include "core/base/mensagem.h"
#include "core/base/pasta_programa.h"
#include "core/base/texto.h"
#include "core/ui/frm_atualizar_software.h"
#include "core/ui/frm_configurar_donwload.h"
#include "core/update/download.h"
#include "core/update/verifica_versao.h"

VerificacaoVersao::VerificacaoVersao(TRUX_Data_Module &dm, Janela janela)
    : PrazoMs(kPrazoVerificacaoMs), dm_(dm), j_(std::move(janela)) {
  // The end of the program, asked for while the server is awaited, ends the wait at once.
  IdFTP1.Espera = [] {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return !EncerramentoPedido();
  };
}

void VerificacaoVersao::VerificaNovaVersao() {
  if (EncerramentoPedido() || !AvisoVersaoLigado()) return;
  j_.baixar->setEnabled(false);
  programa_.clear();
  kit_.clear();
  encontrado_ = false;

  ResultadoVerificacao r;
  {
    // The login and both searches share one deadline.
    struct Prazo {
      ClienteFtp &ftp;
      // Restored to Forever by the destructor even when VerificaVersoes throws, so later calls are
      // not bounded by a spent deadline.
      Prazo(ClienteFtp &f, int ms) : ftp(f) { ftp.DefinePrazo(QDeadlineTimer(ms)); }
      ~Prazo() { ftp.DefinePrazo(QDeadlineTimer::Forever); }
    } prazo(IdFTP1, PrazoMs);
    TDownload d(IdFTP1);
    j_.painelConexao->setText(d.Conexao());
    r = VerificaVersoes(d, j_.versaoPrograma(), j_.versaoKit());
  }
  j_.painelVersao->setText(r.versoes);
  programa_ = r.programa;
  kit_ = r.kit;
  encontrado_ = r.encontrado;
  if (!encontrado_) return;

  j_.baixar->setEnabled(true);
  // The end may have been asked for while the server was awaited.
  if (EncerramentoPedido()) return;
  if (!Confirma(QStringLiteral("Atenção! Há novo versão disponível para seu computador.\rDeseja atualizar?"))) return;
  // If either file found is already in the program folder, the offer ends there.
  for (const QByteArray &arquivo : {programa_, kit_}) {
    if (arquivo.isEmpty()) continue;
    const QString caminho = QDir(PastaPrograma()).filePath(texto::paraQString(arquivo));
    if (QFileInfo(caminho).isFile()) {
      MostraInformacao(QStringLiteral("Atenção! O arquivo já existente.\r") + caminho);
      return;
    }
  }
  // EncerraPrograma runs only when the download screen started the installer.
  if (abreDownload(r.conexao) && EncerraPrograma) EncerraPrograma();
}

bool VerificacaoVersao::abreDownload(const QString &conexao) {
  TFrmAtualizarSoftware f(dm_, j_.janela);
  // Dots removed: "02.90" becomes "0290".
  f.VersaoPrograma = j_.versaoPrograma().replace(".", "");
  f.VersaoKit = j_.versaoKit();
  f.ArquivoPrograma = programa_;
  f.ArquivoKit = kit_;
  f.Conexao = conexao;
  if (PreparaDownload) PreparaDownload(f);
  f.exec();
  return f.InstaladorIniciado;
}

void VerificacaoVersao::BaixarVersesdoZOK1Click() {
  if (!encontrado_) return;
  // Unlike the check, which passes r.conexao, this passes an empty connection text.
  if (abreDownload({})) {
    if (EncerraPrograma) EncerraPrograma();
    return;
  }
  // After the screen closes without an install, the server is asked again, which also refreshes
  // the panels.
  VerificaNovaVersao();
}

void VerificacaoVersao::ConfigurarDonwload1Click() {
  {
    TFrmConfigurarDonwload f(j_.janela);
    f.exec();
  }
  VerificaNovaVersao();
}
