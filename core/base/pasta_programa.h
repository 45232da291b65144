#pragma once
// The folder of the running program, without a trailing separator. Shared by both
// programs (ZOKMAG and Install).

#include <QString>

QString PastaPrograma();
// Tests run the program's code from a folder of their own.
void DefinePastaPrograma(const QString &folder);

// Linux names of the two programs.
inline constexpr const char *kNomePrograma = "ZOKMAG";
inline constexpr const char *kNomeInstalador = "Install";
