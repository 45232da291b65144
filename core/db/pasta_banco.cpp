/*
 * Both entry points first strip the trailing separators from the folder, then connect through
 * conecta. conecta points the data module at the bare folder and, when that fails, at "Localhost:"
 * followed by the folder. ConectaPasta saves the folder to the INI before trying and shows a
 * message for each outcome. CriaBancoNovo copies the template in as ZOKMAG.GDB, connects and runs
 * CriaBanco. It disconnects and deletes the copy when a later step fails.
 */
#include "core/db/pasta_banco.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/base/arquivo_saida.h"
#include "core/base/configuracao.h"
#include "core/db/data_module.h"
#include "core/base/ini_file.h"
#include "core/base/mensagem.h"
#include "core/base/pasta_programa.h"
#include "core/base/texto.h"

namespace {
constexpr const char *kPrefixoServidor = "Localhost:";

// Connects to `pasta` directly, else through the local server.
ConexaoPasta conecta(TRUX_Data_Module &dm, const QString &pasta) {
  dm.ApontaBanco(pasta);
  if (dm.ConectaBanco()) return ConexaoPasta::Direta;
  dm.ApontaBanco(kPrefixoServidor + pasta);
  if (dm.ConectaBanco()) return ConexaoPasta::Servidor;
  return ConexaoPasta::Falhou;
}
}  // namespace

QString PastaSemSeparador(const QString &pasta) {
  QString p = pasta;
  while (p.size() > 1 && (p.endsWith('/') || p.endsWith('\\'))) p.chop(1);
  return p;
}

ConexaoPasta ConectaPasta(TRUX_Data_Module &dm, const QString &pasta) {
  const QString p = PastaSemSeparador(pasta);
  // The folder is written before the attempt, so BANCO holds it even when both connections fail.
  configuracao::GravaIni("BANCO", texto::deQString(p));
  const ConexaoPasta r = conecta(dm, p);
  switch (r) {
    case ConexaoPasta::Direta: MostraInformacao(QString::fromUtf8("Conexão correta!")); break;
    case ConexaoPasta::Servidor: MostraInformacao(QString::fromUtf8("Conexão correta")); break;
    case ConexaoPasta::Falhou:
      MostraErro(
          QString::fromUtf8("ERRO ao conectar com o arquivo, tenha certeza de informar a pasta correta! "
                            "veja se o Firebird esta sendo executado!"));
      break;
  }
  return r;
}

bool CriaBancoNovo(TRUX_Data_Module &dm, const QString &pasta) {
  const QString p = PastaSemSeparador(pasta);
  const QString modelo = PastaPrograma() + "/ZOKMAG.NEW";
  const QString banco = QDir(p).filePath("ZOKMAG.GDB");
  // The existence check and the template lookup go through ArquivoSemCaixa, while the copy writes
  // to the name built in banco.
  if (QFileInfo::exists(ArquivoSemCaixa(p, "ZOKMAG.GDB"))) {
    MostraErro(QString::fromUtf8("Arquivo ZOKMAG.GDB já existe!"));
    return false;
  }
  const QString origem = ArquivoSemCaixa(PastaPrograma(), "ZOKMAG.NEW");
  if (!QFileInfo(origem).isFile()) {
    MostraErro("Arquivo " + modelo + QString::fromUtf8(" não encontrado!"));
    return false;
  }
  auto descarta = [&] {
    dm.DesconectaBanco();
    QFile::remove(banco);
  };
  // The database will hold every patient: a new file readable by the operator only,
  // written under a temporary name and put in place complete (never through a link).
  try {
    ArquivoSaida::Copia(origem, banco);
  } catch (const std::exception &) {
    MostraErro("Erro ao copiar o Arquivo " + modelo + " para " + banco);
    return false;
  }
  if (conecta(dm, p) == ConexaoPasta::Falhou) {
    descarta();
    MostraErro("Erro ao conectar ao banco :" + banco);
    return false;
  }
  try {
    dm.CriaBanco();
  } catch (...) {
    descarta();
    throw;
  }
  return true;
}
