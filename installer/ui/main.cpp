// Install: replaces the main program with a downloaded version (see atualizador.h).
// Started by ZOKMAG without arguments.

#include <QApplication>
#include <QMessageBox>
#include <unistd.h>

#include "core/base/mensagem.h"
#include "installer/ui/frm_install.h"

int main(int argc, char **argv) {
  // The files the main program had open (its embedded database among them) are not the
  // updater's: they would stay held by it, the setup and the restarted main program.
  close_range(3, ~0U, 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Install"));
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
