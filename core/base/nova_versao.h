#pragma once
// The hand-over file NewVersao.ini in the program folder: section Execute, key Exec,
// the full path of the downloaded program setup. The main program writes it, the
// updater reads it and deletes it.

#include <QString>

inline constexpr const char *kArquivoNovaVersao = "NewVersao.ini";

// The hand-over file's path in the program folder (its name matched without regard to case).
QString CaminhoNovaVersao();
// Writes a new hand-over file naming `setup` (an earlier file is replaced whole:
// nothing else is written to it). Throws std::runtime_error when it cannot be written.
void GravaNovaVersao(const QString &setup);
// Exec of the hand-over file at `caminho`; empty when the key is missing.
QString LeExecNovaVersao(const QString &caminho);
