// Times the kit import on a full-size synthetic kit and prints its rate beside the raw
// rate of a prepared insert loop (one row per statement, written straight on the client
// interface, with the import's own index handling: the indexes it drops are dropped,
// the rows loaded, the indexes built again) of the same rows into the same tables, in
// the same run: on the embedded engine (--rodadas rounds, 3 by default, and the best of
// each side) and, when the test server's password is in ZOK_TEST_FB_SERVER_PASSWORD,
// through the local server.
//
//   bench_importa_kit [--kit FOLDER] [--escala X] [--so-embarcado | --so-servidor]
//                     [--escrita-forcada on|off] [--cache-paginas N]
//                     [--so-importacao] [--sobre-kit] [--rodadas N]
//
// The databases are made from the program's template, whose writes are forced (every
// page write waits for the disk), and both runs connect as the program does, with the
// page cache it asks for. Each step and each run print the pages the database wrote:
// with forced writes, each of them is one wait for the disk. --escrita-forcada off turns
// forced writes off on the bench's own copies (gfix) to show the cost of the work and
// the round trips alone; --cache-paginas N keeps a cache of N pages
// in the header of both copies (gfix -buffers), as a site's administrator would for its server, whose cache the program
// does not choose; --so-importacao skips the raw loop; --sobre-kit imports the kit once before the timed
// import, which then empties full tables as on a site's database. Each import prints its longest gap without
// events (the points where the window's events go through). Goals: embedded import >= 90% of the raw loop; through the
// server >= 4 times the raw loop (which there costs one round trip per row).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "bench/fb_bruto.h"
#include "bench/intervalo_eventos.h"
#include "bench/kit_sintetico.h"
#include "core/db/atualiza_banco.h"
#include "core/db/data_module.h"
#include "core/kit/importa_kit.h"
#include "core/base/pasta_programa.h"

