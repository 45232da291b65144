// The updater's work in process (its fixed waits set to nothing): the hand-over file,
// the check of the setup, keeping a copy of the main program while the setup runs, and
// starting it again; and an updater killed at each step of its run (its setup among
// them, one that writes the program in place included), then run again with a setup
// that fails and with one that installs. The setups and the main program are small shell scripts.

#include "installer/atualizador.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/nova_versao.h"
#include "core/base/pasta_programa.h"
#include "tests/support/filho.h"
#include "tests/support/fixtures.h"
#include "tests/support/servidor_ftp.h"

namespace {

// The main program of a test folder: it says it was started. The comment after its
// end makes it longer than one block of the updater's copy.
const QByteArray kPrograma =
    "echo iniciado >> \"$(dirname \"$0\")/zokmag.log\"\nexit 0\n#" + QByteArray(3 << 20, 'x') + "\n";
// A setup that fails the worst way: it takes the main program away and installs none.
const QByteArray kSetupFalho = "cd \"$(dirname \"$0\")\"\nrm -f ZOKMAG\nexit 1\n";
// A setup that writes the new main program in place, over the old one's file.
const QByteArray kSetupNoLugar =
    "cd \"$(dirname \"$0\")\"\n"
    "printf '#!/bin/sh\\necho novo >> \"$(dirname \"$0\")/zokmag.log\"\\n' > ZOKMAG\n";
const QByteArray kProgramaNovo = "#!/bin/sh\necho novo >> \"$(dirname \"$0\")/zokmag.log\"\n";

// Every wait of a test shares this last-resort limit (far beyond any load, inside the
// test runner's own).
constexpr int kPrazoTesteMs = 240000;

class AtualizadorTest : public ::testing::Test {
 protected:
  QDeadlineTimer prazo{kPrazoTesteMs};
  PastaTeste pasta;
  MensagensGravadas mensagens;
  std::vector<std::unique_ptr<QProcess>> iniciados;
  Atualizador a;

