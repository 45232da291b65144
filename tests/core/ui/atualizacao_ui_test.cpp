// The update screens offscreen against a real FTP server on 127.0.0.1: the download
// settings, the check with its status texts and question, the download screen with the
// kit, the setup's digest and the hand-over, and the whole road to the updater program,
// which installs a new main program and starts it.

#include <QAction>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>

#include "core/base/configuracao.h"
#include "core/base/encerramento.h"
#include "core/base/nova_versao.h"
#include "core/db/data_module.h"
#include "core/ui/frm_atualizar_software.h"
#include "core/ui/frm_configurar_donwload.h"
#include "core/ui/verifica_nova_versao.h"
#include "core/update/cliente_ftp.h"
#include "core/update/download.h"
#include "tests/support/fixtures.h"
#include "tests/support/servidor_ftp.h"
#include "tests/support/telas.h"

namespace {

const QString kNovaVersao =
    QString::fromUtf8("Atenção! Há novo versão disponível para seu computador.\rDeseja atualizar?");
const QString kBackup =
    QString::fromUtf8("Atenção: Deseja fazer o Backup? A atualização será efetuada após a rotina de backup!");

struct Tela;

class AtualizacaoUiTest : public ::testing::Test {
 protected:
  PastaTeste pasta;
  MensagensGravadas mensagens;
  TRUX_Data_Module dm;
  ServidorFtpTeste servidor;
  QWidget janela;
  QLabel *conexao = new QLabel(QStringLiteral("conexão de projeto"), &janela);
  QLabel *versoes = new QLabel(QStringLiteral("versões de projeto"), &janela);
  QAction *baixar = new QAction(&janela);
  VerificacaoVersao verificacao{
      dm, {&janela, conexao, versoes, baixar, [] { return QByteArray("02.90"); }, [this] { return kit; }}};
  QByteArray kit = "201401A";
  int telas = 0;
  int encerrado = 0;

