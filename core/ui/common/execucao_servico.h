#pragma once
// The output of a backup or restore run shown in a memo: the screen keeps drawing
// because pending events are processed with every output line.

#include "core/db/backup_restore.h"

class QPlainTextEdit;

// Appends each output line to `memo` and processes pending events.
SaidaServico SaidaNoMemo(QPlainTextEdit *memo);
