#pragma once
// The start of a long run (kit import, consistency, export, production import, register
// imports, occupation conversion). Until the run ends by itself, a stop (Cancelado) or
// an error that leaves the run's scope undoes, before it leaves, all that the run wrote
// and did not commit: since the run's start, or since the run's last commit. So the
// shared transaction never keeps half of a run for a later commit (another screen's, or
// the one made when the connection closes) to keep. The commits the run makes itself
// keep what they keep.
//
// Work another screen left pending in the shared transaction when the run began stays
// pending: the run then starts at a savepoint of its own. Otherwise everything pending
// after a stop is the run's, and the whole transaction is rolled back, which the engine
// does at once whatever the run wrote (undoing to a savepoint takes it a while per row).
//
// The undo runs as a long engine call: the window keeps painting through `eventos`
// (asked as a stop test, its answer ignored: nothing cancels an undo). A run started
// inside another run's scope (the export's consistency) undoes its own part first, then
// the outer run the rest.

#include <QByteArray>
#include <cstdint>

#include "core/base/hora_de_eventos.h"

class TRUX_Data_Module;

class InicioDaExecucao {
 public:
  explicit InicioDaExecucao(TRUX_Data_Module &dm, TestaParada eventos = {});
  ~InicioDaExecucao();
  InicioDaExecucao(const InicioDaExecucao &) = delete;
  InicioDaExecucao &operator=(const InicioDaExecucao &) = delete;

  // Undoes now what the run has not committed: for a run that ends by returning after
  // a failure it reported itself. Raises when the engine could not undo it; the
  // transaction is then dropped without a commit.
  void desfaz();

 private:
  TRUX_Data_Module &dm_;
  TestaParada eventos_;
  int excecoes_ = 0;  // std::uncaught_exceptions() when the run began
  QByteArray ponto_;  // the savepoint the run began at, when it began in pending work
  std::uint64_t transacao_ = 0;
};
