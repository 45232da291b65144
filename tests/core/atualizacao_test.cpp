// The update check below its screens: the version comparison, the names a server may
// list, the published digest, the hand-over file, and TDownload and the check against
// a real FTP server on 127.0.0.1.

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <string>
#include <gtest/gtest.h>

#include "core/base/configuracao.h"
#include "core/base/digesto_arquivo.h"
#include "core/base/ini_file.h"
#include "core/base/nova_versao.h"
#include "core/base/pasta_programa.h"
#include "core/base/texto.h"
#include "core/update/cliente_ftp.h"
#include "core/update/download.h"
#include "core/update/verifica_versao.h"
#include "tests/support/fixtures.h"
#include "tests/support/servidor_ftp.h"

namespace {

// Reads the whole file; a file that can't be opened gives an empty array, so a missing file
// compares equal to empty content.
QByteArray Le(const QString &caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One row of the version table: the listed name, the prefix it must start with, the installed
// version, and whether the name must count as newer than that version.
struct CasoVersao {
  const char *nome, *prefixo, *versao;
  bool novo;
};

}  // namespace

// The table pins down the expected ordering. For example, "BDRUX201402A" against "201401A" is not
// newer because the letter is the same, and "BDRUX201312B" is not newer despite its later letter.
// A listed name shorter than the version, or with a dot among its digits, never counts, and
// neither does a ".sha256" name in any case.
TEST(VersaoNova, ComparesTheDigitsAndTheLetterAfterThePrefix) {
  const CasoVersao casos[] = {
      {"ZOK0291.exe", "ZOK", "02.90", true},
      {"ZOK0291", "ZOK", "02.90", true},
      {"ZOK1000setup", "ZOK", "02.90", true},
      {"ZOK0290.exe", "ZOK", "02.90", false},
      {"ZOK0289.exe", "ZOK", "02.90", false},
      {"ZOK02.91.exe", "ZOK", "02.90", false},  // a dot among the digits: skipped
      {"ZOK029", "ZOK", "02.90", false},        // too short
      {"zok0291.exe", "ZOK", "02.90", false},   // the prefix is matched as written
      {"ZOK0291.exe.sha256", "ZOK", "02.90", false},
      {"ZOK0291.EXE.SHA256", "ZOK", "02.90", false},
      {"BDRUX201401B.exe", "BDRUX", "201401A", true},
      {"BDRUX201402B", "BDRUX", "201401A", true},
      {"BDRUX201402A.exe", "BDRUX", "201401A", false},  // later month, same letter
      {"BDRUX201402.exe", "BDRUX", "201401A", false},   // '.' comes before 'A'
      {"BDRUX201312B.exe", "BDRUX", "201401A", false},
      {"BDRUX201401A.exe", "BDRUX", "201401A", false},
      {"BDRUX201401", "BDRUX", "201401A", false},
      {"BDRUX20140xB", "BDRUX", "201401A", false},
  };
  // Every row uses a well-formed installed version, so each call must also report that version as
  // valid, whatever its answer.
  for (const CasoVersao &c : casos) {
    bool valida = false;
    EXPECT_EQ(NomeMaisNovo(c.nome, c.prefixo, c.versao, &valida), c.novo) << c.nome << " / " << c.versao;
    EXPECT_TRUE(valida) << c.versao;
  }
  // The flag starts true so that the call visibly clears it. Empty, letter-only, or
  // letter-among-digits versions answer false and mark the version invalid.
  for (const char *versao : {"", "A", "2014X1A"}) {
    bool valida = true;
    EXPECT_FALSE(NomeMaisNovo("BDRUX201401B", "BDRUX", versao, &valida)) << versao;
    EXPECT_FALSE(valida) << versao;
  }
}

// Spaces are allowed. Anything empty, made only of dots, containing a slash or backslash,
// containing a double dot anywhere, or containing a control byte (including tab and DEL) is
// rejected.
TEST(VersaoNova, OnlyPlainFileNamesAreUsed) {
  for (const char *bom : {"ZOK0291.exe", "BDRUX201401B", "a b.exe"}) EXPECT_TRUE(NomeArquivoSimples(bom)) << bom;
  for (const char *ruim : {"", ".", "..", "ZOK0291/../x", "../ZOK0291", "ZOK0291\\x", "ZOK..0291", "/ZOK0291"})
    EXPECT_FALSE(NomeArquivoSimples(ruim)) << ruim;
  EXPECT_FALSE(NomeArquivoSimples(QByteArray("ZOK0291\x01.exe")));
  EXPECT_FALSE(NomeArquivoSimples(QByteArray("ZOK0291\t.exe")));
  EXPECT_FALSE(NomeArquivoSimples(QByteArray("ZOK0291\x7f")));
  // A lowercase letter counts as a letter here, while a trailing dot does not.
  EXPECT_TRUE(TDownload::TemLetra("2014a1"));
  EXPECT_FALSE(TDownload::TemLetra("0290."));
}

// Leading whitespace is skipped, and uppercase hex yields the same digest as d. Text after the 64
// digits is ignored when a space separates it, but a 65th hex digit, a short digest or a non-hex
// first character gives an empty result.
TEST(Digesto, ReadsTheFirst64HexDigitsOfThePublishedText) {
  const QByteArray d = Sha256Hex("abc");
  EXPECT_EQ(DigestoPublicado(d), d);
  EXPECT_EQ(DigestoPublicado(d.toUpper() + "  ZOK0291.exe\r\n"), d);
  EXPECT_EQ(DigestoPublicado("\n  " + d), d);
  EXPECT_EQ(DigestoPublicado(d.left(63)), QByteArray());
  EXPECT_EQ(DigestoPublicado(d + "0"), QByteArray());
  EXPECT_EQ(DigestoPublicado("g" + d.mid(1)), QByteArray());
  EXPECT_EQ(DigestoPublicado(""), QByteArray());

  // ArquivoConfere hashes the file's contents and compares the result with the digest read from
  // the published text.
  PastaTeste pasta;
  pasta.escreve("s", "abc");
  EXPECT_TRUE(ArquivoConfere(pasta.arquivo("s"), d + "  s\n"));
  EXPECT_FALSE(ArquivoConfere(pasta.arquivo("s"), Sha256Hex("abd")));
  // An empty published text never matches, and a missing file fails even against the digest of
  // empty content, so absence is not read as an empty file.
  EXPECT_FALSE(ArquivoConfere(pasta.arquivo("s"), ""));
  EXPECT_FALSE(ArquivoConfere(pasta.arquivo("nenhum"), Sha256Hex("")));
}

// The file is pre-filled with another section and a stale Exec line to show that writing replaces
// the whole file rather than merging into it.
TEST(NovaVersao, HandOverFileHoldsOnlyTheSetupPath) {
  PastaTeste pasta;
  pasta.escreve("NewVersao.ini", "[Outra]\nX=1\n[Execute]\nExec=/velho\n");
  // Afterwards only the [Execute] section with CRLF line ends remains, and the path is converted
  // through texto::deQString before being compared.
  GravaNovaVersao(pasta.arquivo("ZOK0291.exe"));
  // Windows-1252 text, as every INI file of the program.
  EXPECT_EQ(Le(pasta.arquivo("NewVersao.ini")),
            "[Execute]\r\nExec=" + texto::deQString(pasta.arquivo("ZOK0291.exe")) + "\r\n");
  // Reading back through CaminhoNovaVersao returns the same path, which shows that the hand-over
  // file lives in the test folder.
  EXPECT_EQ(LeExecNovaVersao(CaminhoNovaVersao()), pasta.arquivo("ZOK0291.exe"));
  // An [Execute] section without an Exec key reads as an empty path.
  pasta.escreve("NewVersao.ini", "[Execute]\n");
  EXPECT_EQ(LeExecNovaVersao(CaminhoNovaVersao()), QString());
}

// With nothing written, the check is off. Only the exact value "1" turns it on, so "11", "S", "0"
// and empty all leave it off.
TEST(AvisoVersao, OnlyOneTurnsTheCheckOn) {
  PastaTeste pasta;
  EXPECT_FALSE(AvisoVersaoLigado());
  for (const auto &[valor, ligado] : {std::pair{"1", true}, {"0", false}, {"", false}, {"11", false}, {"S", false}}) {
    configuracao::GravaIni("DONWLOAD", valor);
    EXPECT_EQ(AvisoVersaoLigado(), ligado) << valor;
  }
}

namespace {

// Each test gets its own folder, message recorder and local FTP server. A single ClienteFtp is
// shared by every TDownload in the test, and a network state that the test may change.
class DownloadTest : public ::testing::Test {
 protected:
  PastaTeste pasta;
  MensagensGravadas mensagens;
  ServidorFtpTeste servidor;
  ClienteFtp ftp;
  EstadoRede rede = EstadoRede::Lan;