  void SetUp() override {
    a.esperas = {0, 0, 0};
    // The main program started again is a child of the test, whose end it waits for.
    a.IniciaPrograma = [this](const QString &programa) {
      auto p = std::make_unique<QProcess>();
      p->setWorkingDirectory(PastaPrograma());
      p->start(programa, {});
      if (!p->waitForStarted(resta())) return false;
      iniciados.push_back(std::move(p));
      return true;
    };
    script("ZOKMAG", kPrograma);
  }
  int resta() const { return static_cast<int>(std::max<qint64>(prazo.remainingTime(), 0)); }
  void script(const QString &nome, const QByteArray &corpo, bool executavel = true) {
    pasta.escreve(nome, "#!/bin/sh\n" + corpo);
    if (executavel) QFile::setPermissions(pasta.arquivo(nome), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // A setup with its digest kept beside it, as the main program leaves it.
  QString setup(const QByteArray &corpo, const QByteArray &digestoDe = {}) {
    script("ZOK0291.exe", corpo, false);
    const QByteArray conteudo = "#!/bin/sh\n" + corpo;
    pasta.escreve("ZOK0291.exe.sha256", Sha256Hex(digestoDe.isEmpty() ? conteudo : digestoDe) + "  ZOK0291.exe\n");
    return pasta.arquivo("ZOK0291.exe");
  }
  void entrega(const QString &exec) { GravaNovaVersao(exec); }
  bool existe(const QString &nome) const { return QFileInfo::exists(pasta.arquivo(nome)); }
  QByteArray le(const QString &nome) const {
    QFile f(pasta.arquivo(nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The main program was started again and has left its mark (its end is awaited).
  bool reiniciado() {
    if (iniciados.empty()) return false;
    const bool fim = iniciados.back()->waitForFinished(resta());
    EXPECT_TRUE(fim) << "the restarted main program did not end within the test's limit";
    return fim && existe("zokmag.log");
  }
  // Waits for the file a setup writes (renamed into place) once it reached its mark.
  bool apareceu(const QString &nome) const {
    while (!existe(nome) && !prazo.hasExpired()) QThread::msleep(20);
    return existe(nome);
  }
};

}  // namespace

TEST_F(AtualizadorTest, WithoutHandOverFileNothingChanges) {
  QStringList chamados;
  a.IniciaPrograma = [&](const QString &p) {
    chamados << p;
    return true;
  };
  EXPECT_FALSE(a.Executa());
  EXPECT_EQ(le("ZOKMAG"), "#!/bin/sh\n" + kPrograma);
  EXPECT_TRUE(mensagens.textos().isEmpty());
  EXPECT_TRUE(chamados.isEmpty());

  // Only a copy left by a run that was cut short: it becomes the program again.
  ASSERT_TRUE(QFile::rename(pasta.arquivo("ZOKMAG"), pasta.arquivo("ZOKMAG.old")));
  EXPECT_FALSE(a.Executa());
  EXPECT_EQ(le("ZOKMAG"), "#!/bin/sh\n" + kPrograma);
  EXPECT_FALSE(existe("ZOKMAG.old"));
  EXPECT_TRUE(chamados.isEmpty());

  // A copy beside a program that a setup writing in place left cut: the copy comes
  // back over it, with its own mode.
  ASSERT_TRUE(QFile::copy(pasta.arquivo("ZOKMAG"), pasta.arquivo("ZOKMAG.old")));
  pasta.escreve("ZOKMAG", "#!/bin/sh\n");
  ASSERT_TRUE(QFile::setPermissions(pasta.arquivo("ZOKMAG"), QFile::ReadOwner | QFile::WriteOwner));
  EXPECT_FALSE(a.Executa());
  EXPECT_EQ(le("ZOKMAG"), "#!/bin/sh\n" + kPrograma);
  EXPECT_TRUE(QFileInfo(pasta.arquivo("ZOKMAG")).permissions() & QFile::ExeOwner);
  EXPECT_FALSE(existe("ZOKMAG.old"));
  EXPECT_TRUE(chamados.isEmpty());
}

TEST_F(AtualizadorTest, RunsTheSetupToItsEndAndStartsTheNewProgram) {
  // The setup takes a while and installs a new main program.
  const QString exec = setup(
      "sleep 1\n"
      "cd \"$(dirname \"$0\")\"\n"
      "[ -e ZOKMAG ] && echo antigo-presente > setup.log\n"
      "printf '#!/bin/sh\\necho novo >> \"$(dirname \"$0\")/zokmag.log\"\\n' > ZOKMAG\n"
      "chmod +x ZOKMAG\necho executado >> setup.log\n");
  entrega(exec);
  ASSERT_TRUE(a.Executa());
  // The old program stayed in place for the setup to replace.
  EXPECT_EQ(le("setup.log"), QByteArray("antigo-presente\nexecutado\n"));
  EXPECT_TRUE(mensagens.textos().isEmpty()) << mensagens.textos().join("|").toStdString();
  EXPECT_FALSE(existe("NewVersao.ini"));
  EXPECT_FALSE(existe("ZOKMAG.old"));
  ASSERT_TRUE(reiniciado());
  EXPECT_EQ(le("zokmag.log"), QByteArray("novo\n"));
}

TEST_F(AtualizadorTest, OldProgramComesBackWhenTheSetupLeftNone) {
  for (const QByteArray &corpo : {QByteArray("exit 3\n"), kSetupFalho}) {
    SCOPED_TRACE(corpo.constData());
    QFile::remove(pasta.arquivo("zokmag.log"));
    entrega(setup(corpo));
    ASSERT_TRUE(a.Executa());
    EXPECT_TRUE(mensagens.textos().isEmpty());
    EXPECT_FALSE(existe("ZOKMAG.old"));
    EXPECT_EQ(le("ZOKMAG"), "#!/bin/sh\n" + kPrograma);
    ASSERT_TRUE(reiniciado());
    EXPECT_EQ(le("zokmag.log"), QByteArray("iniciado\n"));
  }
}

TEST_F(AtualizadorTest, RefusedSetupsAreNeverRunAndTheProgramStays) {
  // A setup with a matching digest, but in another folder.
  QTemporaryDir fora;
  const QString externo = QDir(fora.path()).filePath("ZOK0291.exe");
  const QByteArray corpo = "#!/bin/sh\ntouch \"$(dirname \"$0\")/rodou\"\n";
  for (const auto &[arquivo, conteudo] : {std::pair{externo, corpo}, {externo + ".sha256", Sha256Hex(corpo)}}) {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
  }
  struct Caso {
    const char *nome;
    std::function<QString()> prepara;
    bool apagaSetup;
  };
  const Caso casos[] = {
      {"digest differs", [&] { return setup("touch rodou\n", "outro"); }, true},
      {"digest missing",
       [&] {
         const QString s = setup("touch rodou\n");
         QFile::remove(s + ".sha256");
         return s;
       },
       true},
      {"setup is a link",
       [&] {
         QFile::link(externo, pasta.arquivo("ZOK0291.exe"));
         QFile::link(externo + ".sha256", pasta.arquivo("ZOK0291.exe.sha256"));
         return pasta.arquivo("ZOK0291.exe");
       },
       true},
      {"the main program named, no digest", [&] { return pasta.arquivo("ZOKMAG"); }, false},
      {"setup missing", [&] { return pasta.arquivo("ZOK0299.exe"); }, false},
      {"empty Exec", [] { return QString(); }, false},
      {"outside the program folder", [&] { return externo; }, false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    mensagens.limpa();
    QFile::remove(pasta.arquivo("zokmag.log"));
    const QString exec = c.prepara();
    entrega(exec);
    ASSERT_TRUE(a.Executa());
    EXPECT_EQ(mensagens.textos(), QStringList{"Application 1 failed: " + exec});
    EXPECT_TRUE(existe("ZOKMAG"));
    EXPECT_FALSE(existe("rodou"));
    EXPECT_FALSE(QFileInfo::exists(QDir(fora.path()).filePath("rodou")));
    EXPECT_FALSE(existe("NewVersao.ini"));
    if (c.apagaSetup) {
      EXPECT_FALSE(QFileInfo(pasta.arquivo("ZOK0291.exe")).isSymLink() || existe("ZOK0291.exe"));
      EXPECT_FALSE(QFileInfo(pasta.arquivo("ZOK0291.exe.sha256")).isSymLink() || existe("ZOK0291.exe.sha256"));
    }
    EXPECT_TRUE(reiniciado());
  }
  // What lies outside the program folder is never deleted.
  EXPECT_TRUE(QFileInfo::exists(externo));
  EXPECT_TRUE(QFileInfo::exists(externo + ".sha256"));
}

TEST_F(AtualizadorTest, MainProgramThatCannotStartIsReported) {
  QFile::remove(pasta.arquivo("ZOKMAG"));
  const QString exec = pasta.arquivo("ZOK0299.exe");
  entrega(exec);
  ASSERT_TRUE(a.Executa());
  EXPECT_EQ(mensagens.textos(),
            (QStringList{"Application 1 failed: " + exec, "Erro ao Executar: " + pasta.arquivo("ZOKMAG")}));
  EXPECT_FALSE(existe("NewVersao.ini"));
}

TEST_F(AtualizadorTest, ASetupLeftRunningWhenTheUpdaterIsAskedToEndKeepsTheCopy) {
  entrega(setup("cd \"$(dirname \"$0\")\"\necho $$ > setup.pid.tmp\nmv setup.pid.tmp setup.pid\nexec sleep 600\n"));
  a.ProcessaMensagens = [&] {
    if (existe("setup.pid")) a.PedeFim();
  };
  ASSERT_TRUE(a.Executa());
  ::kill(static_cast<pid_t>(le("setup.pid").trimmed().toInt()), SIGKILL);
  EXPECT_EQ(le("ZOKMAG.old"), "#!/bin/sh\n" + kPrograma);
  EXPECT_EQ(le("ZOKMAG"), "#!/bin/sh\n" + kPrograma);
  EXPECT_TRUE(mensagens.textos().isEmpty());
  EXPECT_TRUE(reiniciado());
}

// ------------------------------------------------------------------ killed at each step

namespace {

// The updater's run in a process of its own, stopped at ZOK_ETAPA to be killed there.
const RegistroFilho kInstala("instala", [] {
  DefinePastaPrograma(ParametroFilho("ZOK_PASTA"));
  Atualizador a;
  a.esperas = {0, 0, 0};
  const QString etapa = ParametroFilho("ZOK_ETAPA");
  const std::map<Atualizador::Etapa, QString> nomes = {{Atualizador::Etapa::AntesDaCopia, "antes"},
                                                       {Atualizador::Etapa::Copiando, "copiando"},
                                                       {Atualizador::Etapa::DepoisDoSetup, "depois"}};
  a.AoChegar = [&](Atualizador::Etapa e) {
    if (nomes.at(e) == etapa) AvisaEAguarda(etapa.toLatin1().constData());
  };
  a.Executa();
  return 0;
});

}  // namespace

TEST_F(AtualizadorTest, KilledAtAnyStepItLeavesAProgramThatARerunKeeps) {
  // While they run, these setups wait to be killed once they have taken the program
  // away, or cut it writing it in place.
  const QByteArray aviso = "echo $$ > setup.pid.tmp\nmv setup.pid.tmp setup.pid\nexec sleep 600\n";
  const std::map<QByteArray, QByteArray> setupsDemorados = {
      {"setup", "cd \"$(dirname \"$0\")\"\nrm -f ZOKMAG\n" + aviso},
      {"no lugar", "cd \"$(dirname \"$0\")\"\nprintf '#!/bin/sh\\n' > ZOKMAG\n" + aviso},
  };
  const QByteArray antigo = "#!/bin/sh\n" + kPrograma;
  for (const char *etapa : {"antes", "copiando", "setup", "no lugar", "depois"}) {
    for (const bool novo : {false, true}) {
      SCOPED_TRACE(std::string(etapa) + (novo ? ", then a setup that installs" : ", then a setup that fails"));
      for (const char *f : {"zokmag.log", "setup.pid", "ZOKMAG.old"}) QFile::remove(pasta.arquivo(f));
      script("ZOKMAG", kPrograma);
      const auto demorado = setupsDemorados.find(etapa);
      const bool noSetup = demorado != setupsDemorados.end();
      entrega(setup(noSetup ? demorado->second : kSetupFalho));
      {
        ProcessoFilho filho("instala", {{"ZOK_PASTA", pasta.path()}, {"ZOK_ETAPA", etapa}});
        if (noSetup) {
          // The updater is killed while it waits for the setup held at its mark; the
          // setup only afterwards, so that the updater never sees it end.
          ASSERT_TRUE(apareceu("setup.pid")) << "the setup never reached its mark";
          filho.mata();
          ::kill(static_cast<pid_t>(le("setup.pid").trimmed().toInt()), SIGKILL);
        } else {
          ASSERT_TRUE(filho.espera(etapa, resta())) << "the updater never reached the step\n"
                                                    << filho.saida().constData();
          filho.mata();
        }
      }
      // Whatever the kill left, the program or its whole copy is there; killed under
      // the setup, the updater had not yet put the copy back.
      EXPECT_TRUE(le("ZOKMAG") == antigo || le("ZOKMAG.old") == antigo);
      if (noSetup) {
        EXPECT_EQ(le("ZOKMAG.old"), antigo);
      }

      QFile::remove(pasta.arquivo("ZOK0291.exe"));
      entrega(setup(novo ? kSetupNoLugar : kSetupFalho));
      ASSERT_TRUE(a.Executa());
      EXPECT_TRUE(mensagens.textos().isEmpty()) << mensagens.textos().join("|").toStdString();
      EXPECT_EQ(le("ZOKMAG"), novo ? kProgramaNovo : antigo);
      EXPECT_FALSE(existe("ZOKMAG.old"));
      EXPECT_EQ(QDir(pasta.path()).entryList({".ZOKMAG.old*"}, QDir::Files | QDir::Hidden), QStringList());
      ASSERT_TRUE(reiniciado());
      EXPECT_EQ(le("zokmag.log"), novo ? QByteArray("novo\n") : QByteArray("iniciado\n"));
    }
  }
}
