/*
 * Runs a long task on the spot with its button disabled and a wait cursor; a close asked for
 * meanwhile is only noted, and carried out once the task returns.
 */
#include "core/ui/common/dialogo_interrompivel.h"

#include <QApplication>
#include <QCloseEvent>

void DialogoInterrompivel::executa(QWidget *botao, const std::function<void()> &tarefa) {
  // A second call while the task runs, such as one from events the task processes, does nothing.
  if (emExecucao_) return;
  emExecucao_ = true;
  pedidoParar_ = false;
  botao->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  tarefa();
  QApplication::restoreOverrideCursor();
  botao->setEnabled(true);
  emExecucao_ = false;
  // The flag was cleared above, so a close requested during the task now really ends the dialog.
  if (pedidoParar_) {
    pedidoParar_ = false;
    QDialog::reject();
  }
}

void DialogoInterrompivel::reject() {
  if (emExecucao_) {
    pedidoParar_ = true;
    return;
  }
  QDialog::reject();
}

void DialogoInterrompivel::closeEvent(QCloseEvent *e) {
  if (emExecucao_) {
    pedidoParar_ = true;
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}
