#include "app/sinais_encerramento.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "core/base/encerramento.h"

namespace {

sigset_t sinais() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTERM);
  sigaddset(&s, SIGINT);
  return s;
}

// In a child process (a viewer the desktop opens, the updater): the program's own block
// is not the child's, which starts with the signals as the system has them.
void desbloqueiaNoFilho() {
  const sigset_t s = sinais();
  pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
}

}  // namespace

void FechaTelasEmOrdem(std::function<void()> depois) {
  if (QWidget *modal = QApplication::activeModalWidget()) {
    modal->close();
    QTimer::singleShot(20, [depois = std::move(depois)]() mutable { FechaTelasEmOrdem(std::move(depois)); });
    return;
  }
  depois();
}

void BloqueiaSinaisDeEncerramento() {
  const sigset_t s = sinais();
  pthread_sigmask(SIG_BLOCK, &s, nullptr);
  static const bool registrado = pthread_atfork(nullptr, nullptr, desbloqueiaNoFilho) == 0;
  (void)registrado;
}

void EncerraComSinais(QWidget *janela) {
  const sigset_t s = sinais();
  const int fd = signalfd(-1, &s, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) return;  // the signals stay blocked: the program ends only by its window
  auto *aviso = new QSocketNotifier(fd, QSocketNotifier::Read, janela);
  QPointer<QWidget> alvo(janela);
  QObject::connect(aviso, &QSocketNotifier::activated, janela, [fd, alvo] {
    signalfd_siginfo info;
    while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    // Before any window closes: what runs once a closed window's exec() returns sees it.
    MarcaEncerramento();
    FechaTelasEmOrdem([alvo] {
      if (alvo) alvo->close();
    });
  });
  QObject::connect(aviso, &QObject::destroyed, [fd] { close(fd); });
}