  void SetUp() override {
    servidor.configura();
    // The provider captures this and reads rede on each call, so changing rede changes what the
    // next TDownload sees.
    DefineEstadoRede([this] { return rede; });
  }
  // The provider is cleared so that no later code calls a lambda that captured a destroyed
  // fixture.
  void TearDown() override { DefineEstadoRede({}); }
  bool existe(const QString &nome) const { return QFileInfo::exists(pasta.arquivo(nome)); }
};

}  // namespace

// The inner scope ends the LAN TDownload before the modem one is built. The same client must
// report a connection after each.
TEST_F(DownloadTest, ConnectsWhenOnLineAndTellsTheConnectionType) {
  {
    TDownload d(ftp);
    EXPECT_EQ(d.Conexao(), QString::fromUtf8("Conexção LAN"));
    EXPECT_TRUE(ftp.Conectado());
    EXPECT_TRUE(mensagens.textos().isEmpty());
  }
  rede = EstadoRede::Modem;
  TDownload modem(ftp);
  EXPECT_EQ(modem.Conexao(), QString::fromUtf8("Conexção Modem"));
  EXPECT_TRUE(ftp.Conectado());
}

TEST_F(DownloadTest, OffLineMakesNoConnectionAndFindsNothing) {
  servidor.poeSetup("ZOK0291.exe", "novo");
  {
    // Dropping this TDownload leaves ftp connected, which is the state the off-line case then has
    // to deal with.
    TDownload antes(ftp);  // an earlier check, on line, left its session open
    ASSERT_TRUE(ftp.Conectado());
  }
  servidor.registro();
  rede = EstadoRede::OffLine;
  // Off line, the client reports no connection and the search finds nothing, without any message
  // being shown.
  TDownload d(ftp);
  EXPECT_EQ(d.Conexao(), QString::fromUtf8("Conexção Off-Line"));
  EXPECT_FALSE(ftp.Conectado());
  EXPECT_FALSE(d.ProcuraVersaoNova("ZOK", "RUXYUQ/ZOK", "02.90"));
  const QByteArray registro = servidor.registro();
  // The server log must show exactly one opened session, which means going off line opened no new
  // one.
  EXPECT_EQ(registro.count("FTP session opened"), 1) << registro.constData();
  EXPECT_TRUE(mensagens.textos().isEmpty());
}

TEST_F(DownloadTest, ConnectionErrorsAreShownAndTheSearchFindsNothing) {
  servidor.poeSetup("ZOK0291.exe", "novo");
  // The configured value "errada" must not appear in the shown message, only the fixed prefix of a
  // failed connection.
  servidor.configura("errada");
  TDownload d(ftp);
  ASSERT_EQ(mensagens.textos().size(), 1);
  EXPECT_TRUE(mensagens.textos()[0].startsWith(QStringLiteral("Não conectou : ")))
      << mensagens.textos()[0].toStdString();
  EXPECT_FALSE(mensagens.textos()[0].contains(QStringLiteral("errada")));
  EXPECT_FALSE(d.ProcuraVersaoNova("ZOK", "RUXYUQ/ZOK", "02.90"));

  // No host configured: the same failure.
  IniFile cfg(configuracao::CaminhoCfg());
  cfg.writeString("FTP", "HOST", "");
  cfg.save();
  mensagens.limpa();
  TDownload semHost(ftp);
  ASSERT_EQ(mensagens.textos().size(), 1);
  EXPECT_TRUE(mensagens.textos()[0].startsWith(QStringLiteral("Não conectou : ")));
}

// The first newer name in listing order is the one picked, not the highest version: ZOK0291 wins
// over ZOK0292.
TEST_F(DownloadTest, FirstNewerPlainNameInListingOrderWins) {
  TDownload d(ftp);
  // Real files, listed in the server's own (sorted) order.
  servidor.poeSetup("ZOK0291.exe", "a");
  servidor.poeSetup("ZOK0292.exe", "b");
  ASSERT_TRUE(d.ProcuraVersaoNova("ZOK", "RUXYUQ/ZOK", "02.90"));
  EXPECT_EQ(d.ArquivoNovo(), QByteArray("ZOK0291.exe"));
  // When nothing is newer, ArquivoNovo is cleared, so a failed search never leaves the previous
  // result behind.
  EXPECT_FALSE(d.ProcuraVersaoNova("ZOK", "RUXYUQ/ZOK", "02.92"));
  EXPECT_EQ(d.ArquivoNovo(), QByteArray());

  // Digest files, unsafe names and other folders' prefixes are passed over.
  servidor.lista("RUXYUQ/ZOK", {"ZOK0299.exe.sha256", "ZOK0298/../../x", "..", "ZOK0297..exe",
                                QString::fromLatin1("ZOK0296\x01.exe"), "RUXYUQ/ZOK/ZOK0293.exe", "ZOK0294.exe"});
  ASSERT_TRUE(d.ProcuraVersaoNova("ZOK", "RUXYUQ/ZOK", "02.90"));
  EXPECT_EQ(d.ArquivoNovo(), QByteArray("ZOK0293.exe"));

  // BDRUX201402A is not newer than 201401A, so BDRUX201401C, listed before B, is picked.
  servidor.lista("RUXYUQ/RUX", {"BDRUX201402A.exe", "BDRUX201401C.exe", "BDRUX201401B.exe"});
  ASSERT_TRUE(d.ProcuraVersaoNova("BDRUX", "RUXYUQ/RUX", "201401A"));
  EXPECT_EQ(d.ArquivoNovo(), QByteArray("BDRUX201401C.exe"));
  EXPECT_FALSE(d.ProcuraVersaoNova("BDRUX", "RUXYUQ/RUX", ""));
  // A folder the server refuses: nothing found, no message.
  EXPECT_FALSE(d.ProcuraVersaoNova("ZOK", "RUXYUQ/NADA", "02.90"));
  EXPECT_TRUE(mensagens.textos().isEmpty());
}

TEST_F(DownloadTest, AListingPastItsBoundFailsAsAWhole) {
  TDownload d(ftp);
  // The newer name comes after long names of no file: found under the bound; past it
  // the listing is refused whole, as one the server refused.
  for (const auto &[enchimento, acha] : {std::pair{qint64{3} << 20, true}, {qint64{5} << 20, false}}) {
    SCOPED_TRACE(enchimento);
    servidor.lista("RUXYUQ/ZOK", {"ZOK0291.exe"}, enchimento);
    EXPECT_EQ(d.ProcuraVersaoNova("ZOK", "RUXYUQ/ZOK", "02.90"), acha);
  }
  // Called directly, the oversized listing throws ErroFtp, whereas ProcuraVersaoNova above turns
  // that error into false without showing any message.
  try {
    ftp.ListaNomes("RUXYUQ/ZOK");
    ADD_FAILURE() << "a listing past the bound returned";
  } catch (const ErroFtp &e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8("A listagem do servidor de atualização passa de 4 MB"));
  }
  // The next search of the check still works.
  servidor.lista("RUXYUQ/RUX", {"BDRUX201401B.exe"});
  ASSERT_TRUE(d.ProcuraVersaoNova("BDRUX", "RUXYUQ/RUX", "201401A"));
  EXPECT_EQ(d.ArquivoNovo(), QByteArray("BDRUX201401B.exe"));
  EXPECT_TRUE(mensagens.textos().isEmpty());
}

