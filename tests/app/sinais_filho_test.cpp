// A process the program starts does not inherit the block of its end signals.

#include <signal.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "app/sinais_encerramento.h"
#include "tests/support/servico_teste.h"

TEST(SinaisDeEncerramento, AStartedProcessHasThemUnblocked) {
  BloqueiaSinaisDeEncerramento();
  QTemporaryDir pasta;
  const QString saida = pasta.filePath("mascara");
  QProcess p;
  p.setProgram(QStringLiteral("grep"));  // no shell between: it may reset the mask itself
  p.setArguments({QStringLiteral("SigBlk"), QStringLiteral("/proc/self/status")});
  p.setStandardOutputFile(saida);
  qint64 pid = 0;
  ASSERT_TRUE(p.startDetached(&pid));
  // Until grep wrote its line, or is gone (then what it wrote is all there is).
  QByteArray linha;  // "SigBlk:\t0000000000000000"
  QDeadlineTimer prazo(kEsperaUltimoRecursoMs);
  for (bool vivo = true; !linha.endsWith('\n') && vivo && !prazo.hasExpired(); QThread::msleep(20)) {
    vivo = ::kill(static_cast<pid_t>(pid), 0) == 0;
    QFile f(saida);
    if (f.open(QIODevice::ReadOnly)) linha = f.readAll();
  }
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTERM);
  sigaddset(&s, SIGINT);
  sigaddset(&s, SIGHUP);
  pthread_sigmask(SIG_UNBLOCK, &s, nullptr);

  ASSERT_FALSE(prazo.hasExpired()) << "grep did not write its line nor end within " << kEsperaUltimoRecursoMs / 1000
                                   << " s";
  bool ok = false;
  const qulonglong mascara = linha.mid(linha.indexOf(':') + 1).trimmed().toULongLong(&ok, 16);
  ASSERT_TRUE(ok) << linha.constData();
  EXPECT_EQ(mascara & (1ULL << (SIGTERM - 1)), 0u);
  EXPECT_EQ(mascara & (1ULL << (SIGINT - 1)), 0u);
  EXPECT_EQ(mascara & (1ULL << (SIGHUP - 1)), 0u);
}
