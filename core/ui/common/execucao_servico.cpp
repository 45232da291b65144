#include "core/ui/common/execucao_servico.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPlainTextEdit>

void DialogoComServico::closeEvent(QCloseEvent *event) {
  if (emAndamento_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void DialogoComServico::reject() {
  if (!emAndamento_) QDialog::reject();
}

ExecucaoServico::ExecucaoServico(bool &emAndamento, std::initializer_list<QWidget *> botoes)
    : emAndamento_(emAndamento) {
  emAndamento_ = true;
  for (QWidget *b : botoes) {
    botoes_.emplace_back(b, b->isEnabled());
    b->setEnabled(false);
  }
}

ExecucaoServico::~ExecucaoServico() {
  for (auto &[b, habilitado] : botoes_)
    if (b) b->setEnabled(habilitado);
  emAndamento_ = false;
}

SaidaServico SaidaNoMemo(QPlainTextEdit *memo) {
  return [memo](const QString &linha) {
    memo->appendPlainText(linha);
    QCoreApplication::processEvents();
  };
}
