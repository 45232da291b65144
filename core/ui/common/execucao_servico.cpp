/*
 * Builds an output callback that appends lines to a memo, redrawing between them.
 */
#include "core/ui/common/execucao_servico.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

SaidaServico SaidaNoMemo(QPlainTextEdit *memo) {
  return [memo](const QString &linha) {
    memo->appendPlainText(linha);
    QCoreApplication::processEvents();
  };
}
