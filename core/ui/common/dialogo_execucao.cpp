/*
 * Ties a screen's close paths to the running state kept by GuardaExecucao. reject and closeEvent
 * both ask pedeFechar, which lets a close through only when no run is under way and otherwise may
 * record a stop request. The guard's destructor restores controls and cursor, clears the running
 * flag, then performs the deferred close.
 */
#include "core/ui/common/dialogo_execucao.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <stdexcept>

bool DialogoDeExecucao::pedeFechar() {
  if (!emExecucao_) return true;
  if (aoFechar_ == AoFechar::Para) pedidoParar_ = true;
  return false;
}

TestaParada DialogoDeExecucao::testaParada() {
  return [this] {
    // Pumping events lets a click on Sair or a window close during the run reach pedeFechar before
    // the flag is read.
    QCoreApplication::processEvents();
    return pedidoParar_;
  };
}

void DialogoDeExecucao::reject() {
  if (pedeFechar()) QDialog::reject();
}

void DialogoDeExecucao::closeEvent(QCloseEvent *e) {
  if (!pedeFechar()) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void DialogoDeExecucao::executa(std::initializer_list<QWidget *> controles, const std::function<void()> &tarefa) {
  if (emExecucao_) return;
  GuardaExecucao guarda(*this, controles);
  tarefa();
}

GuardaExecucao::GuardaExecucao(DialogoDeExecucao &dialogo, std::initializer_list<QWidget *> controles,
                               bool cursorDeEspera)
    : dialogo_(dialogo) {
  if (dialogo_.emExecucao_) throw std::logic_error("Execução já em andamento nesta tela");
  dialogo_.emExecucao_ = true;
  dialogo_.pedidoParar_ = false;
  for (QWidget *w : controles) {
    controles_.emplace_back(w, w->isEnabled());
    w->setEnabled(false);
  }
  if (cursorDeEspera) cursor_.emplace();
}

GuardaExecucao::~GuardaExecucao() {
  cursor_.reset();
  for (auto &[w, habilitado] : controles_)
    if (w) w->setEnabled(habilitado);
  dialogo_.emExecucao_ = false;
  if (dialogo_.pedidoParar_) {
    dialogo_.pedidoParar_ = false;
    dialogo_.QDialog::reject();
  }
}
