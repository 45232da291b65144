// Times the consistency run on the synthetic month (gera_producao_mes) against a plain
// fetch of the same joined rows written straight on the client interface (every column
// of every row read from the fetched message, nothing kept), three rounds side by side,
// and prints the best of each, their ratio and the process's peak memory (so far, and
// that of each round's run alone, with the resident size before it and the heap still in
// use after it). Beside them, the
// raw run of the screen run's own statement sequence without its walk (sequenciaBruta),
// and the records each round wrote:
//   bench_consistencia <folder made by gera_producao_mes> [--sem-excesso] [--despejo <file>]
//                      [--escrita-forcada on|off]
// The database is copied first, so every run starts from the same lines; its writes are
// forced, as the template's, unless --escrita-forcada off. The first round marks the
// lines; the later ones find them as it left them. A read of the same rows into the row
// set (what the run keeps) is timed once more after the rounds. With
// --sem-excesso the copy's procedure maxima are raised to 999 first, so that the
// quantity-per-patient marking finds no patient over them (it runs one UPDATE over the
// whole production table per patient and procedure it marks). With --despejo every
// column of every line of S_PRD is written to <file> after the first run and to
// <file>.2 after the second, in key order, so that two builds can be compared line by
// line with diff.

#include <malloc.h>
#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "bench/fb_bruto.h"
#include "bench/intervalo_eventos.h"
#include "bench/memoria.h"
#include "bench/producao_sintetica.h"
#include "core/base/hora_de_eventos.h"
#include "core/db/data_module.h"
#include "core/base/sanitizer_options.h"
#include "exchange/consiste.h"

namespace {

double picoMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// What the heap holds in use (allocated and not freed), in MB: what a run leaves behind.
double emUsoMb() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / 1048576.0;
}

// What the screen does between lines: lets pending events through every
// kIntervaloEventosMs.
class AndamentoComEventos : public AndamentoConsistencia {
 public:
  void defineMaximo(int) override {}
  void definePosicao(int) override {}
  bool processaEventos() override {
    if (HoraDeVerEventos()) {
      QCoreApplication::processEvents();
      intervalo.passa();
    }
    return false;
  }
  MaiorIntervaloSemEventos intervalo;
};

// The same SQL as the run's dataset, both origins, each read whole into a row set and
// dropped.
double leituraRowSet(TRUX_Data_Module &dm, int *linhas, std::size_t *bytes) {
  QElapsedTimer t;
  t.start();
  *linhas = 0;
  *bytes = 0;
  for (const char *origem : {"ZKI", "ZOK"}) {
    Query &q = dm.RUX_IBQuery_Consiste;
    q.close();
    q.setSql(Consistencia::SqlConsistencia());
    q.setParam("ORIGEM", origem);
    q.open();
    RowSet r = q.fetchAll();
    *linhas += r.rowCount();
    *bytes = std::max(*bytes, r.memoryBytes());
  }
  dm.commit();
  return static_cast<double>(t.elapsed()) / 1000.0;
}

