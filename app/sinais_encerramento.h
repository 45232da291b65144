#pragma once
// The ends the program is asked for from outside — SIGTERM and SIGINT (Ctrl+C in a
// terminal, a kill), SIGHUP (the terminal it was started from closed) and the session's
// end (the session manager's die request, which Qt turns into its Quit event) — end it
// the way closing its main window does. The signals are blocked in every thread before
// any is started (the embedded database engine would otherwise take them and shut itself
// down under the program) and read from a signalfd in the window's event loop. A process
// the program forks (a viewer the desktop opens, the updater) starts with them unblocked.

#include <functional>

class QWidget;

// Call first in main(), before the application object and before any thread exists.
void BloqueiaSinaisDeEncerramento();

// After the main window exists: a signal or the application's Quit event while `janela`
// is up marks the program's end (core/base/encerramento.h) and closes the open modal
// windows one by one (a long run takes its close as a stop request) and then `janela`.
// Once `janela` is closed, a Quit goes on to end the event loop.
void EncerraComSinais(QWidget *janela);

// Closes the topmost modal window, and again every little while until none is left (a
// running screen closes once its run has stopped); then calls `depois`.
void FechaTelasEmOrdem(std::function<void()> depois);