TEST_F(DownloadTest, EveryReplyIsAwaitedWithinTheDeadline) {
  // The server never answers NLST, so only the deadline can end the call.
  servidor.emudece({"NLST"});
  TDownload d(ftp);
  ASSERT_TRUE(ftp.Conectado());
  int esperas = 0;
  ftp.Espera = [&] {
    ++esperas;
    return true;
  };
  // The deadline starts here, 1500 ms from now, and covers every later call until it is replaced.
  ftp.DefinePrazo(QDeadlineTimer(1500));
  // The server never answers the listing: the client gives up at the deadline...
  try {
    ftp.ListaNomes("RUXYUQ/ZOK");
    ADD_FAILURE() << "a listing never answered returned";
  } catch (const ErroFtp &e) {
    EXPECT_TRUE(QByteArray(e.what()).contains("timed out")) << e.what();
  }
  EXPECT_GT(esperas, 1);  // the caller's hook ran while the client waited
  // ...and a later call within the same deadline waits no more.
  try {
    ftp.ListaNomes("RUXYUQ/RUX");
    ADD_FAILURE() << "a listing after the deadline returned";
  } catch (const ErroFtp &e) {
    EXPECT_EQ(QString::fromUtf8(e.what()),
              QString::fromUtf8("Tempo esgotado na comunicação com o servidor de atualização"));
  }
  EXPECT_FALSE(d.ProcuraVersaoNova("ZOK", "RUXYUQ/ZOK", "02.90"));

  // A cancel from the wait hook ends the call as well.
  ftp.DefinePrazo(QDeadlineTimer::Forever);
  ftp.Espera = [] { return false; };
  EXPECT_THROW(ftp.ListaNomes("RUXYUQ/ZOK"), ErroFtp);
}

