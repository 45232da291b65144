#pragma once
// The user's default printer on a CUPS system, kept where `lpoptions -d` keeps it (the
// user's lpoptions file, or the server root's for root).

#include <QString>

// Makes the CUPS destination `nomeFila` ("fila" or "fila/instancia") the default for
// this user and returns true. A name that is not a destination of the CUPS server
// (empty, a file, an unknown queue) leaves the default alone and returns false.
// Throws std::runtime_error when the options file cannot be written.
bool DefineImpressoraPadrao(const QString &nomeFila);