namespace {

const char *const kTabelas[] = {"S_PA",  "S_CDN",  "S_PACID", "S_PACBO",  "CADMUN",
                                "S_CID", "S_PAPA", "S_PASRV", "S_PAREGR", "S_CEP"};

// The database's page cache and the pages it has written so far (every write of a page
// to the file: with forced writes, each one waits for the disk). Read in a transaction
// of its own, since the monitoring tables keep one snapshot per transaction.
struct EstadoCache {
  qint64 paginasCache = 0;
  qint64 escritas = 0;
};
EstadoCache estadoCache(TRUX_Data_Module &dm) {
  fb::Transaction t = fb::Transaction::start(dm.attachment(), {true, true, false, false});
  fb::Statement st = fb::Statement::prepare(dm.attachment(), t,
                                            "SELECT D.MON$PAGE_BUFFERS, I.MON$PAGE_WRITES FROM MON$DATABASE D "
                                            "JOIN MON$IO_STATS I ON I.MON$STAT_ID = D.MON$STAT_ID");
  fb::ResultSet rs = st.open(t);
  EstadoCache e;
  if (rs.fetch()) e = {rs.value(0).asIntegerOr(0), rs.value(1).asIntegerOr(0)};
  rs.close();
  t.commit();
  return e;
}

struct Tempos : AcompanhaImportacao {
  explicit Tempos(TRUX_Data_Module &d) : dm(d) {}
  TRUX_Data_Module &dm;
  QElapsedTimer relogio;
  QString atual;
  qint64 escritas = 0;
  void iniciaTabela(const QString &t) override {
    QElapsedTimer medidas;  // the bench's own reads of the monitoring tables
    medidas.start();
    fecha();
    atual = t;
    escritas = estadoCache(dm).escritas;
    intervalo.desconta(medidas.elapsed());
    relogio.start();
  }
  // The import's passes of the window's events.
  MaiorIntervaloSemEventos intervalo;
  void processaMensagens() override { intervalo.passa(atual); }
  void intervaloDeEventos() override { intervalo.passa(atual); }
  void fecha() {
    if (!atual.isEmpty())
      std::printf("    %-48s %7.2f s %8lld page writes\n", atual.toUtf8().constData(),
                  static_cast<double>(relogio.elapsed()) / 1000.0,
                  static_cast<long long>(estadoCache(dm).escritas - escritas));
    atual.clear();
  }
};

struct Tabela {
  QByteArray insert;  // INSERT of every column, one row
  std::vector<std::vector<fb::Value>> linhas;
};

// Every row the import left in a table, with an INSERT of all its columns.
Tabela leTabela(TRUX_Data_Module &dm, const char *tabela) {
  Tabela t;
  fb::Statement st = fb::Statement::prepare(dm.attachment(), dm.transaction(), QByteArray("SELECT * FROM ") + tabela);
  QByteArray colunas;
  QByteArray marcadores;
  for (size_t c = 0; c < st.columns().size(); ++c) {
    colunas += (c ? ", " : "") + st.columns()[c].field;
    marcadores += (c ? ", :C" : ":C") + QByteArray::number(c);
  }
  t.insert = QByteArray("INSERT INTO ") + tabela + " (" + colunas + ") VALUES (" + marcadores + ")";
  fb::ResultSet rs = st.open(dm.transaction());
  while (rs.fetch()) {
    std::vector<fb::Value> r;
    r.reserve(static_cast<size_t>(rs.columnCount()));
    for (int c = 0; c < rs.columnCount(); ++c) r.push_back(rs.value(c));
    t.linhas.push_back(std::move(r));
  }
  rs.close();
  return t;
}

// The raw loop, on the client interface: the table's index dropped as the import drops
// it, the rows inserted by one prepared INSERT executed once per row with its own input
// message (built beforehand, outside the time), the index built again, committed.
// Returns its seconds.
double insercaoBruta(TRUX_Data_Module &dm, const char *tabela, const Tabela &t) {
  dm.LiberaComandos();
  const IndiceDaCarga *ind = IndiceDaCargaDe(tabela);
  QElapsedTimer relogio;
  relogio.start();
  if (ind) bruto::Executa(dm.attachment().get(), dm.transaction().get(), QByteArray("DROP INDEX ") + ind->indice);
  double segundos = static_cast<double>(relogio.nsecsElapsed()) / 1e9;
  {
    bruto::Insercao ins(dm.attachment().get(), dm.transaction().get(), t.insert);
    for (const auto &r : t.linhas) ins.adiciona(r);
    relogio.restart();
    ins.executa(dm.transaction().get());
  }
  if (ind) bruto::Executa(dm.attachment().get(), dm.transaction().get(), ind->cria);
  dm.commit();
  return segundos + static_cast<double>(relogio.nsecsElapsed()) / 1e9;
}

// A connected data module over a fresh database at the current schema.
bool preparaBanco(TRUX_Data_Module &dm, const QString &banco) {
  dm.ApontaBanco(banco);
  if (!dm.ConectaBanco()) {
    std::printf("cannot connect: %s\n", dm.ultimoErro().toUtf8().constData());
    return false;
  }
  dm.CriaBanco();
  MarcadorEmMemoria marcador("0103");
  if (!AtualizaVersaoBanco(dm, marcador)) return false;
  dm.exec("UPDATE S_CTR SET CTR_MVM = :C", {{"C", kCompetenciaKitSintetico}});
  dm.commit();
  return true;
}

// --so-importacao: the import alone, without the raw loop (to look at its steps).
bool soImportacao = false;
// --sobre-kit: the timed import runs over a database that holds the kit already.
bool sobreKit = false;

struct Resultado {
  double importacao = 0;  // rows per second
  double bruta = 0;
};

// Imports the kit into the database of `pastaImporta` and inserts the same rows by the
// raw loop into the database of `pastaBruta` (both fresh, same route).
Resultado mede(const char *rotulo, const QString &rota, const QString &pastaImporta, const QString &pastaBruta,
               const QString &kit) {
  std::printf("\n== %s ==\n", rotulo);
  std::vector<Tabela> tabelas;
  Resultado r;
  {
    TRUX_Data_Module dm;
    if (!preparaBanco(dm, rota + pastaImporta)) return {};
    Tempos tempos(dm);
    ImportaKit imp(dm, tempos);
    imp.defineCompetencia(ImportaKit::LeCompetenciaTrabalho(dm));
    if (!imp.VerificaPreCondicoes(kit)) return {};
    const EstadoCache antes = estadoCache(dm);
    std::printf("  page cache: %lld pages\n", static_cast<long long>(antes.paginasCache));
    if (sobreKit) {
      // The database holds a kit already: every step empties a full table first.
      imp.ExecutaImportacao(kit);
      tempos.fecha();
      std::printf("  (first import, into the empty tables)\n");
    }
    QElapsedTimer t;
    t.start();
    tempos.intervalo.inicia();
    imp.ExecutaImportacao(kit);
    const double segundos = static_cast<double>(t.nsecsElapsed()) / 1e9;
    tempos.fecha();
    const qint64 maior = tempos.intervalo.maiorMs();
    std::printf("  longest gap without events: %lld ms (ending in: %s)\n", static_cast<long long>(maior),
                tempos.intervalo.onde().toUtf8().constData());
    const qint64 escritas = estadoCache(dm).escritas - antes.escritas;
    qint64 linhas = 0;
    for (const char *tb : kTabelas) {
      tabelas.push_back(leTabela(dm, tb));
      linhas += static_cast<qint64>(tabelas.back().linhas.size());
    }
    dm.commit();
    r.importacao = static_cast<double>(linhas) / segundos;
    std::printf("  kit import:         %9lld rows in %7.2f s = %9.0f rows/s, %lld page writes\n",
                static_cast<long long>(linhas), segundos, r.importacao, static_cast<long long>(escritas));
    dm.DesconectaBanco();
  }
  if (soImportacao) return r;
  TRUX_Data_Module dm;
  if (!preparaBanco(dm, rota + pastaBruta)) return {};
  double segundos = 0;
  qint64 linhas = 0;
  const EstadoCache antes = estadoCache(dm);
  for (size_t i = 0; i < tabelas.size(); ++i) {
    segundos += insercaoBruta(dm, kTabelas[i], tabelas[i]);
    linhas += static_cast<qint64>(tabelas[i].linhas.size());
  }
  r.bruta = static_cast<double>(linhas) / segundos;
  std::printf("  raw insert loop:    %9lld rows in %7.2f s = %9.0f rows/s, %lld page writes (cache %lld pages)\n",
              static_cast<long long>(linhas), segundos, r.bruta,
              static_cast<long long>(estadoCache(dm).escritas - antes.escritas),
              static_cast<long long>(antes.paginasCache));
  std::printf("  import / raw loop:  %.2f\n", r.importacao / r.bruta);
  dm.DesconectaBanco();
  return r;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, also into a file
  QString kit;
  double escala = 1.0;
  bool embarcado = true;
  bool servidor = true;
  bool assincrona = false;
  QString cachePaginas;
  int rodadas = 3;
  try {
    assincrona = !bruto::LeEscritaForcada(argc, argv);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--kit") && i + 1 < argc)
      kit = QString::fromLocal8Bit(argv[++i]);
    else if (!std::strcmp(argv[i], "--escala") && i + 1 < argc)
      escala = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--so-embarcado"))
      servidor = false;
    else if (!std::strcmp(argv[i], "--so-servidor"))
      embarcado = false;
    else if (!std::strcmp(argv[i], "--so-importacao"))
      soImportacao = true;
    else if (!std::strcmp(argv[i], "--sobre-kit"))
      sobreKit = true;
    else if (!std::strcmp(argv[i], "--cache-paginas") && i + 1 < argc)
      cachePaginas = QString::fromLatin1(argv[++i]);
    else if (!std::strcmp(argv[i], "--rodadas") && i + 1 < argc)
      rodadas = std::max(1, std::atoi(argv[++i]));
  }
  QTemporaryDir temp;
  DefinePastaPrograma(temp.path());
  if (kit.isEmpty()) {
    kit = temp.filePath("kit");
    QElapsedTimer t;
    t.start();
    const qint64 n = GeraKitSintetico(kit, escala);
    std::printf("synthetic kit: %lld records written in %.1f s\n", static_cast<long long>(n),
                static_cast<double>(t.elapsed()) / 1000.0);
  }
  const QString modelo = QCoreApplication::applicationDirPath() + "/ZOKMAG.NEW";
  auto copiaModelo = [&](const QString &pasta) {
    const QString banco = pasta + "/ZOKMAG.GDB";
    QFile::copy(modelo, banco);
    QFile::setPermissions(banco, QFileDevice::Permissions(0x6666));
    if (assincrona &&
        QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), banco}) != 0)
      std::printf("gfix failed: writes stay forced\n");
    if (!cachePaginas.isEmpty() &&
        QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-buffers"), cachePaginas, banco}) != 0)
      std::printf("gfix -buffers failed\n");
  };
  std::printf("database writes: %s\n", assincrona ? "asynchronous (gfix -write async)" : "forced (as the template)");

  int rc = 0;
  if (embarcado) {
    // Each round on fresh databases; the best rate of each side.
    Resultado melhor;
    for (int rodada = 1; rodada <= rodadas; ++rodada) {
      const QString pasta = temp.filePath("embarcado-" + QString::number(rodada));
      const QString bruta = pasta + "-bruto";
      for (const QString &p : {pasta, bruta}) {
        QDir().mkpath(p);
        copiaModelo(p);
      }
      const QByteArray rotulo = "embedded engine, round " + QByteArray::number(rodada);
      const Resultado r = mede(rotulo.constData(), QString(), pasta, bruta, kit);
      if (r.importacao == 0 || (!soImportacao && r.bruta == 0)) rc = 1;
      melhor.importacao = std::max(melhor.importacao, r.importacao);
      melhor.bruta = std::max(melhor.bruta, r.bruta);
      QDir(pasta).removeRecursively();
      QDir(bruta).removeRecursively();
    }
    if (!soImportacao && rc == 0) {
      std::printf("\nembedded, best of %d: import %.0f rows/s, raw loop %.0f rows/s, import / raw loop %.2f\n", rodadas,
                  melhor.importacao, melhor.bruta, melhor.importacao / melhor.bruta);
      std::printf("  goal: import >= 90%% of the raw loop: %s\n",
                  melhor.importacao >= 0.9 * melhor.bruta ? "met" : "NOT met");
    }
  }
  const QByteArray senha = qgetenv("ZOK_TEST_FB_SERVER_PASSWORD");
  if (servidor && senha.isEmpty()) std::printf("\n(no ZOK_TEST_FB_SERVER_PASSWORD: the server run is skipped)\n");
  if (servidor && !senha.isEmpty()) {
    QFile cfg(temp.filePath("ZOKMAG.cfg"));
    if (!cfg.open(QIODevice::WriteOnly)) return 1;
    cfg.write("[BANCO]\nUSUARIO=SYSDBA\nSENHA=" + senha + "\n");
    cfg.close();
    const QByteArray base = qgetenv("ZOK_TEST_FB_SERVER_DIR");
    const QString pasta = QDir(base.isEmpty() ? QStringLiteral("/tmp/zok-fb-server") : QString::fromLocal8Bit(base))
                              .filePath("bench-" + QUuid::createUuid().toString(QUuid::Id128));
    const QString bruta = pasta + "-bruto";
    for (const QString &p : {pasta, bruta}) {
      QDir().mkpath(p);
      QFile::setPermissions(p, QFileDevice::Permissions(0x7777));
      copiaModelo(p);
    }
    const Resultado r = mede("local server (localhost:)", QStringLiteral("localhost:"), pasta, bruta, kit);
    if (!soImportacao)
      std::printf("  goal: import >= 4 x one statement per round trip: %s\n",
                  r.importacao >= 4 * r.bruta ? "met" : "NOT met");
    QDir(pasta).removeRecursively();
    QDir(bruta).removeRecursively();
    if (r.importacao == 0 || (!soImportacao && r.bruta == 0)) rc = 1;
  }
  return rc;
}
