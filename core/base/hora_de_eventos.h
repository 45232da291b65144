#pragma once
// Long runs let the window's pending events through (a stop request among them: the
// window's close, SIGTERM, SIGINT) at least every kIntervaloEventosMs, also where the
// points their own rules name lie far apart or never come. HoraDeVerEventos is cheap
// enough to be asked at every record: a run asks it in its loops and, when it answers
// true, processes the events and reads its stop request.

inline constexpr int kIntervaloEventosMs = 100;

#include <functional>

// True once kIntervaloEventosMs have passed since it last answered true (in this
// process: nested runs share the one user-interface thread and its events).
bool HoraDeVerEventos();

// A run's stop test, given by its screen: lets the pending events through and answers
// whether a stop was asked for. Empty: the run is never stopped.
using TestaParada = std::function<bool()>;
// When `parar` is set and it is time to look, asks it; raises Cancelado on a stop.
void VerificaParada(const TestaParada &parar);
// When `parar` is set, asks it now, whatever the time: before a step starts, so that a
// stop starts nothing new. Raises Cancelado on a stop.
void ParaSePedido(const TestaParada &parar);
