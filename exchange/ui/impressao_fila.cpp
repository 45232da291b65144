#include "exchange/ui/impressao_fila.h"

#include <QPaintEngine>
#include <QPrinter>

#include "core/base/impressora_padrao.h"

void ConfereEnvioFila(QPrinter &impressora) {
  if (impressora.outputFormat() != QPrinter::NativeFormat || !impressora.outputFileName().isEmpty()) return;
  // A print preview draws its pages through an engine of its own that records them.
  const QPaintEngine *motor = impressora.paintEngine();
  if (!motor || motor->type() == QPaintEngine::Picture) return;
  ConfereEnvioImpressao(impressora.printerName());
}
