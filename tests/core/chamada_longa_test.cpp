// A long engine call on a worker thread: the stop test is asked while it runs, a stop
// cancels the statement through the engine and raises Cancelado, and the connection
// stays usable afterwards. A connection's calls share one worker, which ends with it.

#include "core/db/chamada_longa.h"

#include <gtest/gtest.h>
#include <ibase.h>
#include <iberror.h>

#include <atomic>
#include <thread>
#include <vector>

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

// Set by the thread's end: a thread that touched `fimDaThread` inside a call has ended
// once the flag it was given is set.
struct MarcaFim {
  std::atomic<bool> *fim = nullptr;
  ~MarcaFim() {
    if (fim) *fim = true;
  }
};
thread_local MarcaFim fimDaThread;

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

TEST(ChamadaLonga, TheCallsOfAConnectionShareOneWorkerAlsoAfterAStop) {
  BancoTeste b;
  const TestaParada seguir = [] { return false; };
  std::vector<std::thread::id> threads;
  auto onde = [&] {
    threads.push_back(std::this_thread::get_id());
    return conta(b.dm, "SELECT COUNT(*) FROM RDB$DATABASE");
  };
  EXPECT_EQ(ChamadaLongaComValor(b.dm.attachment(), seguir, "primeira", onde), 1);
  EXPECT_EQ(ChamadaLongaComValor(b.dm.attachment(), seguir, "segunda", onde), 1);
  int perguntas = 0;
  EXPECT_THROW(ChamadaLonga(
                   b.dm.attachment(), [&] { return ++perguntas >= 2; }, "retida",
                   [&] {
                     threads.push_back(std::this_thread::get_id());
                     conta(b.dm, kSemFim);
                   }),
               Cancelado);
  // The cancel reached only the stopped call: the next one runs to its end.
  EXPECT_EQ(ChamadaLongaComValor(b.dm.attachment(), seguir, "depois", onde), 1);
  ASSERT_EQ(threads.size(), 4u);
  EXPECT_NE(threads[0], std::this_thread::get_id());
  for (const std::thread::id &t : threads) EXPECT_EQ(t, threads[0]);
}

TEST(ChamadaLonga, ACallMadeInsideAStopTestWaitsForTheRunningOneOnTheSameWorker) {
  BancoTeste b;
  std::atomic<bool> soltar = false;
  std::vector<QByteArray> ordem;
  std::thread::id primeira, aninhada;
  bool perguntada = false;
  const TestaParada parar = [&] {
    if (perguntada) return false;
    perguntada = true;
    soltar = true;
    soltar.notify_all();
    // The running call ends by itself; this one runs after it.
    EXPECT_EQ(ChamadaLongaComValor(
                  b.dm.attachment(), [] { return false; }, "aninhada",
                  [&] {
                    aninhada = std::this_thread::get_id();
                    ordem.push_back("aninhada");
                    return conta(b.dm, "SELECT COUNT(*) FROM RDB$DATABASE");
                  }),
              1);
    return false;
  };
  ChamadaLonga(b.dm.attachment(), parar, "primeira", [&] {
    primeira = std::this_thread::get_id();
    soltar.wait(false);
    conta(b.dm, "SELECT COUNT(*) FROM RDB$DATABASE");
    ordem.push_back("primeira");
  });
  EXPECT_EQ(ordem, (std::vector<QByteArray>{"primeira", "aninhada"}));
  EXPECT_EQ(aninhada, primeira);
}

TEST(ChamadaLonga, TheWorkerEndsWithTheConnection) {
  // The closing runs on the worker itself (with the window's events let through) or on
  // the calling thread.
  for (const bool comEventos : {true, false}) {
    SCOPED_TRACE(comEventos ? "com eventos" : "sem eventos");
    std::atomic<bool> terminou = false;  // outlives the connection and its worker
    BancoTeste b;
    ChamadaLonga(
        b.dm.attachment(), [] { return false; }, "marca", [&] { fimDaThread.fim = &terminou; });
    EXPECT_FALSE(terminou);
    ASSERT_TRUE(comEventos ? b.dm.DesconectaBanco([] { return false; }) : b.dm.DesconectaBanco());
    EXPECT_TRUE(terminou) << "the worker outlived its connection";
    // A new connection gets a worker of its own.
    ASSERT_TRUE(b.dm.ConectaBanco());
    EXPECT_EQ(ChamadaLongaComValor(
                  b.dm.attachment(), [] { return false; }, "outra",
                  [&] { return conta(b.dm, "SELECT COUNT(*) FROM RDB$DATABASE"); }),
              1);
  }
}
