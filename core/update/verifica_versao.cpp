/*
 * Reads whether the update notice is turned on, runs both version searches through one TDownload
 * to build the status-bar texts, and checks a downloaded setup against the digest published beside
 * it on the server.
 */
#include "core/update/verifica_versao.h"

#include <QDir>
#include <QFile>
#include <exception>

#include "core/base/arquivo_saida.h"
#include "core/base/configuracao.h"
#include "core/base/digesto_arquivo.h"
#include "core/base/texto.h"
#include "core/update/cliente_ftp.h"
#include "core/update/download.h"

namespace {
QString q(const QByteArray &bytes) { return texto::paraQString(bytes); }
}  // namespace

bool AvisoVersaoLigado() {
  try {
    // Only the exact text "1" turns the check on.
    return configuracao::LeIni("DONWLOAD") == "1";
  } catch (const std::exception &) {
    return false;  // an unreadable settings file leaves the check off
  }
}

ResultadoVerificacao VerificaVersoes(TDownload &d, const QByteArray &versaoPrograma, const QByteArray &versaoKit) {
  ResultadoVerificacao r;
  r.conexao = d.Conexao();
  // The program is searched before the kit. ArquivoNovo() is overwritten by each search, so it is
  // copied right after each one.
  if (d.ProcuraVersaoNova(kPrefixoPrograma, kPastaServidorPrograma, versaoPrograma)) {
    r.encontrado = true;
    r.programa = d.ArquivoNovo();
    r.versoes = QStringLiteral("Arq. disponível para baixar, ") + q(r.programa);
  } else {
    r.versoes = QStringLiteral("Versão Atual do ZOK: ") + q(versaoPrograma);
  }
  if (d.ProcuraVersaoNova(kPrefixoKit, kPastaServidorKit, versaoKit)) {
    r.kit = d.ArquivoNovo();
    // Example: with both found, the text is "Arq. disponível para baixar, <setup>, <kit>". With
    // neither found, it is "Versão Atual do ZOK: <versão>. Versão Atual do BDRUX: <kit>."
    if (r.encontrado)
      r.versoes += QStringLiteral(", ") + q(r.kit);
    else
      r.versoes += QStringLiteral(". Arq. disponível para baixar, ") + q(r.kit) + QStringLiteral(".");
    r.encontrado = true;
  } else {
    r.versoes += QStringLiteral(". Versão Atual do BDRUX: ") + q(versaoKit) + QStringLiteral(".");
  }
  return r;
}

bool ConfereSetupBaixado(ClienteFtp &ftp, const QString &pasta, const QByteArray &arquivo,
                         const QByteArray &pastaServidor) {
  const QString setup = QDir(pasta).filePath(q(arquivo));
  QByteArray publicado;
  try {
    // The read is limited to kTamanhoMaximoDigesto bytes.
    publicado = ftp.Le(pastaServidor + '/' + arquivo + kExtensaoDigesto, kTamanhoMaximoDigesto);
  } catch (const std::exception &) {
    publicado.clear();  // a digest that cannot be read is no match
  }
  const bool confere = ArquivoConfere(setup, publicado);
  if (confere) {
    try {
      ArquivoSaida kept(setup + QString::fromLatin1(kExtensaoDigesto), ArquivoSaida::Acesso::Comum);
      kept.escreve(DigestoPublicado(publicado) + "  " + arquivo + "\n");
      kept.conclui();
    } catch (const std::exception &) {
      QFile::remove(setup);  // without its digest the updater would refuse the setup
      throw;
    }
  }
  // Reached only for a mismatch. The throw above has already removed the setup in its own case.
  if (!confere) QFile::remove(setup);
  return confere;
}
