#pragma once
// TDownload: the update check's use of the FTP client. Created per check or per
// download over a client: it finds out whether the computer is on line and, when it
// is, logs the client in to the update server of ZOKMAG.cfg [FTP] (a failure is shown
// as "Não conectou : " + the client's text). ProcuraVersaoNova looks in a server folder
// for a file newer than a version; BaixaArquivo downloads one file into a local folder.
//
// Server names are used only when they are plain file names: no "/", "\", "..",
// control bytes, nothing but the name itself. A download arrives as "<name>.part" and
// takes its name only when complete.

#include <QByteArray>
#include <QString>
#include <functional>

class ClienteFtp;

// The computer's network state, as TipoConexao reports it.
enum class EstadoRede { OffLine, Modem, Lan };
// The system's state: a non-loopback interface up with an address is on line; LAN when
// any such interface is not point-to-point.
EstadoRede EstadoRedeSistema();
// Tests replace the system's answer; an empty function restores it.
void DefineEstadoRede(std::function<EstadoRede()> consulta);

// Folders of the update server and the name prefixes of their files.
inline constexpr const char *kPastaServidorPrograma = "RUXYUQ/ZOK";
inline constexpr const char *kPastaServidorKit = "RUXYUQ/RUX";
inline constexpr const char *kPrefixoPrograma = "ZOK";
inline constexpr const char *kPrefixoKit = "BDRUX";

// True when `nome` can name a file in a local folder: not empty, no "/", "\", "..",
// and no byte below 0x20 or 0x7F.
bool NomeArquivoSimples(const QByteArray &nome);

// The comparison of ProcuraVersaoNova for one name: true when `nome` begins with
// `prefixo` and names a version newer than `versao` ("02.90", or digits and a
// letter such as "201401A"). `valida` is set to false when `versao` itself cannot be
// read (the search then fails).
bool NomeMaisNovo(const QByteArray &nome, const QByteArray &prefixo, const QByteArray &versao, bool *valida = nullptr);

class TDownload {
 public:
  explicit TDownload(ClienteFtp &ftp);

  // Asks the system whether the computer is on line and sets Conexao(): "Conexção LAN",
  // "Conexção Modem" or "Conexção Off-Line". Returns the on-line state.
  bool TipoConexao();
  // Searches `pasta` of the server for the first listed name newer than `versao`;
  // true and ArquivoNovo() set when found. Any error ends the search with false.
  bool ProcuraVersaoNova(const QByteArray &prefixo, const QByteArray &pasta, const QByteArray &versao);
  // Downloads pastaServidor + "/" + arquivo into pastaLocal + "/" + arquivo. An existing
  // local file is not overwritten; any failure returns false and leaves no file.
  bool BaixaArquivo(const QString &pastaLocal, const QByteArray &arquivo, const QByteArray &pastaServidor);
  static bool TemLetra(const QByteArray &texto);

  const QByteArray &ArquivoNovo() const { return arquivoNovo_; }
  const QString &Conexao() const { return conexao_; }
  ClienteFtp &Cliente() { return ftp_; }

 private:
  ClienteFtp &ftp_;
  QByteArray arquivoNovo_;
  QString conexao_;
};
