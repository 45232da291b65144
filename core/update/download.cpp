/*
 * Finds out whether the computer is on line, logs an FTP client in to the configured server, looks
 * in a server folder for a file whose name carries a newer version, and downloads one file. The
 * network state comes from a replaceable function, or else from the system's interfaces. A
 * TDownload keeps the client it was given and connects it in its constructor, so later searches
 * and downloads run on that session. ProcuraVersaoNova first checks that the version text can be
 * read, then takes the first listed name that is both a plain file name and newer. A download is
 * written to a ".part" file and takes its final name only when complete.
 */
#include "core/update/download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <exception>

#include "core/base/arquivo_saida.h"
#include "core/base/configuracao.h"
#include "core/base/digesto_arquivo.h"
#include "core/base/encerramento.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/update/cliente_ftp.h"

namespace {

// Function-local static that holds the function set by DefineEstadoRede. It is empty until one is
// set, so EstadoRedeSistema then asks the interfaces.
std::function<EstadoRede()> &consultaRede() {
  static std::function<EstadoRede()> f;
  return f;
}

// The digits of `s` as a number; false when `s` is empty, holds anything but ASCII
// digits, or does not fit.
bool Numero(const QByteArray &s, qulonglong *n) {
  if (s.isEmpty()) return false;
  // The digit check comes before the conversion, so signs, spaces and other text are refused and
  // only overflow can still fail.
  for (char c : s)
    if (c < '0' || c > '9') return false;
  bool ok = false;
  *n = s.toULongLong(&ok);
  return ok;
}

// Case-insensitive, so digest files listed beside a setup are never taken as versions.
bool TerminaEmDigesto(const QByteArray &nome) { return nome.toLower().endsWith(QByteArray(kExtensaoDigesto)); }

}  // namespace

EstadoRede EstadoRedeSistema() {
  if (consultaRede()) return consultaRede()();
  bool linha = false;
  bool lan = false;
  // Example: an Ethernet interface that is up and running with an address gives Lan; only a
  // point-to-point (modem) interface gives Modem; none gives OffLine.
  for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
    const auto f = i.flags();
    if (!(f & QNetworkInterface::IsUp) || !(f & QNetworkInterface::IsRunning) || (f & QNetworkInterface::IsLoopBack))
      continue;
    // An interface that is up but has no address does not count as on line.
    if (i.addressEntries().isEmpty()) continue;
    linha = true;
    if (!(f & QNetworkInterface::IsPointToPoint)) lan = true;
  }
  if (!linha) return EstadoRede::OffLine;
  return lan ? EstadoRede::Lan : EstadoRede::Modem;
}

void DefineEstadoRede(std::function<EstadoRede()> consulta) { consultaRede() = std::move(consulta); }