  void SetUp() override {
    servidor.configura();
    DefineEstadoRede([] { return EstadoRede::Lan; });
    verificacao.PreparaDownload = [this](TFrmAtualizarSoftware &f) {
      ++telas;
      QTimer::singleShot(0, &f, &QDialog::reject);
    };
    verificacao.EncerraPrograma = [this] { ++encerrado; };
  }
  void TearDown() override { DefineEstadoRede({}); }
  bool existe(const QString &nome) const { return QFileInfo::exists(pasta.arquivo(nome)); }
  // A transfer of ZOK0291.exe that failed: no message, nothing under the final name, the
  // screen open and "Download" enabled again.
  void FalhouSemRastro(Tela &t);
  QByteArray le(const QString &nome) const {
    QFile f(pasta.arquivo(nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QString ini(const char *chave) { return QString::fromLatin1(configuracao::LeIni(chave)); }
};

// A download screen shown with what the check found.
struct Tela {
  TFrmAtualizarSoftware f;
  QStringList instalados;
  int backups = 0;
  Tela(TRUX_Data_Module &dm, const QByteArray &programa, const QByteArray &kit) : f(dm) {
    f.VersaoPrograma = "0290";
    f.VersaoKit = "201401A";
    f.ArquivoPrograma = programa;
    f.ArquivoKit = kit;
    f.Conexao = QString::fromUtf8("Conexção LAN");
    f.IniciaInstalador = [this](const QString &c) {
      instalados << c;
      return true;
    };
    f.AbreBackup = [this] { ++backups; };
    mostra(&f);
  }
  template <class W>
  W *w(const char *nome) {
    return filho<W>(&f, nome);
  }
};

void AtualizacaoUiTest::FalhouSemRastro(Tela &t) {
  EXPECT_TRUE(mensagens.textos().isEmpty());
  EXPECT_FALSE(existe("ZOK0291.exe"));
  EXPECT_FALSE(existe("ZOK0291.exe.part"));
  EXPECT_FALSE(existe("NewVersao.ini"));
  EXPECT_TRUE(t.f.isVisible());
  EXPECT_TRUE(t.w<QPushButton>("btnGravar")->isEnabled());
}

}  // namespace

TEST_F(AtualizacaoUiTest, DownloadSettingsScreenShowsAndWritesTheSwitch) {
  const std::pair<const char *, bool> casos[] = {{"1", true}, {"0", false}, {"S", false}, {nullptr, false}};
  for (const auto &[valor, marcado] : casos) {
    if (valor) configuracao::GravaIni("DONWLOAD", valor);
    TFrmConfigurarDonwload f;
    mostra(&f);
    EXPECT_EQ(f.windowTitle(), "Configurar rotina de donwload ");
    EXPECT_EQ(filho<QCheckBox>(&f, "CkbDonwload")->text(), "SIM");
    EXPECT_EQ(filho<QCheckBox>(&f, "CkbDonwload")->isChecked(), marcado) << (valor ? valor : "absent");
  }
  {
    TFrmConfigurarDonwload f;
    mostra(&f);
    filho<QCheckBox>(&f, "CkbDonwload")->setChecked(true);
    QTest::mouseClick(filho<QPushButton>(&f, "BtnSair"), Qt::LeftButton);
    EXPECT_EQ(ini("DONWLOAD"), "S");
  }
  for (const auto &[marcado, valor] : {std::pair{true, "1"}, {false, "0"}}) {
    mensagens.limpa();
    TFrmConfigurarDonwload f;
    mostra(&f);
    filho<QCheckBox>(&f, "CkbDonwload")->setChecked(marcado);
    QTest::mouseClick(filho<QPushButton>(&f, "btnGravar"), Qt::LeftButton);
    EXPECT_EQ(ini("DONWLOAD"), valor);
    ASSERT_EQ(mensagens.pedidos().size(), 1u);
    EXPECT_EQ(mensagens.pedidos()[0].texto, QString::fromUtf8("Atenção! Configuração salva com sucesso"));
    EXPECT_EQ(mensagens.pedidos()[0].tipo, TipoMensagem::Confirmacao);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_FALSE(f.isVisible());
  }
}

TEST_F(AtualizacaoUiTest, CheckIsOffUnlessTheSettingsTurnItOn) {
  servidor.poeSetup("ZOK0291.exe", "novo");
  for (const char *valor : {"", "0"}) {
    if (*valor) configuracao::GravaIni("DONWLOAD", valor);
    verificacao.VerificaNovaVersao();
    EXPECT_EQ(conexao->text(), QString::fromUtf8("conexão de projeto"));
    EXPECT_EQ(versoes->text(), QString::fromUtf8("versões de projeto"));
    EXPECT_TRUE(baixar->isEnabled());
    EXPECT_FALSE(verificacao.Encontrado());
  }
  EXPECT_TRUE(mensagens.textos().isEmpty());
  EXPECT_FALSE(servidor.registro().contains("FTP session opened"));
  // Nothing found: the menu item opens nothing.
  verificacao.BaixarVersesdoZOK1Click();
  EXPECT_EQ(telas, 0);
}

TEST_F(AtualizacaoUiTest, CheckWritesTheStatusPanelsAndOffersTheDownload) {
  configuracao::GravaIni("DONWLOAD", "1");
  servidor.poeSetup("ZOK0291.exe", "novo");
  servidor.poe("RUXYUQ/RUX/BDRUX201401B.exe", "kit");
  mensagens.responde(Botao::Nao);
  verificacao.VerificaNovaVersao();
  EXPECT_EQ(conexao->text(), QString::fromUtf8("Conexção LAN"));
  EXPECT_EQ(versoes->text(), "Arq. disponível para baixar, ZOK0291.exe, BDRUX201401B.exe");
  EXPECT_TRUE(baixar->isEnabled());
  EXPECT_EQ(mensagens.textos(), QStringList{kNovaVersao});
  EXPECT_EQ(mensagens.pedidos()[0].padrao, Botao::Nao);
  EXPECT_EQ(telas, 0);

  // The menu item opens the screen with what was found, then checks again.
  mensagens.limpa();
  mensagens.responde(Botao::Nao);
  verificacao.BaixarVersesdoZOK1Click();
  EXPECT_EQ(telas, 1);
  EXPECT_EQ(mensagens.textos(), QStringList{kNovaVersao});

  // A found setup already in the program folder is reported, not downloaded again.
  pasta.escreve("ZOK0291.exe", "meu");
  mensagens.limpa();
  mensagens.responde(Botao::Sim);
  verificacao.VerificaNovaVersao();
  EXPECT_EQ(mensagens.textos(), (QStringList{kNovaVersao, QString::fromUtf8("Atenção! O arquivo já existente.\r") +
                                                              pasta.arquivo("ZOK0291.exe")}));
  EXPECT_EQ(telas, 1);
  EXPECT_EQ(le("ZOK0291.exe"), QByteArray("meu"));

  // Nothing newer: the current versions and a disabled item.
  kit = "201401B";
  servidor.lista("RUXYUQ/ZOK", {"ZOK0290.exe"});
  mensagens.limpa();
  verificacao.VerificaNovaVersao();
  EXPECT_EQ(versoes->text(), QString::fromUtf8("Versão Atual do ZOK: 02.90. Versão Atual do BDRUX: 201401B."));
  EXPECT_FALSE(baixar->isEnabled());
  EXPECT_TRUE(mensagens.textos().isEmpty());
}

TEST_F(AtualizacaoUiTest, CheckAgainstAServerThatStopsAnsweringEnds) {
  configuracao::GravaIni("DONWLOAD", "1");
  servidor.poeSetup("ZOK0291.exe", "novo");
  verificacao.PrazoMs = 2000;
  struct Caso {
    const char *nome;
    QStringList mudos;
    bool conecta;
  };
  for (const Caso &c : {Caso{"listing", {"NLST"}, true}, Caso{"login", {"PASS"}, false}}) {
    SCOPED_TRACE(c.nome);
    servidor.emudece(c.mudos);
    mensagens.limpa();
    bool pintou = false;
    QTimer::singleShot(0, &janela, [&] { pintou = true; });
    verificacao.VerificaNovaVersao();
    EXPECT_TRUE(pintou);  // the window's events went on while the check waited
    EXPECT_EQ(versoes->text(), QString::fromUtf8("Versão Atual do ZOK: 02.90. Versão Atual do BDRUX: 201401A."));
    EXPECT_FALSE(verificacao.Encontrado());
    if (c.conecta) {
      EXPECT_TRUE(mensagens.textos().isEmpty());
    } else {
      ASSERT_EQ(mensagens.textos().size(), 1);
      EXPECT_TRUE(mensagens.textos()[0].startsWith(QStringLiteral("Não conectou : ")));
      EXPECT_TRUE(mensagens.textos()[0].contains(QStringLiteral("timed out"))) << mensagens.textos()[0].toStdString();
    }
  }
}

// The end of the program asked for while the check awaits a server that stopped answering
// ends the wait at once, long before the check's own deadline, and nothing is shown.
TEST_F(AtualizacaoUiTest, TheProgramsEndEndsACheckThatAwaitsTheServer) {
  configuracao::GravaIni("DONWLOAD", "1");
  servidor.poeSetup("ZOK0291.exe", "novo");
  constexpr int kPrazoMs = 60000;
  verificacao.PrazoMs = kPrazoMs;
  for (const QStringList &mudos : {QStringList{"PASS"}, QStringList{"NLST"}}) {
    SCOPED_TRACE(mudos.join(' ').toStdString());
    servidor.emudece(mudos);
    mensagens.limpa();
    QTimer::singleShot(0, &janela, [] { MarcaEncerramento(); });
    const QDeadlineTimer prazo(kPrazoMs);
    verificacao.VerificaNovaVersao();
    MarcaEncerramento(false);
    // Either the wait ended at once or it lasted the whole of the check's deadline.
    EXPECT_GT(prazo.remainingTime(), kPrazoMs / 2) << "the check waited for its deadline";
    EXPECT_FALSE(verificacao.Encontrado());
    EXPECT_TRUE(mensagens.textos().isEmpty());
  }
}

TEST_F(AtualizacaoUiTest, ScreenShowsWhatWasFound) {
  Tela t(dm, "ZOK0291.exe", {});
  EXPECT_EQ(t.f.windowTitle(), QString::fromUtf8("Atualização de Versão"));
  auto *zok = t.w<QCheckBox>("CkbZOK");
  auto *caixaKit = t.w<QCheckBox>("CkbBDRUX");
  EXPECT_EQ(zok->text(), "ZOK0291.exe");
  EXPECT_TRUE(zok->isChecked() && zok->isEnabled());
  EXPECT_EQ(caixaKit->text(), "201401A");
  EXPECT_FALSE(caixaKit->isChecked() || caixaKit->isEnabled());
  EXPECT_EQ(t.w<QLabel>("Label4")->text(), QString::fromUtf8("Conexção LAN"));
  EXPECT_FALSE(t.w<QLabel>("Label4")->isVisible());
  EXPECT_FALSE(t.w<QProgressBar>("ProgressBar1")->isVisible());
  EXPECT_EQ(t.w<QPushButton>("btnGravar")->text(), "Download");
  EXPECT_EQ(t.w<QPushButton>("BtnSair")->text(), "Sair");
}

TEST_F(AtualizacaoUiTest, KitInstallerIsOnlyDownloaded) {
  servidor.poe("RUXYUQ/RUX/BDRUX201401B.exe", QByteArray(200000, 'k'));
  Tela t(dm, {}, "BDRUX201401B.exe");
  t.f.btnGravarClick();
  EXPECT_EQ(mensagens.textos(), QStringList{QString::fromUtf8("Atenção! O download do BDRUX201401B.exe concluído.\r") +
                                            pasta.arquivo("BDRUX201401B.exe")});
  EXPECT_EQ(le("BDRUX201401B.exe"), QByteArray(200000, 'k'));
  EXPECT_EQ(t.w<QLabel>("Label4")->text(), QString::fromUtf8("Conexção LAN (Download Concluído)!"));
  auto *barra = t.w<QProgressBar>("ProgressBar1");
  EXPECT_TRUE(barra->isVisible());
  EXPECT_EQ(barra->value(), barra->maximum());
  EXPECT_FALSE(existe("NewVersao.ini"));
  EXPECT_TRUE(t.instalados.isEmpty());
  EXPECT_TRUE(t.f.isVisible());
}

TEST_F(AtualizacaoUiTest, BrokenTransferShowsNothingAndLeavesNoFile) {
  servidor.poeSetup("ZOK0291.exe", QByteArray(300000, 's'));
  servidor.corta("RUXYUQ/ZOK/ZOK0291.exe", 70000);
  Tela t(dm, "ZOK0291.exe", {});
  t.f.btnGravarClick();
  FalhouSemRastro(t);
}

// A transfer that stops in the middle (the server holds it after 2 MB) is given up once
// the client's wait for data runs out, the screen left as after any failed transfer;
// "Sair" while it waits ends it at once and closes the screen. The tests set that wait
// (its shipped bound is that of every other stall): short where it is to run out; where
// only "Sair" may end it, so long that the screen still open half of it after "Sair" is
// a failure.
TEST_F(AtualizacaoUiTest, StalledTransferIsGivenUpOrEndedBySair) {
  const QString setup = QStringLiteral("RUXYUQ/ZOK/ZOK0291.exe");
  servidor.poeSetup("ZOK0291.exe", QByteArray(3 * 1024 * 1024, 's'));
  servidor.segura(setup, 2 * 1024 * 1024);
  struct Espera {
    explicit Espera(int s) { ClienteFtp::DefineTempoSemDados(std::chrono::seconds(s)); }
    ~Espera() { ClienteFtp::DefineTempoSemDados({}); }
  };
  {
    SCOPED_TRACE("Sair");
    const Espera espera(kEsperaUltimoRecursoMs / 1000);
    Tela t(dm, "ZOK0291.exe", {});
    const QDeadlineTimer ultimoRecurso(kEsperaUltimoRecursoMs);
    QDeadlineTimer aposSair(QDeadlineTimer::Forever);
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
      const bool segurando = servidor.segurando(setup);
      if (!segurando && !ultimoRecurso.hasExpired()) return;
      EXPECT_TRUE(segurando) << "the server never held the transfer";
      vigia.stop();
      aposSair.setRemainingTime(kEsperaUltimoRecursoMs / 2);
      t.w<QPushButton>("BtnSair")->click();
    });
    vigia.start(10);
    t.f.btnGravarClick();
    EXPECT_FALSE(vigia.isActive());
    EXPECT_FALSE(aposSair.hasExpired()) << "Sair did not end the wait";
    EXPECT_FALSE(t.f.isVisible());
    EXPECT_EQ(t.f.result(), QDialog::Rejected);
    EXPECT_TRUE(mensagens.textos().isEmpty());
    EXPECT_FALSE(existe("ZOK0291.exe"));
    EXPECT_FALSE(existe("ZOK0291.exe.part"));
    EXPECT_FALSE(existe("NewVersao.ini"));
  }
  {
    SCOPED_TRACE("the wait runs out");
    const Espera espera(2);
    Tela t(dm, "ZOK0291.exe", {});
    t.f.btnGravarClick();
    // What the screen last showed: the bytes sent before the stop.
    EXPECT_EQ(t.w<QLabel>("Label4")->text(), QString::fromUtf8("Conexção LAN (Transferido: 2048/kb)."));
    FalhouSemRastro(t);
  }
}

TEST_F(AtualizacaoUiTest, SetupWhoseDigestDiffersIsDeletedAndNeverHandedOver) {
  servidor.poeSetup("ZOK0291.exe", "trocado", "publicado");
  pasta.escreve("Install", "");
  Tela t(dm, "ZOK0291.exe", {});
  t.f.btnGravarClick();
  EXPECT_EQ(mensagens.textos(),
            QStringList{QString::fromUtf8(
                "Atenção! O arquivo ZOK0291.exe não confere com o publicado no servidor e foi excluído.")});
  EXPECT_FALSE(existe("ZOK0291.exe"));
  EXPECT_FALSE(existe("ZOK0291.exe.sha256"));
  EXPECT_FALSE(existe("NewVersao.ini"));
  EXPECT_TRUE(t.instalados.isEmpty());
}

TEST_F(AtualizacaoUiTest, CheckedSetupIsHandedOverAndInstallStarted) {
  servidor.poeSetup("ZOK0291.exe", "setup");
  const QString descarga = QString::fromUtf8(
      "Atenção! O Download da versão ZOK0291.exe já esta disponível no seu computador.\rDeseja atualizar?");
  struct Caso {
    const char *nome;
    Botao atualiza, backup;
    bool temInstall;
    QStringList mensagens;
    bool inicia;
  };
  const QString semInstall = QString::fromUtf8("Atenção! Não foi possivel localizar o arquivo Install.exe");
  const Caso casos[] = {
      {"declined", Botao::Nao, Botao::Nao, true, {descarga}, false},
      {"no backup", Botao::Sim, Botao::Nao, true, {descarga, kBackup}, true},
      {"with backup", Botao::Sim, Botao::Sim, true, {descarga, kBackup}, true},
      {"Install missing", Botao::Sim, Botao::Nao, false, {descarga, kBackup, semInstall}, false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    for (const char *f : {"ZOK0291.exe", "ZOK0291.exe.sha256", "NewVersao.ini", "Install"})
      QFile::remove(pasta.arquivo(f));
    if (c.temInstall) pasta.escreve("Install", "");
    mensagens.limpa();
    mensagens.responde(c.atualiza);
    if (c.atualiza == Botao::Sim) mensagens.responde(c.backup);
    Tela t(dm, "ZOK0291.exe", {});
    t.f.btnGravarClick();
    EXPECT_EQ(mensagens.textos(), c.mensagens);
    EXPECT_EQ(le("ZOK0291.exe"), QByteArray("setup"));
    EXPECT_TRUE(existe("ZOK0291.exe.sha256"));
    // The hand-over file is written before the question and stays when it is declined.
    EXPECT_EQ(LeExecNovaVersao(pasta.arquivo("NewVersao.ini")), pasta.arquivo("ZOK0291.exe"));
    EXPECT_EQ(t.backups, c.backup == Botao::Sim && c.atualiza == Botao::Sim ? 1 : 0);
    EXPECT_EQ(t.instalados, c.inicia ? QStringList{pasta.arquivo("Install")} : QStringList{});
    EXPECT_EQ(t.f.InstaladorIniciado, c.inicia);
    EXPECT_EQ(t.f.isVisible(), !c.inicia);
    // The end of the setup's transfer stays shown (the digest's own read is not shown).
    EXPECT_EQ(t.w<QLabel>("Label4")->text(), QString::fromUtf8("Conexção LAN (Download Concluído)!"));
    auto *barra = t.w<QProgressBar>("ProgressBar1");
    EXPECT_EQ(barra->value(), barra->maximum());
    EXPECT_EQ(barra->maximum(), 5);  // the setup's own size
  }
}

// The whole road: the check finds a newer setup, the screen downloads and checks it and
// hands it over, the updater program (copied into the program folder as Install) runs
// the setup, which installs a new main program, and starts that one. It is the tests'
// build of the updater, whose fixed waits for the end of the main program are none: no
// main program runs here.
TEST_F(AtualizacaoUiTest, NewerSetupIsFoundInstalledAndTheProgramStartedAgain) {
  const QString install = pasta.arquivo("Install");
  ASSERT_TRUE(QFile::copy(QStringLiteral(ZOK_TEST_PROGRAM_DIR "/Install_teste"), install));
  QFile::setPermissions(install, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  pasta.escreve("ZOKMAG", "#!/bin/sh\necho antigo >> \"$(dirname \"$0\")/zokmag.log\"\n");
  QFile::setPermissions(pasta.arquivo("ZOKMAG"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  servidor.poeSetup("ZOK0291.exe",
                    "#!/bin/sh\ncd \"$(dirname \"$0\")\"\n"
                    "printf '#!/bin/sh\\necho novo >> \"$(dirname \"$0\")/zokmag.log\"\\n' > ZOKMAG\n"
                    "chmod +x ZOKMAG\necho instalado > setup.log\n");
  configuracao::GravaIni("DONWLOAD", "1");

  // One last-resort limit for every wait of the test, far beyond any load.
  const QDeadlineTimer prazo(200000);
  qint64 pid = 0;
  verificacao.PreparaDownload = [&](TFrmAtualizarSoftware &f) {
    f.IniciaInstalador = [&](const QString &c) {
      QProcess processo;
      processo.setProgram(c);
      processo.setWorkingDirectory(pasta.path());
      return processo.startDetached(&pid);
    };
    QTimer::singleShot(20, &f, [&f] { f.btnGravarClick(); });
  };
  mensagens.responde(Botao::Sim);  // a new version: update?
  mensagens.responde(Botao::Sim);  // downloaded: update?
  mensagens.responde(Botao::Nao);  // backup?
  verificacao.VerificaNovaVersao();
  EXPECT_EQ(encerrado, 1);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(existe("NewVersao.ini"));

  // Install's own end is the sign; the program it started then leaves its whole mark.
  const auto vivo = [pid] {
    QFile estado(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!estado.open(QIODevice::ReadOnly)) return false;
    const QByteArray linha = estado.readAll();
    return linha.mid(linha.lastIndexOf(')') + 2, 1) != "Z";
  };
  while (vivo() && !prazo.hasExpired()) QTest::qWait(50);
  const bool terminou = !vivo();
  if (!terminou) ::kill(static_cast<pid_t>(pid), SIGKILL);
  ASSERT_TRUE(terminou) << "Install did not end within the test's 200 s";
  while (!le("zokmag.log").endsWith('\n') && !prazo.hasExpired()) QTest::qWait(50);
  ASSERT_TRUE(le("zokmag.log").endsWith('\n')) << "the restarted program left no mark within the test's 200 s";
  EXPECT_EQ(le("setup.log"), QByteArray("instalado\n"));
  EXPECT_EQ(le("zokmag.log"), QByteArray("novo\n"));
  EXPECT_FALSE(existe("NewVersao.ini"));
  EXPECT_FALSE(existe("ZOKMAG.old"));
}
