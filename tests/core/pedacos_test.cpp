// A table-wide statement in pieces: it does what the one statement does, whatever the
// number of pieces; a stop comes after the piece it arrived in and an error raises its
// own, and the run's undo then takes back every piece, leaving what another screen had
// pending.

#include "core/db/pedacos.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/base/mensagem.h"
#include "core/db/chamada_longa.h"
#include "core/db/data_module.h"
#include "core/db/inicio_execucao.h"
#include "tests/support/fixtures.h"

namespace {

// Rows for two pieces and a half.
constexpr int kLinhas = kLinhasPorPedaco * 5 / 2;

class PedacosTest : public ::testing::Test {
 protected:
  BancoTeste b;
  void SetUp() override {
    b.executaFora("CREATE TABLE T_PEDACOS (N INTEGER, GRUPO CHAR(1))");
    b.executaFora("CREATE TABLE T_DESTINO (N INTEGER, GRUPO CHAR(1))");
    preenche();
  }
  // The rows in the order of N, half of them in each group.
  void preenche() {
    b.executaFora("DELETE FROM T_PEDACOS");
    b.executaFora("DELETE FROM T_DESTINO");
    b.insereLinhasFora("T_PEDACOS", "N, GRUPO", "I, IIF(MOD(I, 2) = 0, 'A', 'B')", kLinhas);
  }
  QStringList conta(const QByteArray &tabela) {
    return b.consultaFora("SELECT GRUPO, COUNT(*) FROM " + tabela + " GROUP BY GRUPO ORDER BY GRUPO");
  }
};

TEST_F(PedacosTest, DoesWhatTheOneStatementDoes) {
  const std::vector<ParametroDosPedacos> grupo{{"G", "TYPE OF COLUMN T_PEDACOS.GRUPO", QByteArray("A")}};
  struct Caso {
    const char *nome;
    std::function<std::uint64_t()> executa;
    std::uint64_t linhas;
    QStringList origem, destino;
  };
  const QByteArray metade = QByteArray::number(kLinhas / 2);
  const TestaParada nuncaPara = [] { return false; };
  const Caso casos[] = {
      {"every row", [&] { return ExcluiEmPedacos(b.dm, nuncaPara, "exclui", "T_PEDACOS"); }, kLinhas, {}, {}},
      {"the rows of a condition with a parameter, never stopped",
       [&] { return ExcluiEmPedacos(b.dm, {}, "exclui", "T_PEDACOS", "GRUPO = :g", grupo); },
       kLinhas / 2,
       {"B|" + metade},
       {}},
      {"no row",
       [&] { return ExcluiEmPedacos(b.dm, nuncaPara, "exclui", "T_PEDACOS", "N < 0"); },
       0,
       {"A|" + metade, "B|" + metade},
       {}},
      {"a copy and a deletion of each row, the row read through the cursor",
       [&] {
         return PercorreEmPedacos(b.dm, nuncaPara, "move", "SELECT N, GRUPO FROM T_PEDACOS WHERE GRUPO = :G",
                                  "INSERT INTO T_DESTINO (N, GRUPO) VALUES (LINHA.N, :G); "
                                  "DELETE FROM T_PEDACOS WHERE CURRENT OF LINHA;",
                                  grupo);
       },
       kLinhas / 2,
       {"B|" + metade},
       {"A|" + metade}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    preenche();
    EXPECT_EQ(c.executa(), c.linhas);
    b.dm.commit();
    EXPECT_EQ(conta("T_PEDACOS"), c.origem);
    EXPECT_EQ(conta("T_DESTINO"), c.destino);
  }
}

TEST_F(PedacosTest, AStopAfterItsPieceOrAnErrorLeavesEveryPieceToTheRunsUndo) {
  // An error at a row of the second piece: the rows deleted are counted outside any
  // transaction.
  b.executaFora("CREATE SEQUENCE T_EXCLUIDAS");
  b.executaFora("CREATE EXCEPTION T_FALHA 'falha na linha do segundo pedaco'");
  b.executaFora(
      "CREATE TRIGGER T_PEDACOS_FALHA FOR T_PEDACOS BEFORE DELETE AS BEGIN IF (NEXT VALUE FOR T_EXCLUIDAS = " +
      QByteArray::number(kLinhasPorPedaco + 10) + ") THEN EXCEPTION T_FALHA; END");
  const QStringList antes = conta("T_PEDACOS");
  struct Caso {
    const char *nome;
    bool pendenteAntes;  // another screen's write waits for the next commit
    bool erro;
  };
  const Caso casos[] = {
      {"stop, nothing pending before", false, false},
      {"stop, a write pending before", true, false},
      {"error, nothing pending before", false, true},
      {"error, a write pending before", true, true},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    b.executaFora("ALTER SEQUENCE T_EXCLUIDAS RESTART WITH 0");
    if (c.pendenteAntes) b.dm.exec("INSERT INTO T_DESTINO (N, GRUPO) VALUES (1, 'X')");
    int pedacos = 0;
    ObservadorDeChamadasLongas().inicio = [&](const QByteArray &) { ++pedacos; };
    int perguntas = 0;
    try {
      const InicioDaExecucao inicio(b.dm);
      // The stop asked for from the first question on, which comes within the first piece
      // or right after it.
      const TestaParada parar = [&] {
        ++perguntas;
        return !c.erro;
      };
      ExcluiEmPedacos(b.dm, parar, "exclui", "T_PEDACOS");
      ADD_FAILURE() << "neither stopped nor failed";
    } catch (const Cancelado &) {
      EXPECT_FALSE(c.erro);
      EXPECT_EQ(pedacos, 1) << "the stop did not come after the first piece";
    } catch (const fb::Error &e) {
      EXPECT_TRUE(c.erro) << e.text().toStdString();
      EXPECT_TRUE(e.text().contains("falha na linha do segundo pedaco")) << e.text().toStdString();
      EXPECT_EQ(pedacos, 2);
    }
    ObservadorDeChamadasLongas() = {};
    EXPECT_GT(perguntas, 0);
    // Read after the commit that the closing makes: every row back, another screen's
    // write kept.
    b.dm.commit();
    EXPECT_EQ(conta("T_PEDACOS"), antes);
    EXPECT_EQ(conta("T_DESTINO"), c.pendenteAntes ? QStringList{"X|1"} : QStringList{});
    b.executaFora("DELETE FROM T_DESTINO");
  }
}

}  // namespace
