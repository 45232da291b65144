// The program ends on SIGTERM and SIGINT as when its window is closed, whatever modal
// window is open, instead of living on with a database engine that shut itself down.

#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString kPrograma = QStringLiteral(ZOK_PROGRAM_DIR);

}  // namespace

TEST(SinaisDeEncerramento, TermAndIntEndTheProgram) {
  for (int sinal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sinal);
    QTemporaryDir pasta;
    ASSERT_TRUE(QFile::copy(kPrograma + "/ZOKMAG", pasta.filePath("ZOKMAG")));
    ASSERT_TRUE(QFile::copy(kPrograma + "/ZOKMAG.NEW", pasta.filePath("ZOKMAG.NEW")));
    ASSERT_TRUE(QFile::copy(kPrograma + "/ZOKMAG.NEW", pasta.filePath("ZOKMAG.GDB")));
    QFile::setPermissions(pasta.filePath("ZOKMAG"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(pasta.path());
    p.start(pasta.filePath("ZOKMAG"), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Let it open its database (the engine is loaded then) and show its login window. A
    // signal that comes earlier waits, blocked, until the window reads it.
    QThread::msleep(4000);
    ASSERT_EQ(p.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(p.processId()), sinal);
    EXPECT_TRUE(p.waitForFinished(30000)) << "still running after the signal";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished(5000);
    }
  }
}