bool NomeArquivoSimples(const QByteArray &nome) {
  // ".." is refused anywhere in the name, so "a..b" is refused as well.
  if (nome.isEmpty() || nome == "." || nome.contains("..") || nome.contains('/') || nome.contains('\\')) return false;
  for (char c : nome) {
    const auto b = static_cast<unsigned char>(c);
    // Only control bytes are refused; bytes above 0x7F pass, so non-ASCII names stay allowed.
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

bool NomeMaisNovo(const QByteArray &nome, const QByteArray &prefixo, const QByteArray &versao, bool *valida) {
  // Reset first, so that every early return below leaves it false.
  if (valida) *valida = false;
  // L is the version's length with its dots, and L - 1 is the number of digits taken from the
  // name. "02.90" gives L = 5 and V = "0290", so 4 digits are read after the prefix.
  const qsizetype L = versao.size();
  QByteArray V = versao;
  V.replace(".", "");
  const bool letra = TDownload::TemLetra(V);
  qulonglong N = 0;
  char C = 0;
  if (letra) {
    // A lettered version must keep its length once the dots are removed (no dots allowed), and
    // everything before the final letter must be digits. Example: "201401A" gives N = 201401 and C
    // = 'A'.
    if (L < 2 || V.size() < L || !Numero(V.left(L - 1), &N)) return false;
    C = V[L - 1];
  } else if (!Numero(V, &N)) {
    return false;
  }
  // This is set as soon as the version is readable, whatever `nome` is. That is why
  // ProcuraVersaoNova can probe with an empty name.
  if (valida) *valida = true;

  if (!nome.startsWith(prefixo) || TerminaEmDigesto(nome)) return false;
  qulonglong R = 0;
  // Example: prefix "ZOK", version "02.90", name "ZOK0291.exe". The code reads "0291", so R = 291
  // > 290 and the name is newer.
  if (nome.size() < prefixo.size() + L - 1 || !Numero(nome.mid(prefixo.size(), L - 1), &R)) return false;
  if (!letra) return R > N;
  if (nome.size() <= prefixo.size() + L - 1) return false;
  const auto Cl = static_cast<unsigned char>(nome[prefixo.size() + L - 1]);
  // Both conditions must hold: the number may not be lower, and the letter must be strictly
  // higher. Example: "BDRUX201401B" against "201401A" gives true.
  return R >= N && Cl > static_cast<unsigned char>(C);
}

TDownload::TDownload(ClienteFtp &ftp) : ftp_(ftp) {
  // Off line nothing is found, not even through a session an earlier check left open.
  if (ftp_.Conectado()) ftp_.Desconecta();
  // When off line, the constructor returns with the client disconnected.
  if (!TipoConexao()) return;
  // Login errors are caught here, so constructing a TDownload never fails because of them.
  try {
    ftp_.Conecta(configuracao::LeCfg("FTP", "HOST", {}), configuracao::LeCfg("FTP", "USUARIO", "anonymous"),
                 configuracao::LeCfg("FTP", "SENHA", "guestuser"));
  } catch (const std::exception &e) {
    // The end of the program cuts the wait short: nothing to tell then.
    if (!EncerramentoPedido()) MostraInformacao(QStringLiteral("Não conectou : ") + QString::fromUtf8(e.what()));
  }
}

bool TDownload::TipoConexao() {
  switch (EstadoRedeSistema()) {
    // conexao_ is set on every path, including the off-line one.
    case EstadoRede::Lan: conexao_ = QStringLiteral("Conexção LAN"); return true;
    case EstadoRede::Modem: conexao_ = QStringLiteral("Conexção Modem"); return true;
    case EstadoRede::OffLine: break;
  }
  conexao_ = QStringLiteral("Conexção Off-Line");
  return false;
}

bool TDownload::TemLetra(const QByteArray &texto) {
  for (char c : texto)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

bool TDownload::ProcuraVersaoNova(const QByteArray &prefixo, const QByteArray &pasta, const QByteArray &versao) {
  // Cleared first, so a failed search leaves ArquivoNovo() empty.
  arquivoNovo_.clear();
  bool valida = false;
  // A probe with an empty name that only checks whether `versao` can be read.
  NomeMaisNovo({}, prefixo, versao, &valida);
  if (!valida) return false;
  QList<QByteArray> nomes;
  try {
    nomes = ftp_.ListaNomes(pasta);
  } catch (const std::exception &) {
    return false;  // no connection or listing refused: nothing found
  }
  const QByteArray prefixoPasta = pasta + '/';
  // The loop copies each name so that the folder can be stripped. The first qualifying name in
  // listing order wins, not the highest version.
  for (QByteArray nome : nomes) {
    if (nome.startsWith(prefixoPasta)) nome.remove(0, prefixoPasta.size());
    if (!NomeArquivoSimples(nome) || !NomeMaisNovo(nome, prefixo, versao)) continue;
    arquivoNovo_ = nome;
    return true;
  }
  return false;
}

bool TDownload::BaixaArquivo(const QString &pastaLocal, const QByteArray &arquivo, const QByteArray &pastaServidor) {
  // Refusing separators and ".." keeps the destination inside pastaLocal.
  if (!NomeArquivoSimples(arquivo)) return false;
  const QString destino = QDir(pastaLocal).filePath(texto::paraQString(arquivo));
  const QFileInfo existente(destino);
  // isSymLink also catches a dangling link, for which exists() is false.
  if (existente.exists() || existente.isSymLink()) return false;
  const QString parcial = destino + QStringLiteral(".part");
  QFile::remove(parcial);  // a stale part of an earlier attempt
  QFile f(parcial);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  bool completo = false;
  try {
    ftp_.Baixa(pastaServidor + '/' + arquivo, f);
    // A failed flush counts as an incomplete download, just like an exception.
    completo = f.flush();
  } catch (const std::exception &) {
    completo = false;  // reported as a failed download, without a message
  }
  f.close();
  // error() after close() also catches write errors raised while closing.
  if (completo && f.error() == QFileDevice::NoError) {
    try {
      ArquivoSaida::Publica(parcial, destino, ArquivoSaida::Acesso::Comum);  // flushed, then renamed
      return true;
    } catch (const std::exception &) {
      // reported as a failed download, as above
    }
  }
  // Reached on every failure, so no partial file stays behind.
  QFile::remove(parcial);
  return false;
}
