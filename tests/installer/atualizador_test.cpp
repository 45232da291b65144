// The updater's work in process (its fixed waits set to nothing): the hand-over file,
// the check of the setup, keeping the main program while the setup runs, and starting
// it again. The setups and the main program are small shell scripts.

#include "installer/atualizador.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "core/base/nova_versao.h"
#include "tests/support/fixtures.h"
#include "tests/support/servidor_ftp.h"

namespace {

class AtualizadorTest : public ::testing::Test {
 protected:
  PastaTeste pasta;
  MensagensGravadas mensagens;
  Atualizador a;

  void SetUp() override {
    a.esperas = {0, 0, 0};
    // The main program of this folder: it says it was started.
    script("ZOKMAG", "echo iniciado >> \"$(dirname \"$0\")/zokmag.log\"\n");
  }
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
  // The main program was started again (it runs detached: wait for its mark).
  bool reiniciado() const {
    QDeadlineTimer prazo(10000);
    while (!existe("zokmag.log") && !prazo.hasExpired()) QThread::msleep(20);
    return existe("zokmag.log");
  }
};

}  // namespace

TEST_F(AtualizadorTest, WithoutHandOverFileNothingChanges) {
  EXPECT_FALSE(a.Executa());
  EXPECT_TRUE(existe("ZOKMAG"));
  EXPECT_TRUE(mensagens.textos().isEmpty());
  QThread::msleep(200);
  EXPECT_FALSE(existe("zokmag.log"));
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
  EXPECT_EQ(le("setup.log"), QByteArray("executado\n"));  // the old program was kept aside
  EXPECT_TRUE(mensagens.textos().isEmpty()) << mensagens.textos().join("|").toStdString();
  EXPECT_FALSE(existe("NewVersao.ini"));
  EXPECT_FALSE(existe("ZOKMAG.old"));
  ASSERT_TRUE(reiniciado());
  EXPECT_EQ(le("zokmag.log"), QByteArray("novo\n"));
}

TEST_F(AtualizadorTest, OldProgramComesBackWhenTheSetupLeftNone) {
  entrega(setup("exit 3\n"));
  ASSERT_TRUE(a.Executa());
  EXPECT_TRUE(mensagens.textos().isEmpty());
  EXPECT_FALSE(existe("ZOKMAG.old"));
  ASSERT_TRUE(reiniciado());
  EXPECT_EQ(le("zokmag.log"), QByteArray("iniciado\n"));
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
      EXPECT_FALSE(existe("ZOK0291.exe"));
      EXPECT_FALSE(existe("ZOK0291.exe.sha256"));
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
