// Started where there is no display, the program says in Portuguese that it needs a
// graphical session and ends with an error, before Qt would abort in English.

#include <QProcess>
#include <gtest/gtest.h>

#include "tests/support/fixtures.h"

TEST(SessaoGrafica, WithoutADisplayTheProgramSaysSoAndFails) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(v));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  PastaTeste pasta;
  p.setWorkingDirectory(pasta.path());
  p.start(QStringLiteral(ZOK_PROGRAM_DIR "/ZOKMAG"), {});
  ASSERT_TRUE(p.waitForStarted(60000)) << "the program did not start";
  ASSERT_TRUE(p.waitForFinished(120000)) << "the program did not end without a display";
  const QString saida = QString::fromUtf8(p.readAll());
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << saida.toStdString();
  EXPECT_NE(p.exitCode(), 0);
  EXPECT_TRUE(saida.startsWith(QString::fromUtf8("O ZOK Eletrônico precisa de uma sessão gráfica")))
      << saida.toStdString();
  EXPECT_FALSE(saida.contains(QStringLiteral("qt.qpa"))) << saida.toStdString();
}