TEST_F(DownloadTest, DownloadsWholeFilesOnly) {
  QByteArray grande(300000, '\0');
  // i*7 truncated to char gives bytes that repeat every 256 positions, so a misplaced or dropped
  // chunk changes the content.
  for (int i = 0; i < grande.size(); ++i) grande[i] = static_cast<char>(i * 7);
  servidor.poe("RUXYUQ/RUX/BDRUX201401B.exe", grande);
  servidor.poe("RUXYUQ/ZOK/ZOK0291.exe", grande);
  // The server cuts this file after 100000 of its 300000 bytes, so its transfer breaks partway.
  servidor.corta("RUXYUQ/ZOK/ZOK0291.exe", 100000);
  TDownload d(ftp);
  qint64 ultimo = 0;
  ftp.Progresso = [&](qint64 recebidos, qint64) {
    ultimo = recebidos;
    return true;
  };

  ASSERT_TRUE(d.BaixaArquivo(pasta.path(), "BDRUX201401B.exe", "RUXYUQ/RUX"));
  EXPECT_EQ(Le(pasta.arquivo("BDRUX201401B.exe")), grande);
  // The last progress value equals the full size, and the .part file is gone after success.
  EXPECT_EQ(ultimo, grande.size());
  EXPECT_FALSE(existe("BDRUX201401B.exe.part"));

  // An existing file is neither overwritten nor resumed.
  pasta.escreve("BDRUX201401B.exe", "meu");
  EXPECT_FALSE(d.BaixaArquivo(pasta.path(), "BDRUX201401B.exe", "RUXYUQ/RUX"));
  EXPECT_EQ(Le(pasta.arquivo("BDRUX201401B.exe")), QByteArray("meu"));

  // A broken transfer leaves no file, not even its part, and a stale part goes too.
  pasta.escreve("ZOK0291.exe.part", "velho");
  EXPECT_FALSE(d.BaixaArquivo(pasta.path(), "ZOK0291.exe", "RUXYUQ/ZOK"));
  EXPECT_FALSE(existe("ZOK0291.exe"));
  EXPECT_FALSE(existe("ZOK0291.exe.part"));

  // Missing on the server, or not a plain name: nothing written anywhere.
  EXPECT_FALSE(d.BaixaArquivo(pasta.path(), "ZOK0299.exe", "RUXYUQ/ZOK"));
  EXPECT_FALSE(d.BaixaArquivo(pasta.path(), "../BDRUX201401B.exe", "RUXYUQ/RUX"));
  QStringList arquivos = QDir(pasta.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
  // ZOKMAG.cfg sits in the test folder beside the downloads and is left out of the comparison.
  arquivos.removeAll(QStringLiteral("ZOKMAG.cfg"));
  EXPECT_EQ(arquivos, QStringList{"BDRUX201401B.exe"});

  // A cancel from the progress hook fails the download the same way.
  ftp.Progresso = [](qint64, qint64) { return false; };
  servidor.poe("RUXYUQ/RUX/BDRUX201401C.exe", grande);
  EXPECT_FALSE(d.BaixaArquivo(pasta.path(), "BDRUX201401C.exe", "RUXYUQ/RUX"));
  EXPECT_FALSE(existe("BDRUX201401C.exe"));
  EXPECT_FALSE(existe("BDRUX201401C.exe.part"));
}

// A transfer that stops after its first bytes ends on the client's own wait for more
// data, shortened here for every client: the transfer library's low-speed check, under
// the same bound, finds a stall that follows a burst only some seconds late, and ends the
// call with an error of its own.
TEST_F(DownloadTest, StalledTransferEndsOnTheClientsOwnWait) {
  const QString caminho = QStringLiteral("RUXYUQ/ZOK/ZOK0291.exe");
  // The 3 MiB file is held by the server after 2 MiB, so the transfer stalls after a burst of
  // data.
  servidor.poe(caminho, QByteArray(3 * 1024 * 1024, 's'));
  servidor.segura(caminho, 2 * 1024 * 1024);
  // The no-data wait is a setting shared by every client, so Restaura sets it back to its default
  // even when an ASSERT leaves the test early.
  ClienteFtp::DefineTempoSemDados(std::chrono::seconds(1));
  struct Restaura {
    ~Restaura() { ClienteFtp::DefineTempoSemDados({}); }
  } restaura;
  TDownload d(ftp);
  ASSERT_TRUE(ftp.Conectado());
  QBuffer destino;
  ASSERT_TRUE(destino.open(QIODevice::WriteOnly));
  try {
    ftp.Baixa(caminho.toUtf8(), destino);
    ADD_FAILURE() << "a stalled transfer returned";
  } catch (const ErroFtp &e) {
    EXPECT_EQ(std::string(e.what()), "O servidor de atualização parou de enviar dados");
  }
  EXPECT_TRUE(servidor.segurando(caminho));
  // Exactly the 2 MiB sent before the stall reach the buffer, and the server is still holding the
  // rest.
  EXPECT_EQ(destino.size(), 2 * 1024 * 1024);
}

TEST_F(DownloadTest, SetupMustMatchItsPublishedDigest) {
  servidor.poeSetup("ZOK0291.exe", "setup bom");
  // ZOK0292's published digest belongs to other content, and ZOK0293 has no digest file at all.
  servidor.poeSetup("ZOK0292.exe", "setup trocado", "setup bom");
  servidor.poe("RUXYUQ/ZOK/ZOK0293.exe", "sem digesto");
  TDownload d(ftp);
  for (const char *nome : {"ZOK0291.exe", "ZOK0292.exe", "ZOK0293.exe"})
    ASSERT_TRUE(d.BaixaArquivo(pasta.path(), nome, "RUXYUQ/ZOK")) << nome;

  // On a match, the setup and its fetched .sha256 file stay side by side in the folder.
  EXPECT_TRUE(ConfereSetupBaixado(ftp, pasta.path(), "ZOK0291.exe", "RUXYUQ/ZOK"));
  EXPECT_EQ(Le(pasta.arquivo("ZOK0291.exe")), QByteArray("setup bom"));
  EXPECT_EQ(DigestoPublicado(Le(pasta.arquivo("ZOK0291.exe.sha256"))), Sha256Hex("setup bom"));

  // On a mismatch or a missing digest, both the setup and any .sha256 file are deleted.
  for (const char *nome : {"ZOK0292.exe", "ZOK0293.exe"}) {
    EXPECT_FALSE(ConfereSetupBaixado(ftp, pasta.path(), nome, "RUXYUQ/ZOK")) << nome;
    EXPECT_FALSE(existe(nome)) << nome;
    EXPECT_FALSE(existe(QString::fromLatin1(nome) + ".sha256")) << nome;
  }
}

TEST_F(DownloadTest, CheckTellsWhatWasFoundInTheStatusTexts) {
  struct Caso {
    QStringList programas, kits;
    const char *texto;
    const char *programa, *kit;
    bool encontrado;
  };
  const Caso casos[] = {
      {{"ZOK0291.exe"},
       {"BDRUX201401B.exe"},
       "Arq. disponível para baixar, ZOK0291.exe, BDRUX201401B.exe",
       "ZOK0291.exe",
       "BDRUX201401B.exe",
       true},
      {{"ZOK0291.exe"},
       {},
       "Arq. disponível para baixar, ZOK0291.exe. Versão Atual do BDRUX: 201401A.",
       "ZOK0291.exe",
       "",
       true},
      {{},
       {"BDRUX201401B.exe"},
       "Versão Atual do ZOK: 02.90. Arq. disponível para baixar, BDRUX201401B.exe.",
       "",
       "BDRUX201401B.exe",
       true},
      {{"ZOK0290.exe"},
       {"BDRUX201402A.exe"},
       "Versão Atual do ZOK: 02.90. Versão Atual do BDRUX: 201401A.",
       "",
       "",
       false},
  };
  // A single TDownload serves all cases, and each case relists both folders before checking. In
  // the last case, ZOK0290 equals 02.90 and BDRUX201402A is not newer than 201401A, so both
  // current versions are shown and encontrado is false.
  TDownload d(ftp);
  for (const Caso &c : casos) {
    servidor.lista("RUXYUQ/ZOK", c.programas);
    servidor.lista("RUXYUQ/RUX", c.kits);
    const ResultadoVerificacao r = VerificaVersoes(d, "02.90", "201401A");
    EXPECT_EQ(r.conexao, QString::fromUtf8("Conexção LAN"));
    EXPECT_EQ(r.versoes, QString::fromUtf8(c.texto));
    EXPECT_EQ(r.programa, QByteArray(c.programa));
    EXPECT_EQ(r.kit, QByteArray(c.kit));
    EXPECT_EQ(r.encontrado, c.encontrado) << c.texto;
  }
}