// The same SQL, both origins, by a plain fetch loop on the client interface.
double buscaBruta(TRUX_Data_Module &dm, std::int64_t *linhas) {
  QElapsedTimer t;
  t.start();
  *linhas = 0;
  for (const char *origem : {"ZKI", "ZOK"})
    *linhas += bruto::BuscaSimples(dm.attachment().get(), dm.transaction().get(), Consistencia::SqlConsistencia(),
                                   {{"ORIGEM", origem}})
                   .linhas;
  dm.commit();
  return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// The screen run's own statement sequence (the deletion, the normalisations, the count,
// the shared-instrument lists, the correction, the marking's reads, both datasets) by
// the plain loops on the client interface, without the walk, its look-ups and its
// writes; run after the round's consistency, on the lines as it left them.
double sequenciaBruta(TRUX_Data_Module &dm) {
  QElapsedTimer t;
  t.start();
  for (const Consistencia::Comando &c : Consistencia::ComandosDaTela(bench::kCompetenciaAtual)) {
    if (c.linhas)
      bruto::BuscaSimples(dm.attachment().get(), dm.transaction().get(), c.sql, c.parametros);
    else
      bruto::Executa(dm.attachment().get(), dm.transaction().get(), c.sql, c.parametros);
  }
  dm.commit();
  return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// The records this attachment has updated so far (the monitoring tables).
std::int64_t registrosAlterados(TRUX_Data_Module &dm) {
  dm.commit();
  Query &q = dm.QryAux;
  q.close();
  q.setSql(
      "SELECT R.MON$RECORD_UPDATES + R.MON$RECORD_DELETES FROM MON$ATTACHMENTS A JOIN MON$RECORD_STATS R"
      " ON R.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
  q.open();
  const std::int64_t n = q.eof() ? 0 : q.field(0).asIntegerOr(0);
  q.close();
  dm.commit();
  return n;
}

double consistencia(TRUX_Data_Module &dm) {
  QElapsedTimer t;
  t.start();
  Consistencia c(dm, bench::kCompetenciaAtual, bench::kVersaoKit);
  AndamentoComEventos a;
  a.intervalo.inicia();
  if (c.ExecutaTela(a) != Consistencia::Resultado::Concluida) throw std::runtime_error("a consistência falhou");
  std::printf("  maior intervalo sem eventos na consistência: %lld ms\n",
              static_cast<long long>(a.intervalo.maiorMs()));
  return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// Every column of every production line, one line of text per row, in key order.
void despeja(TRUX_Data_Module &dm, const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("despejo não pôde ser criado");
  Query &q = dm.QryAux;
  q.close();
  q.setSql("SELECT * FROM S_PRD ORDER BY PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_CNSMED, PRD_CBO, PRD_SEQ");
  q.open();
  const int colunas = static_cast<int>(q.columns().size());
  for (; !q.eof(); q.next()) {
    QByteArray linha;
    for (int i = 0; i < colunas; ++i) {
      const fb::Value v = q.field(i);
      linha += (i == 0 ? "" : "|") + (v.isNull() ? QByteArray("<null>") : v.asText());
    }
    f.write(linha + '\n');
  }
  q.close();
  dm.commit();
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s <pasta gerada por gera_producao_mes>\n", argv[0]);
    return 2;
  }
  try {
    const bool forcada = bruto::LeEscritaForcada(argc, argv);
    bool semExcesso = false;
    QString despejo;
    for (int i = 2; i < argc; ++i) {
      if (QByteArray(argv[i]) == "--sem-excesso")
        semExcesso = true;
      else if (QByteArray(argv[i]) == "--despejo" && i + 1 < argc)
        despejo = QString::fromLocal8Bit(argv[++i]);
      else
        throw std::runtime_error("argumento desconhecido: " + std::string(argv[i]));
    }
    QTemporaryDir trabalho;
    TRUX_Data_Module dm;
    bench::ConectaCopia(QString::fromLocal8Bit(argv[1]), trabalho.path(), dm, forcada);
    std::printf("escrita forçada: %s\n", forcada ? "sim (como o modelo)" : "não");
    if (semExcesso) {
      dm.exec("UPDATE S_PA SET PA_QTDMAX = 999");
      dm.commit();
      std::printf("máximos de quantidade do kit elevados a 999\n");
    }

    std::printf("tamanho: %lld linhas de produção\n", bench::LinhasDeProducao(dm));

    double melhorBusca = 1e9, melhorRodada = 1e9, melhorSequencia = 1e9;
    for (int rodada = 1; rodada <= 3; ++rodada) {
      std::int64_t linhas = 0;
      const double busca = buscaBruta(dm, &linhas);
      const std::int64_t antes = registrosAlterados(dm);
      const double residente = bench::MemoriaMB("VmRSS");
      bench::ZeraPico();
      const double run = consistencia(dm);
      const double picoRodada = bench::MemoriaMB("VmHWM");
      const double emUso = emUsoMb();
      const std::int64_t alterados = registrosAlterados(dm) - antes;
      const double sequencia = sequenciaBruta(dm);
      melhorBusca = std::min(melhorBusca, busca);
      melhorRodada = std::min(melhorRodada, run);
      melhorSequencia = std::min(melhorSequencia, sequencia);
      std::printf(
          "rodada %d (%lld registros gravados): busca bruta %.2f s (%lld linhas juntadas), sequência bruta %.2f s, "
          "consistência %.2f s (%.2f x a busca, %.2f x a sequência), pico %.0f MB; a rodada: residente antes %.0f MB, "
          "pico %.0f MB; em uso depois %.1f MB\n",
          rodada, static_cast<long long>(alterados), busca, static_cast<long long>(linhas), sequencia, run, run / busca,
          run / sequencia, picoMb(), residente, picoRodada, emUso);
      if (rodada == 1 && !despejo.isEmpty()) despeja(dm, despejo);
      if (rodada == 2 && !despejo.isEmpty()) despeja(dm, despejo + ".2");
    }
    std::printf(
        "melhores de três: busca bruta %.2f s, sequência bruta %.2f s, consistência %.2f s = %.2f x a busca, "
        "%.2f x a sequência\n",
        melhorBusca, melhorSequencia, melhorRodada, melhorRodada / melhorBusca, melhorRodada / melhorSequencia);
    std::printf("pico de memória do processo (consistência): %.0f MB\n", picoMb());
    int linhas = 0;
    std::size_t bytes = 0;
    const double rowset = leituraRowSet(dm, &linhas, &bytes);
    std::printf("leitura das mesmas linhas no RowSet: %.2f s (%.2f x a busca bruta), maior conjunto %.1f MB\n", rowset,
                rowset / melhorBusca, static_cast<double>(bytes) / 1048576.0);
    dm.DesconectaBanco();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "falhou: %s\n", e.what());
    return 1;
  }
  return 0;
}
