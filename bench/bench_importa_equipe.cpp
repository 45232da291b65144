// The health-team import of an archive whose entry holds N lines, step by step as the
// import screen runs it (extraction, line count, emptying, import), with the time and
// the peak memory of each step, beside a prepared insert loop of the same rows with a
// commit per row, as the import commits:
//
//   bench_importa_equipe [--linhas N] [--antigas A] [--vazias] [--escrita-assincrona]
//
// A old teams (default none) fill the table before the import, for its emptying. The
// emptying and the import run with the screen's stop test (the window's events let
// through, never a stop), and print the longest time without events.
//
// N lines (default 2,000,000) are a header and one team a line (113 bytes and CR LF:
// about 230 MB for the default), or with --vazias a header and empty lines. The archive
// is written as a stream. The database is the program's template brought up by the
// upgrade chain, on the embedded engine; its writes are forced, as the template's,
// unless --escrita-assincrona turns that off (gfix). Peak memory is the process's
// VmHWM, reset before each step: the import must not grow with the entry.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <zip.h>

#include "bench/intervalo_eventos.h"
#include "bench/memoria.h"
#include "bench/producao_sintetica.h"
#include "core/base/divisor_linhas.h"
#include "core/base/hora_de_eventos.h"
#include "core/db/data_module.h"
#include "core/db/fb.h"
#include "registers/importa_equipe.h"

namespace {

using bench::MemoriaMB;
using bench::ZeraPico;

double segundos(const QElapsedTimer &t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

// The values of team i, as the file holds them before the import trims and fills them.
equipe::Equipe Valores(qint64 i) {
  equipe::Equipe e;
  e.ibge = QByteArray::number(110000 + i % 5000);
  e.cnes = QByteArray::number(2000000 + i % 90000);
  e.seq = QByteArray::number(i);
  e.area = QByteArray::number(i % 9999);
  e.nome = "EQUIPE DE SAUDE DA FAMILIA " + QByteArray::number(i);
  e.tipo = QByteArray::number(1 + i % 40);
  e.inicio = "20140101";
  e.fim = i % 3 ? QByteArray() : QByteArray("20141231");
  e.ine = QByteArray::number(1000000000 + i);
  return e;
}

QByteArray Linha(qint64 i) {
  const equipe::Equipe e = Valores(i);
  auto col = [](const QByteArray &v, int n) { return v.leftJustified(n, ' ', true); };
  return col(e.ibge, 6) + col(e.cnes, 7) + col(e.seq, 8) + col(e.area, 4) + col(e.nome, 60) + col(e.tipo, 2) +
         col(e.inicio, 8) + col(e.fim, 8) + col(e.ine, 10);
}

// The entry's bytes, made line by line as libzip asks for them.
struct Gerador {
  qint64 linhas;
  bool vazias;
  qint64 feitas = 0;
  QByteArray pendente;
  qsizetype pos = 0;
  zip_error_t erro;

  zip_int64_t le(char *dados, zip_uint64_t n) {
    zip_uint64_t dados_ = 0;
    while (dados_ < n) {
      if (pos == pendente.size()) {
        if (feitas == linhas) break;
        pendente = feitas == 0 ? QByteArray("201402 EQUIPES") : vazias ? QByteArray() : Linha(feitas);
        pendente += "\r\n";
        pos = 0;
        ++feitas;
      }
      const zip_uint64_t k = std::min(n - dados_, static_cast<zip_uint64_t>(pendente.size() - pos));
      std::memcpy(dados + dados_, pendente.constData() + pos, static_cast<size_t>(k));
      pos += static_cast<qsizetype>(k);
      dados_ += k;
    }
    return static_cast<zip_int64_t>(dados_);
  }
};

zip_int64_t Fonte(void *estado, void *dados, zip_uint64_t n, zip_source_cmd_t cmd) {
  auto *g = static_cast<Gerador *>(estado);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      g->feitas = 0;
      g->pendente.clear();
      g->pos = 0;
      return 0;
    case ZIP_SOURCE_READ: return g->le(static_cast<char *>(dados), n);
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: zip_stat_init(static_cast<zip_stat_t *>(dados)); return sizeof(zip_stat_t);
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&g->erro, dados, n);
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    default: return -1;
  }
}

