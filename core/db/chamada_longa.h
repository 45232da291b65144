#pragma once
// A long engine call — a table-wide statement, DDL, a commit that builds an index, the
// reading of a large result — runs on a worker thread of its own while the calling
// thread, the window's, goes on asking the run's stop test every kIntervaloEventosMs:
// the window keeps painting, and a stop request (the window's close, SIGTERM, SIGINT)
// is seen while the engine works. A stop cancels the attachment's running operation
// through the engine's own cancel; once the call has ended, Cancelado is raised, and the
// run undoes its uncommitted work as for any stop.
//
// While the worker runs it is the only thread that uses the connection: the stop test
// may only process the window's events (a run's own controls are disabled) and `chamada`
// opens no window. A connection's long calls share one worker: made by its first long
// call, it runs them one after the other and ends when the connection closes (or the
// attachment is destroyed or replaced), once the call that closed it has returned. A
// long call made from inside a stop test waits for its turn on the same worker, its own
// stop test asked meanwhile (a stop before its turn runs nothing); one made from inside
// a long call runs there, at once.

#include <QByteArray>
#include <functional>
#include <utility>

#include "core/base/hora_de_eventos.h"

namespace fb {
class Attachment;
}

// Runs `chamada` on `att` as described above; its exception reaches the caller. An empty
// `parar` (a run that is never stopped and shows nothing) runs it here, at once.
// `descricao` names the call for ObservadorDeChamadasLongas.
void ChamadaLonga(fb::Attachment &att, const TestaParada &parar, const QByteArray &descricao,
                  const std::function<void()> &chamada);

// The same for a call that a stop must not cut short (an undo, the closing of the
// connection): `eventos` is asked as the stop test is, its answer ignored.
void ChamadaAteOFim(fb::Attachment &att, const TestaParada &eventos, const QByteArray &descricao,
                    const std::function<void()> &chamada);

// The same for a call that gives a value.
template <class F>
auto ChamadaLongaComValor(fb::Attachment &att, const TestaParada &parar, const QByteArray &descricao, F &&chamada) {
  decltype(chamada()) valor{};
  ChamadaLonga(att, parar, descricao, [&] { valor = chamada(); });
  return valor;
}

// Told on the calling thread when a long call that has a stop test begins and when it
// has ended (`cancelada`: a stop cancelled it). Empty unless a test sets it.
struct ObservaChamadasLongas {
  std::function<void(const QByteArray &descricao)> inicio;
  std::function<void(const QByteArray &descricao, bool cancelada)> fim;
};
ObservaChamadasLongas &ObservadorDeChamadasLongas();
