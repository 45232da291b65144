#pragma once
// A screen that runs a long task from a button: while the task runs the button is
// disabled and a second start is ignored; closing the screen (its Sair, Esc, the
// window's close) only asks the task to stop, and the screen closes once it has.

#include <QDialog>
#include <functional>

class QCloseEvent;

class DialogoInterrompivel : public QDialog {
 public:
  using QDialog::QDialog;

  bool emExecucao() const { return emExecucao_; }
  void reject() override;

 protected:
  void closeEvent(QCloseEvent *e) override;
  // Runs `tarefa` with `botao` disabled and a wait cursor; nothing when a run is under
  // way. The task reads pedidoParar() (through an AndamentoBarra) to learn of a close
  // request; after such a request the screen closes.
  void executa(QWidget *botao, const std::function<void()> &tarefa);
  const bool &pedidoParar() const { return pedidoParar_; }

 private:
  bool emExecucao_ = false;
  bool pedidoParar_ = false;
};
