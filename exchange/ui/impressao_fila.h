#pragma once
// The check of a print job handed to a CUPS queue, for every screen that prints.

class QPrinter;

// Called right after the painter on `impressora` ended: when that sent a job to a CUPS
// queue (not a file, not the pages of a print preview), raises std::runtime_error with
// "Não foi possível imprimir em " + the queue + ": " + the scheduler's text if the
// queue did not take it.
void ConfereEnvioFila(QPrinter &impressora);