void GravaArquivo(const QString &caminho, Gerador &g) {
  zip_error_init(&g.erro);
  int erro = 0;
  zip_t *z = zip_open(QFile::encodeName(caminho).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
  if (!z) throw std::runtime_error("zip_open failed");
  zip_source_t *s = zip_source_function(z, Fonte, &g);
  if (!s || zip_file_add(z, equipe::kArquivoEquipes, s, 0) < 0 || zip_close(z) != 0) {
    if (s) zip_source_free(s);
    zip_discard(z);
    throw std::runtime_error("archive not written");
  }
  zip_error_fini(&g.erro);
}

struct Passo {
  double segundos, picoMB;
};

template <class F>
Passo Mede(F &&f) {
  bench::ZeraPico();
  QElapsedTimer t;
  t.start();
  f();
  return {segundos(t), bench::MemoriaMB("VmHWM")};
}

// The same rows through one prepared INSERT on the client interface, a commit per row.
double InsercaoBruta(TRUX_Data_Module &dm, qint64 equipes) {
  QElapsedTimer t;
  t.start();
  fb::Statement ins = fb::Statement::prepare(
      dm.attachment(), dm.transaction(),
      "INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_CNES, ESF_SEQ, ESF_AREA, ESF_NOME, ESF_TIPO, "
      "ESF_DT_VIGENCIA_INICIAL, ESF_DT_VIGENCIA_FINAL, ESF_INE) VALUES (:C, :I, :N, :S, :A, :M, :T, :D1, :D2, :E)");
  for (qint64 i = 1; i <= equipes; ++i) {
    const equipe::Equipe e = equipe::LeLinhaEquipe(Linha(i));
    ins.setParameter(0, fb::Value("201402"));
    int p = 1;
    for (const QByteArray *v : {&e.ibge, &e.cnes, &e.seq, &e.area, &e.nome, &e.tipo, &e.inicio, &e.fim, &e.ine})
      ins.setParameter(p++, fb::Value(*v));
    ins.execute(dm.transaction());
    dm.commit();
  }
  return segundos(t);
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  qint64 linhas = 2000000, antigas = 0;
  bool vazias = false, assincrona = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--linhas") && i + 1 < argc)
      linhas = std::max<qint64>(1, std::atoll(argv[++i]));
    else if (!std::strcmp(argv[i], "--antigas") && i + 1 < argc)
      antigas = std::clamp<qint64>(std::atoll(argv[++i]), 0, 1000000);
    else if (!std::strcmp(argv[i], "--vazias"))
      vazias = true;
    else if (!std::strcmp(argv[i], "--escrita-assincrona"))
      assincrona = true;
  }
  try {
    QTemporaryDir temp;
    TRUX_Data_Module dm;
    bench::CriaBancoDoModelo(temp.filePath("banco"), dm, !assincrona);
    std::printf("database writes: %s\n", assincrona ? "asynchronous (gfix -write async)" : "forced (as the template)");

    const QString zip = temp.filePath("EQUIPESESFBRASIL201402.zip");
    Gerador g{linhas, vazias, 0, {}, 0, {}};
    QElapsedTimer t;
    t.start();
    GravaArquivo(zip, g);
    std::printf("archive: %lld lines (%s), %.1f MB compressed, written in %.1f s\n", static_cast<long long>(linhas),
                vazias ? "header and empty lines" : "header and one team a line",
                static_cast<double>(QFileInfo(zip).size()) / 1048576.0, segundos(t));
    std::printf("memory before the import: %.1f MB resident\n\n", bench::MemoriaMB("VmRSS"));

    QString arquivo;
    qsizetype contadas = 0;
    const Passo extracao = Mede([&] { arquivo = equipe::ExtraiArquivoEquipes(zip); });
    std::printf("  extraction:  %8.2f s  peak %7.1f MB  (%.1f MB extracted)\n", extracao.segundos, extracao.picoMB,
                static_cast<double>(QFileInfo(arquivo).size()) / 1048576.0);
    const Passo contagem = Mede([&] { contadas = LeitorLinhas::Conta(arquivo); });
    std::printf("  line count:  %8.2f s  peak %7.1f MB  (%lld lines)\n", contagem.segundos, contagem.picoMB,
                static_cast<long long>(contadas));
    if (antigas > 0) {
      QElapsedTimer p;
      p.start();
      dm.exec(
          "INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_CNES, ESF_SEQ, ESF_AREA, ESF_NOME) "
          "WITH RECURSIVE N (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 999) "
          "SELECT '201401', '110000', LPAD(MOD(A.I * 1000 + B.I, 90000), 7, '0'), LPAD(A.I * 1000 + B.I, 8, '0'), "
          "'0001', 'EQUIPE ANTIGA' FROM N A CROSS JOIN N B WHERE A.I * 1000 + B.I < " +
          QByteArray::number(antigas));
      dm.commit();
      std::printf("  old teams:   %lld rows written in %.2f s\n", static_cast<long long>(antigas), segundos(p));
    }
    MaiorIntervaloSemEventos intervalo;
    const TestaParada eventos = [&intervalo] {
      QCoreApplication::processEvents();
      intervalo.passa();
      return false;
    };
    intervalo.inicia();
    const Passo esvaziamento = Mede([&] { equipe::EsvaziaEquipes(dm, eventos); });
    std::printf("  emptying:    %8.2f s  peak %7.1f MB  (%lld old teams; longest gap without events %lld ms)\n",
                esvaziamento.segundos, esvaziamento.picoMB, static_cast<long long>(antigas),
                static_cast<long long>(intervalo.maiorMs()));
    int andamento = 0;
    intervalo.inicia();
    const Passo importacao = Mede([&] {
      LeitorLinhas leitor(arquivo, equipe::kTamanhoLinhaEquipe);
      // As the screen: the events every 1000 lines or once their interval has passed.
      equipe::ImportaEquipes(dm, leitor, [&](int feitas) {
        andamento = feitas;
        if (feitas % 1000 == 0 || HoraDeVerEventos()) {
          QCoreApplication::processEvents();
          intervalo.passa(QStringLiteral("line %1").arg(feitas));
        }
      });
    });
    const qint64 intervaloImportacao = intervalo.maiorMs();
    dm.QryAux.setSql("SELECT COUNT(*) FROM S_EQESF");
    dm.QryAux.open();
    const qint64 equipes = dm.QryAux.field(0).asInteger();
    dm.QryAux.close();
    dm.commit();
    std::printf(
        "  import:      %8.2f s  peak %7.1f MB  (%lld rows, %.0f lines/s, gauge at %d; longest gap without events "
        "%lld ms, ended at %s)\n",
        importacao.segundos, importacao.picoMB, static_cast<long long>(equipes),
        static_cast<double>(contadas) / importacao.segundos, andamento, static_cast<long long>(intervaloImportacao),
        intervalo.onde().toUtf8().constData());
    std::printf("peak of the whole import: %.1f MB\n",
                std::max({extracao.picoMB, contagem.picoMB, esvaziamento.picoMB, importacao.picoMB}));

    if (equipes > 0) {
      dm.exec("DELETE FROM S_EQESF");
      dm.commit();
      const double bruta = InsercaoBruta(dm, equipes);
      std::printf("\nprepared insert, a commit per row: %8.2f s  %9.0f rows/s  (import at %.0f%%)\n", bruta,
                  static_cast<double>(equipes) / bruta, 100.0 * bruta / importacao.segundos);
    }
  } catch (const std::exception &e) {
    std::printf("error: %s\n", e.what());
    return 1;
  }
  return 0;
}
