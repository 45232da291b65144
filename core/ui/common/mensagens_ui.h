#pragma once
// The one module that shows message boxes: the kinds and buttons the program asks
// for (core/mensagem.h), "\r" shown as a line break, always plain text, buttons in
// Portuguese. InstalaMensagensUi() makes it the handler of Mensagem(); tests install
// their own handler instead (tests/support MensagensGravadas).

#include <QApplication>

#include "core/base/mensagem.h"

class QWidget;

// Shows `pedido` in a modal QMessageBox and returns the button pressed.
Botao MostraCaixaMensagem(const PedidoMensagem &pedido, QWidget *parent = nullptr);
void InstalaMensagensUi();

// The application object of ZOKMAG: an exception that an event handler does not
// catch reaches the default error box here and ends only that operation.
class AplicacaoZok : public QApplication {
 public:
  AplicacaoZok(int &argc, char **argv);
  bool notify(QObject *receiver, QEvent *event) override;
};
