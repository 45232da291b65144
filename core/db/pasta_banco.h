#pragma once
// The database folder: connecting to a chosen folder (the folder dialog's "OK") and
// creating a new database there from the template ZOKMAG.NEW ("Novo"). Messages go
// through core/mensagem.h.

#include <QString>

class TRUX_Data_Module;

// The folder as it is written to BANCO: without a trailing separator ("/" stays).
QString PastaSemSeparador(const QString &pasta);

enum class ConexaoPasta {
  Direta,    // opened by the embedded engine: "Conexão correta!"
  Servidor,  // opened through the local server: "Conexão correta"
  Falhou,    // neither: the error message
};

// Writes the folder as BANCO into ZOKMAG.ini, then connects to it directly or, when
// that fails, through "Localhost:"; shows the message of the result.
ConexaoPasta ConectaPasta(TRUX_Data_Module &dm, const QString &pasta);

// Creates ZOKMAG.GDB in `pasta` from the program folder's ZOKMAG.NEW: copies it,
// connects (directly, else through "Localhost:") and runs CriaBanco. Refuses when the
// folder already holds a ZOKMAG.GDB or the template is missing. When the connection
// or CriaBanco fails, the copied file is removed again, so no empty template is left
// posing as the database; CriaBanco's error is raised after that. BANCO is not
// written. True when the new database was created.
bool CriaBancoNovo(TRUX_Data_Module &dm, const QString &pasta);
