// A long engine call on a worker thread: the stop test is asked while it runs, a stop
// cancels the statement through the engine and raises Cancelado, and the connection
// stays usable afterwards.

#include "core/db/chamada_longa.h"

#include <gtest/gtest.h>
#include <ibase.h>
#include <iberror.h>

#include "core/base/mensagem.h"
#include "core/db/data_module.h"
#include "tests/support/comando_retido.h"
#include "tests/support/fixtures.h"

namespace {

// A statement that only the engine's cancel ends before kRetencaoMaximaS seconds have
// passed: then it gives 0, and a cancel never sent fails the test in that time.
const QByteArray kSemFim =
    "EXECUTE BLOCK RETURNS (N INTEGER) AS DECLARE INICIO TIMESTAMP; BEGIN INICIO = CAST('NOW' AS TIMESTAMP); "
    "WHILE (DATEDIFF(SECOND FROM INICIO TO CAST('NOW' AS TIMESTAMP)) < " +
    QByteArray::number(kRetencaoMaximaS) + ") DO INICIO = INICIO; N = 0; SUSPEND; END";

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
  bool canceladaPeloBanco = false;
  EXPECT_THROW(ChamadaLonga(b.dm.attachment(), parar, "conta",
                            [&] {
                              try {
                                conta(b.dm, kSemFim);
                              } catch (const fb::Error &e) {
                                canceladaPeloBanco = e.hasCode(isc_cancelled);
                                throw;
                              }
                            }),
               Cancelado);
  EXPECT_TRUE(canceladaPeloBanco) << "the statement was not cancelled by the engine";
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
