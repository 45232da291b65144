// A long run's start: a stop or an error that leaves the run undoes what the run wrote
// and did not commit, whatever the shared transaction held before it, so that the
// closing commit keeps nothing half done; what another screen left pending stays.

#include "core/db/inicio_execucao.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/base/mensagem.h"
#include "core/db/chamada_longa.h"
#include "core/db/data_module.h"
#include "tests/support/fixtures.h"

namespace {

class InicioDaExecucaoTest : public ::testing::Test {
 protected:
  BancoTeste b;
  void SetUp() override { b.executaFora("CREATE TABLE T_EXEC (N INTEGER, ORIGEM VARCHAR(10))"); }
  void grava(int n, const char *origem) {
    b.dm.exec("INSERT INTO T_EXEC (N, ORIGEM) VALUES (:N, :O)", {{"N", n}, {"O", origem}});
  }
  // What the closing commit keeps: committed, then read as another workstation would.
  QStringList aoFechar() {
    b.dm.commit();
    return b.consultaFora("SELECT ORIGEM || N FROM T_EXEC ORDER BY ORIGEM, N");
  }
};

TEST_F(InicioDaExecucaoTest, AStopOrAnErrorUndoesTheRunsUncommittedWorkAndKeepsTheOthers) {
  enum class Fim { Parada, Erro };
  struct Caso {
    const char *nome;
    bool pendenteAntes;  // another screen's write waits for the next commit
    bool roda;           // the pending work is only a read
    bool comitaNoMeio;   // the run commits a first part, as a run's group commits do
    Fim fim;
    QStringList fica;
  };
  const Caso casos[] = {
      {"stop, nothing pending before", false, false, false, Fim::Parada, {}},
      {"stop, a read pending before", false, true, false, Fim::Parada, {}},
      {"stop, a write pending before", true, false, false, Fim::Parada, {"outra1"}},
      {"error, a write pending before", true, false, false, Fim::Erro, {"outra1"}},
      {"stop after the run's commit", true, false, true, Fim::Parada, {"outra1", "run1"}},
      {"error after the run's commit", false, false, true, Fim::Erro, {"run1"}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    b.dm.exec("DELETE FROM T_EXEC");
    b.dm.commit();
    if (c.pendenteAntes) grava(1, "outra");
    if (c.roda) b.consulta("SELECT COUNT(*) FROM T_EXEC");
    int perguntas = 0;
    try {
      const InicioDaExecucao inicio(b.dm, [&perguntas] {
        ++perguntas;
        return true;  // asked as a stop test while the undo runs, and never obeyed
      });
      grava(1, "run");
      if (c.comitaNoMeio) {
        b.dm.commit();
        grava(2, "run");
      }
      grava(3, "run");
      if (c.fim == Fim::Parada) throw Cancelado();
      throw std::runtime_error("falha");
    } catch (const std::exception &) {
      // The run's write is already undone when its error arrives here.
      EXPECT_EQ(b.consulta("SELECT COUNT(*) FROM T_EXEC WHERE ORIGEM = 'run' AND N = 3").asInteger(), 0);
    }
    EXPECT_EQ(aoFechar(), c.fica);
  }
}

TEST_F(InicioDaExecucaoTest, ARunThatEndsByItselfLeavesItsDeferredWritePendingAndANestedRunUndoesOnlyItsOwn) {
  grava(1, "outra");
  {
    const InicioDaExecucao externa(b.dm);
    grava(1, "run");
    try {
      const InicioDaExecucao interna(b.dm);
      grava(2, "interna");
      throw Cancelado();
    } catch (const Cancelado &) {
      EXPECT_EQ(b.consulta("SELECT COUNT(*) FROM T_EXEC").asInteger(), 2);
    }
    grava(2, "run");  // written after a savepoint was rolled back to, and kept
  }
  EXPECT_EQ(aoFechar(), (QStringList{"outra1", "run1", "run2"}));
}

}  // namespace
