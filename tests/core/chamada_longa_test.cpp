// A long engine call on a worker thread: the stop test is asked while it runs, a stop
// cancels the statement through the engine and raises Cancelado, and the connection
// stays usable afterwards.

#include "core/db/chamada_longa.h"

#include <gtest/gtest.h>

#include "core/base/mensagem.h"
#include "core/db/data_module.h"
#include "tests/support/fixtures.h"

namespace {

// A count of 10^9 rows the engine builds itself: minutes of work, unless cancelled.
const QByteArray kSemFim =
    "WITH RECURSIVE N (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 999) "
    "SELECT COUNT(*) FROM N A CROSS JOIN N B CROSS JOIN N C";

qint64 conta(TRUX_Data_Module &dm, const QByteArray &sql) {
  Query &q = dm.QryAux;
  q.close();
  q.setSql(sql);
  q.open();
  const qint64 n = q.field(0).asInteger();
  q.close();
  return n;
}

}  // namespace

TEST(ChamadaLonga, AStopCancelsTheRunningStatementAndTheConnectionGoesOn) {
  BancoTeste b;
  int perguntas = 0;
  const TestaParada parar = [&] { return ++perguntas >= 2; };
  EXPECT_THROW(ChamadaLonga(b.dm.attachment(), parar, "conta", [&] { conta(b.dm, kSemFim); }), Cancelado);
  EXPECT_GE(perguntas, 2);
  EXPECT_EQ(conta(b.dm, "SELECT COUNT(*) FROM RDB$DATABASE"), 1);
}

TEST(ChamadaLonga, ACallThatEndsGivesItsValueOrItsError) {
  BancoTeste b;
  const TestaParada parar = [] { return false; };
  EXPECT_EQ(ChamadaLongaComValor(b.dm.attachment(), parar, "conta",
                                 [&] { return conta(b.dm, "SELECT COUNT(*) FROM RDB$DATABASE"); }),
            1);
  EXPECT_THROW(ChamadaLonga(b.dm.attachment(), parar, "erro", [&] { b.dm.exec("SELECT * FROM NAO_EXISTE"); }),
               fb::Error);
}
