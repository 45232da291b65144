// The program ends on SIGTERM, SIGINT and SIGHUP as when its window is closed, whatever
// modal window is open, instead of living on with a database engine that shut itself down
// or dying past its closing commit.

#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/fixtures.h"

namespace {

// The tests' build of the program, which names each modal window it opens.
const QString kPrograma = QStringLiteral(ZOK_TEST_PROGRAM_DIR "/ZOKMAG_teste");

}  // namespace

TEST(SinaisDeEncerramento, TermIntAndHupEndTheProgram) {
  // The login window, a child of the main window; and the error box of a database
  // without the schema (the template itself), a window of its own.
  struct Caso {
    int sinal;
    bool esquema;
    const char *janela;
  };
  for (const Caso caso : {Caso{SIGTERM, true, "TFrmSplash"}, Caso{SIGINT, true, "TFrmSplash"},
                          Caso{SIGHUP, true, "TFrmSplash"}, Caso{SIGTERM, false, "QMessageBox"}}) {
    SCOPED_TRACE(std::to_string(caso.sinal) + " " + caso.janela);
    BancoTeste b;
    ASSERT_TRUE(b.dm.DesconectaBanco());
    const PastaTeste &pasta = b.pasta;
    if (!caso.esquema) pasta.copiaModelo();
    ASSERT_TRUE(QFile::copy(kPrograma, pasta.arquivo("ZOKMAG")));
    QFile::setPermissions(pasta.arquivo("ZOKMAG"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(pasta.path());
    p.start(pasta.arquivo("ZOKMAG"), {});
    ASSERT_TRUE(p.waitForStarted(60000));
    // The signal comes once the program has opened its database (the engine is loaded
    // then) and shows the modal window.
    const QByteArray aberta = QByteArray("janela modal ") + caso.janela + "\n";
    QByteArray saida;
    while (!saida.contains(aberta) && p.state() == QProcess::Running && p.waitForReadyRead(120000))
      saida += p.readAll();
    ASSERT_TRUE(saida.contains(aberta)) << "no " << caso.janela << ":\n" << saida.constData();
    ::kill(static_cast<pid_t>(p.processId()), caso.sinal);
    EXPECT_TRUE(p.waitForFinished(30000)) << "still running after the signal";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished(5000);
    }
  }
}
