// Times the individualized production report of the synthetic month (gera_producao_mes)
// to a text file and to a PDF file against a plain fetch of the same rows on the client
// interface, and prints
// the peak memory of the process after each:
//   bench_relatorio <folder made by gera_producao_mes>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "bench/fb_bruto.h"
#include "bench/producao_sintetica.h"
#include "core/base/sanitizer_options.h"
#include "core/db/data_module.h"
#include "core/db/query.h"
#include "exchange/relatorio/relatorio.h"
#include "exchange/relatorio/relatorio_producao.h"

namespace {

// Divides nsecsElapsed by 1e9, so the seconds keep sub-millisecond resolution, finer than the
// millisecond count elapsed() gives.
double segundos(const QElapsedTimer &t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

// The peak resident set of the whole process so far, not of the last report alone. ru_maxrss only
// grows, so the PDF figure also covers whatever peak the TXT report reached. It is counted in
// kilobytes, as Linux reports it, hence the division by 1024.
double picoMB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The report's query by the plain fetch loop on the client interface.
double buscaSimples(TRUX_Data_Module &dm, const relprod::OpcoesRelatorio &o, int *linhas) {
  // Runs the same SQL and origin value the report uses, but directly on dm's attachment and
  // transaction, so the time covers only the fetch and no formatting. The name "Paremetro0" must
  // match the :name in the query text, because bruto fills parameters by name and sends an empty
  // text for any name it does not find.
  const bruto::Busca b = bruto::BuscaSimples(dm.attachment().get(), dm.transaction().get(), relprod::SqlLinhas(o),
                                             {{"Paremetro0", relprod::Origem(o.variante)}});
  dm.commit();
  *linhas = static_cast<int>(b.linhas);
  return b.segundos;
}

// Times one whole report in one output format: setup, the query, the pages and the file written to
// `caminho`. `folhas` receives the page count the report reached.
double medeRelatorio(TRUX_Data_Module &dm, const relprod::OpcoesRelatorio &o, bool pdf, const QString &caminho,
                     int *folhas) {
  QElapsedTimer t;
  t.start();
  Relatorio r;
  relprod::ConfiguraRelatorio(r, o);
  (pdf ? r.SaidaPDF : r.SaidaTXT) = true;
  r.NomeArquivo = caminho;
  r.Versao = "02.90";
  r.Competencia = "DEZ/2015";
  relprod::GeraRelatorio(dm, o, r);
  *folhas = r.NumeroFolha;
  return segundos(t);
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  // Line buffering makes each round's line appear as soon as it is printed, even when stdout is a
  // pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s <pasta gerada por gera_producao_mes>\n", argv[0]);
    return 2;
  }
  try {
    QTemporaryDir trabalho;
    // dm is declared after `trabalho`, so it is destroyed first and the connection closes before
    // the temporary folder is removed.
    TRUX_Data_Module dm;
    bench::ConectaCopia(QString::fromLocal8Bit(argv[1]), trabalho.path(), dm);
    std::printf("tamanho: %lld linhas de produção no mês\n", bench::LinhasDeProducao(dm));
    relprod::OpcoesRelatorio o;
    o.variante = relprod::Variante::Individualizado;
    o.previa = true;
    // Keeps the lowest time of the three rounds for the fetch, TXT and PDF. The start value of 1e9
    // seconds lies above any real time.
    double melhor[3] = {1e9, 1e9, 1e9};
    for (int rodada = 1; rodada <= 3; ++rodada) {
      int linhas = 0, folhasTxt = 0, folhasPdf = 0;
      // Each round's ratios divide by that same round's fetch, so a TXT ratio of 3.00 means three
      // times this round's plain fetch.
      const double busca = buscaSimples(dm, o, &linhas);
      const QString txt = QDir(trabalho.path()).filePath("ZOKI_REL.TXT");
      const QString pdf = QDir(trabalho.path()).filePath("ZOKI_REL.PDF");
      const double tTxt = medeRelatorio(dm, o, false, txt, &folhasTxt);
      const double memTxt = picoMB();
      const double tPdf = medeRelatorio(dm, o, true, pdf, &folhasPdf);
      const double memPdf = picoMB();
      melhor[0] = std::min(melhor[0], busca);
      melhor[1] = std::min(melhor[1], tTxt);
      melhor[2] = std::min(melhor[2], tPdf);
      std::printf(
          "rodada %d: %d linhas, busca %.2f s; TXT %.2f s (%.2f x), %d folhas, %.1f MB, pico %.0f MB; "
          "PDF %.2f s (%.2f x), %d folhas, %.1f MB, pico %.0f MB\n",
          rodada, linhas, busca, tTxt, tTxt / busca, folhasTxt, static_cast<double>(QFileInfo(txt).size()) / 1048576.0,
          memTxt, tPdf, tPdf / busca, folhasPdf, static_cast<double>(QFileInfo(pdf).size()) / 1048576.0, memPdf);
    }
    // The best ratios pair the best times, which may come from different rounds.
    std::printf("melhores: busca %.2f s, TXT %.2f s (%.2f x), PDF %.2f s (%.2f x)\n", melhor[0], melhor[1],
                melhor[1] / melhor[0], melhor[2], melhor[2] / melhor[0]);
    dm.rollback();
    dm.DesconectaBanco();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "falhou: %s\n", e.what());
    return 1;
  }
  return 0;
}
