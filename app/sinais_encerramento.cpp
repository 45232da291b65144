#include "app/sinais_encerramento.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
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
  sigaddset(&s, SIGHUP);
  return s;
}

// The one stop of every end request: the mark first (what runs once a closed window's
// exec() returns sees it), then the screens topmost first, then the window.
void PedeEncerramento(const QPointer<QWidget> &alvo) {
  MarcaEncerramento();
  FechaTelasEmOrdem([alvo] {
    if (alvo) alvo->close();
  });
}

// The session's end reaches the program as the application's Quit event. Qt's own
// handling closes the topmost modal window and drops the quit when that close is refused
// — as a running screen refuses it until its run has stopped — so the main window would
// stay up. While the window is up the event is taken here and becomes the window's stop;
// the Quit that follows the window's close goes through.
class FimDeSessao : public QObject {
 public:
  explicit FimDeSessao(QWidget *janela) : QObject(janela), alvo_(janela) {}

 protected:
  bool eventFilter(QObject *objeto, QEvent *evento) override {
    if (evento->type() != QEvent::Quit || objeto != QCoreApplication::instance()) return false;
    if (!alvo_ || !alvo_->isVisible()) return false;
    // Out of the session manager's callback, which may have sent the event.
    QTimer::singleShot(0, alvo_, [alvo = alvo_] { PedeEncerramento(alvo); });
    return true;
  }

 private:
  QPointer<QWidget> alvo_;
};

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
  QCoreApplication::instance()->installEventFilter(new FimDeSessao(janela));
  const sigset_t s = sinais();
  const int fd = signalfd(-1, &s, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) return;  // the signals stay blocked: the program ends only by its window
  auto *aviso = new QSocketNotifier(fd, QSocketNotifier::Read, janela);
  QPointer<QWidget> alvo(janela);
  QObject::connect(aviso, &QSocketNotifier::activated, janela, [fd, alvo] {
    signalfd_siginfo info;
    while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    PedeEncerramento(alvo);
  });
  QObject::connect(aviso, &QObject::destroyed, [fd] { close(fd); });
}
