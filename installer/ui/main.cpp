// Install: replaces the main program with a downloaded version (see atualizador.h).
// Started by ZOKMAG without arguments.

#include <QApplication>
#include <QMessageBox>
#include <signal.h>
#include <unistd.h>

#include "core/base/mensagem.h"
#include "core/base/traducao_qt.h"
#include "installer/ui/frm_install.h"

int main(int argc, char **argv) {
  // The files the main program had open (its embedded database among them) are not the
  // updater's: they would stay held by it, the setup and the restarted main program.
  close_range(3, ~0U, 0);
  // The main program keeps SIGTERM and SIGINT blocked for its own use; the updater, the
  // setup it runs and the restarted main program start with them as the system has them.
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGTERM);
  sigaddset(&sinais, SIGINT);
  pthread_sigmask(SIG_UNBLOCK, &sinais, nullptr);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Install"));
  InstalaTraducaoQt(app);
  // The updater's two messages, in plain boxes ("\r" a line break).
  DefineMensageiro([](const PedidoMensagem &p) {
    QString t = p.texto;
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(), t, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return Botao::Ok;
  });
  TFrmInstall FrmInstall;
  FrmInstall.show();
  return QApplication::exec();
}
