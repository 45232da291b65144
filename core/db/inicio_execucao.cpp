#include "core/db/inicio_execucao.h"

#include <exception>
#include <utility>

#include "core/db/chamada_longa.h"
#include "core/db/data_module.h"

InicioDaExecucao::InicioDaExecucao(TRUX_Data_Module &dm, TestaParada eventos)
    : dm_(dm), eventos_(std::move(eventos)), excecoes_(std::uncaught_exceptions()) {
  if (dm_.transacaoComEscritas()) {
    static std::uint64_t numero = 0;
    ponto_ = "ZOK_INICIO_EXECUCAO_" + QByteArray::number(++numero);
    dm_.savepoint(ponto_);
    transacao_ = dm_.transacoesIniciadas();
  }
}

InicioDaExecucao::~InicioDaExecucao() {
  const bool interrompida = std::uncaught_exceptions() > excecoes_;
  try {
    if (interrompida) {
      desfaz();
    } else if (!ponto_.isEmpty() && dm_.inTransaction() && dm_.transacoesIniciadas() == transacao_) {
      // The run ended by itself without a commit: what it wrote stays pending as before
      // it, and its savepoint no longer costs the engine an undo log of its own.
      dm_.releaseSavepoint(ponto_);
    }
  } catch (const std::exception &) {
    // A destructor cannot report. A failed undo has dropped the transaction without
    // committing it, and the run's own error leaves the scope; a savepoint that could
    // not be released goes with the transaction's end.
  }
}

void InicioDaExecucao::desfaz() {
  const QByteArray ponto = std::exchange(ponto_, {});
  if (!dm_.inTransaction()) return;
  fb::Attachment &att = dm_.attachment();
  if (!ponto.isEmpty() && dm_.transacoesIniciadas() == transacao_) {
    try {
      ChamadaAteOFim(att, eventos_, "ROLLBACK TO SAVEPOINT", [&] {
        dm_.rollbackToSavepoint(ponto);
        dm_.releaseSavepoint(ponto);
      });
      return;
    } catch (const std::exception &) {
      // Undoing to the savepoint failed: the whole transaction goes, what another screen
      // left pending in it too, rather than half of the run staying for a commit.
    }
  }
  ChamadaAteOFim(att, eventos_, "ROLLBACK", [this] { dm_.descartaTransacao(); });
}
