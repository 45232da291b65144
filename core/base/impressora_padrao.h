#pragma once
// The user's default printer on a CUPS system, kept where `lpoptions -d` keeps it (the
// user's lpoptions file, or the server root's for root).

#include <QString>

// Makes the CUPS destination `nomeFila` ("fila" or "fila/instancia") the default for
// this user and returns true. A name that is not a destination of the CUPS server
// (empty, a file, an unknown queue) leaves the default alone and returns false.
// Throws std::runtime_error when the options file cannot be written.
bool DefineImpressoraPadrao(const QString &nomeFila);

// Qt's print engine hands a job to its CUPS queue when the painter ends and keeps the
// scheduler's answer to itself; libcups keeps it for the thread. Called on the same
// thread right after that painter ended: raises std::runtime_error ("Não foi possível
// imprimir em " + the queue + ": " + the scheduler's text) when the job did not reach
// the queue (a queue that rejects jobs, one that is gone, no scheduler). A stopped queue
// takes the job and holds it: that is no error.
void ConfereEnvioImpressao(const QString &nomeFila);
