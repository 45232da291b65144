// What a stop costs each long run, measured side by side with the same run left to its
// end on the same rows (a fresh copy of one database each time, forced writes on):
//   bench_parada [--linhas N] [--remessa M] [--rodadas R] [--so-gravar]
// - consistency: N old lines (default 200,000) that its first statement deletes; the
//   stop comes halfway through that deletion, as measured in the run left alone.
// - kit import: a small kit over an S_PACBO of N rows, which the step of the procedures x
//   occupations empties first; the stop comes halfway through that deletion.
// - production import: a file of M lines (default 100,000: 60% individualized, 40%
//   consolidated with one line repeated), the register box checked; the stop comes
//   halfway through each of its steps' engine calls in turn: the loading's commit, the
//   professionals, the patients' reading and commit, the copy of the staged lines; and
//   halfway through the duplicates screen's "Gravar" of the consolidated lines left staged,
//   which is followed by the screen's opening read.
// For a stopped run it prints the time from the stop request to the end of the run (the
// engine's cancel, its undo of the statement, the run's own undo), the undo alone, the
// closing of the connection, the whole stop (request to closed connection) beside the run
// left alone to its end (run and closing), and the longest gap without the window's
// events from the stop request to the closed connection. Of R rounds (3), the fastest run
// left alone and the slowest stop. --so-gravar measures only the duplicates screen.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "bench/intervalo_eventos.h"
#include "bench/kit_sintetico.h"
#include "bench/producao_sintetica.h"
#include "core/base/hora_de_eventos.h"
#include "core/base/mensagem.h"
#include "core/base/sanitizer_options.h"
#include "core/db/chamada_longa.h"
#include "core/db/data_module.h"
#include "core/kit/importa_kit.h"
#include "core/session/sessao.h"
#include "exchange/consiste.h"
#include "exchange/exporta.h"
#include "exchange/importa_producao.h"

namespace {

// Tells when the long calls of a given description began (a statement cut into pieces makes
// one call of that description per piece), and when the run's undo began and ended.
class Relogios {
 public:
  explicit Relogios(QByteArray alvo) : alvo_(std::move(alvo)) {
    ObservadorDeChamadasLongas().inicio = [this](const QByteArray &d) {
      ultima_ = QString::fromUtf8("before " + d);
      if (d == alvo_ && !inicioAlvo_.isValid()) inicioAlvo_.start();
      if (d.startsWith("ROLLBACK")) inicioDesfaz_.start();
    };
    ObservadorDeChamadasLongas().fim = [this](const QByteArray &d, bool) {
      ultima_ = QString::fromUtf8("after " + d);
      if (d == alvo_ && inicioAlvo_.isValid()) duracaoAlvoMs_ = inicioAlvo_.elapsed();
      if (d.startsWith("ROLLBACK") && inicioDesfaz_.isValid()) desfazMs_ = inicioDesfaz_.elapsed();
    };
  }
  ~Relogios() { ObservadorDeChamadasLongas() = {}; }
  // At least `ms` since the first target call began.
  bool noAlvoHa(qint64 ms) const { return inicioAlvo_.isValid() && inicioAlvo_.elapsed() >= ms; }
  qint64 duracaoAlvoMs() const { return duracaoAlvoMs_; }
  qint64 desfazMs() const { return desfazMs_; }
  // Where the run is, by the long calls: "before <call>" or "after <call>".
  const QString &ultima() const { return ultima_; }

 private:
  QString ultima_;
  QByteArray alvo_;
  QElapsedTimer inicioAlvo_, inicioDesfaz_;
  qint64 duracaoAlvoMs_ = -1, desfazMs_ = 0;
};

// A run's stop test, as the run's screen gives it: lets the window's events through
// and asks for the stop once `parar` says so (never when it is empty). The screens of
// the imports, "Gravar" and the main window's closing let the events through every time
// they are asked (pede); the consistency's screen, asked at every line, every
// kIntervaloEventosMs (pedeNaHora). The gaps measured are then the screen's.
struct Parada {
  std::function<bool()> parar;
  std::function<QString()> onde;       // where the run is, for the longest gap
  MaiorIntervaloSemEventos intervalo;  // from the stop request on
  MaiorIntervaloSemEventos corrida;    // over the whole run, started with it
  QElapsedTimer pedido;                // since the stop request
  bool pede() {
    deixaPassar();
    return testa();
  }
  bool pedeNaHora() {
    if (HoraDeVerEventos()) deixaPassar();
    return testa();
  }

 private:
  void deixaPassar() {
    QCoreApplication::processEvents();
    corrida.passa(onde ? onde() : QString());
    if (pedido.isValid()) intervalo.passa();
  }
  bool testa() {
    if (!pedido.isValid() && parar && parar()) {
      pedido.start();
      intervalo.inicia();
    }
    return pedido.isValid();
  }
};

struct Medida {
  qint64 execucaoMs = 0;  // alone: the run; stopped: from the request to the run's end
  qint64 desfazMs = 0;
  qint64 fechaMs = 0;
  qint64 maiorIntervaloMs = 0;
  qint64 maiorIntervaloCorridaMs = 0;  // alone: over the whole run and its closing
  QString ondeIntervalo;               // where the run was when that gap ended
  qint64 alvoMs = 0;                   // alone: from the target's first call to the end of its last (one per piece)
  bool parou = false;
};

// The run alone is taken at its fastest round, the stop at its slowest.
Medida melhor(const Medida &a, const Medida &b) { return a.execucaoMs + a.fechaMs <= b.execucaoMs + b.fechaMs ? a : b; }
Medida pior(const Medida &a, const Medida &b) { return a.execucaoMs + a.fechaMs >= b.execucaoMs + b.fechaMs ? a : b; }

// One run on a fresh copy of `modelo`: alone (`aoMeioMs` < 0) or stopped once `aoMeioMs`
// after the target's first call began.
template <class Executa>
Medida roda(const QString &modelo, const QByteArray &alvo, qint64 aoMeioMs, Executa executa) {
  QTemporaryDir pasta;
  QFile::copy(modelo, pasta.filePath("ZOKMAG.GDB"));
  TRUX_Data_Module dm;
  dm.ApontaBanco(pasta.path());
  if (!dm.ConectaBanco()) throw std::runtime_error(dm.ultimoErro().toStdString());
  Relogios relogios(alvo);
  Parada parada;
  parada.onde = [&relogios] { return relogios.ultima(); };
  if (aoMeioMs >= 0) parada.parar = [&] { return relogios.noAlvoHa(aoMeioMs); };
  Medida m;
  QElapsedTimer t;
  t.start();
  parada.corrida.inicia();
  try {
    executa(dm, parada);
  } catch (const Cancelado &) {
    m.parou = true;
  }
  m.execucaoMs = parada.pedido.isValid() ? parada.pedido.elapsed() : t.elapsed();
  m.desfazMs = relogios.desfazMs();
  m.alvoMs = relogios.duracaoAlvoMs();
  QElapsedTimer f;
  f.start();
  // As the main window closes it: the window's events go through meanwhile.
  dm.DesconectaBanco([&parada] {
    parada.pede();
    return false;
  });
  m.fechaMs = f.elapsed();
  if (parada.pedido.isValid()) m.maiorIntervaloMs = parada.intervalo.maiorMs();
  m.maiorIntervaloCorridaMs = parada.corrida.maiorMs();
  m.ondeIntervalo = parada.corrida.onde();
  return m;
}

template <class Executa>
void compara(const char *nome, const QString &modelo, const QByteArray &alvo, int rodadas, Executa executa) {
  std::printf("\n== %s ==\n", nome);
  Medida so, parada;
  for (int r = 0; r < rodadas; ++r) {
    const Medida a = roda(modelo, alvo, -1, executa);
    const Medida p = roda(modelo, alvo, std::max<qint64>(a.alvoMs / 2, 1), executa);
    if (!p.parou) std::printf("  round %d: the run ended before the stop came\n", r + 1);
    so = r ? melhor(so, a) : a;
    parada = r ? pior(parada, p) : p;
  }
  std::printf("  run alone: %lld ms (%s %lld ms), closing %lld ms; longest gap without events %lld ms (%s)\n",
              static_cast<long long>(so.execucaoMs), alvo.constData(), static_cast<long long>(so.alvoMs),
              static_cast<long long>(so.fechaMs), static_cast<long long>(so.maiorIntervaloCorridaMs),
              so.ondeIntervalo.toUtf8().constData());
  std::printf(
      "  stopped halfway through it: request to the run's end %lld ms (of which the undo %lld ms), "
      "closing %lld ms\n",
      static_cast<long long>(parada.execucaoMs), static_cast<long long>(parada.desfazMs),
      static_cast<long long>(parada.fechaMs));
  const qint64 tudo = parada.execucaoMs + parada.fechaMs;
  const qint64 sozinha = so.execucaoMs + so.fechaMs;
  std::printf(
      "  the whole stop %lld ms against the run left alone %lld ms: ratio %.3f; longest gap without "
      "events %lld ms\n",
      static_cast<long long>(tudo), static_cast<long long>(sozinha),
      static_cast<double>(tudo) / static_cast<double>(std::max<qint64>(sozinha, 1)),
      static_cast<long long>(parada.maiorIntervaloMs));
}

// Fills `tabela` with `n` rows of `valores` (I: the row's number) in one statement.
void preenche(TRUX_Data_Module &dm, const QByteArray &tabela, int n, const QByteArray &colunas,
              const QByteArray &valores) {
  dm.exec("INSERT INTO " + tabela + " (" + colunas +
          ") WITH RECURSIVE N (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 999) "
          "SELECT " +
          valores + " FROM (SELECT A.I * 1000 + B.I AS I FROM N A CROSS JOIN N B WHERE A.I * 1000 + B.I < " +
          QByteArray::number(n) + ")");
  dm.commit();
}

struct SemTela : AndamentoConsistencia {
  Parada &p;
  explicit SemTela(Parada &parada) : p(parada) {}
  void defineMaximo(int) override {}
  void definePosicao(int) override {}
  bool processaEventos() override { return p.pedeNaHora(); }
};

struct KitSemTela : AcompanhaImportacao {
  Parada &p;
  bool parou = false;
  explicit KitSemTela(Parada &parada) : p(parada) {}
  void intervaloDeEventos() override { parou = p.pede(); }
  void processaMensagens() override { parou = p.pede(); }
  bool cancelado() override { return parou; }
};

struct ImportacaoSemTela : importacao::TelaImportacao {
  Parada &p;
  explicit ImportacaoSemTela(Parada &parada) : p(parada) {}
  void mostraAndamento(int) override {}
  void defineAndamento(int) override {}
  void escondeAndamento() override {}
  bool processaEventos() override { return p.pede(); }
  void mostraDuplicados() override {}
};

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  int linhas = 200000, rodadas = 3, remessa = 100000;
  bool soGravar = false;
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--so-gravar")) soGravar = true;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--linhas")) linhas = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--remessa")) remessa = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--rodadas")) rodadas = std::atoi(argv[i + 1]);
  }
  // Every box is answered with its default button, and told.
  DefineMensageiro([](const PedidoMensagem &p) {
    std::fprintf(stderr, "message: %s\n", p.texto.toUtf8().constData());
    return p.padrao;
  });
  QTemporaryDir base;
  std::printf("%d rows, %d rounds, forced writes on\n", linhas, rodadas);

  if (!soGravar) {
    // Consistency: old lines, deleted by its first statement.
    {
      TRUX_Data_Module dm;
      bench::CriaBancoDoModelo(base.filePath("consistencia"), dm);
      dm.exec(QByteArray("UPDATE S_CTR SET CTR_MVM = '") + bench::kCompetenciaAtual + "'");
      preenche(dm, "S_PRD", linhas, "PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_ORG, PRD_PA",
               "'1234567', '201001', LPAD(I / 99, 3, '0'), LPAD(MOD(I, 99), 2, '0'), 'ZOK', '0301010072'");
      dm.DesconectaBanco();
    }
    compara("consistency", base.filePath("consistencia/ZOKMAG.GDB"), "DELETE FROM S_PRD WHERE PRD_CMP < :vCMP_POSSIVEL",
            rodadas, [](TRUX_Data_Module &dm, Parada &p) {
              SemTela tela(p);
              Consistencia c(dm, bench::kCompetenciaAtual, bench::kVersaoKit);
              if (c.ExecutaTela(tela) == Consistencia::Resultado::Cancelada) throw Cancelado();
            });

    // Kit import: a small kit over a full table of procedures x occupations.
    const QString kit = base.filePath("kit");
    QDir().mkpath(kit);
    GeraKitSintetico(kit, 0.002);
    {
      TRUX_Data_Module dm;
      bench::CriaBancoDoModelo(base.filePath("kit-banco"), dm);
      dm.exec(QByteArray("UPDATE S_CTR SET CTR_MVM = '") + bench::kCompetenciaAtual + "'");
      preenche(dm, "S_PACBO", linhas, "PACBO_PA, PACBO_CBO, PACBO_CMP", "LPAD(I, 9, '0'), '223505', '202312'");
      dm.DesconectaBanco();
    }
    compara("kit import", base.filePath("kit-banco/ZOKMAG.GDB"), "Delete from S_PACBO", rodadas,
            [&kit](TRUX_Data_Module &dm, Parada &p) {
              KitSemTela ac(p);
              ImportaKit imp(dm, ac);
              imp.defineCompetencia(ImportaKit::LeCompetenciaTrabalho(dm));
              imp.ExecutaImportacao(kit);
            });
  }

  // Production import: a remittance file of `remessa` lines, 60% individualized of one
  // patient and 40% consolidated with one line repeated, written by the export from a
  // database that then forgets them, imported with the register box checked. The
  // consolidated lines wait staged for the duplicates screen; its "Gravar" is measured on
  // a database left so by a whole import.
  const QString arquivo = base.filePath("PAbench-.JAN");
  {
    TRUX_Data_Module dm;
    bench::CriaBancoDoModelo(base.filePath("importa"), dm);
    dm.exec(
        "UPDATE S_CTR SET CTR_NOME = 'SECRETARIA', CTR_SIGL = 'SS', CTR_CGC = '123', CTR_NMSS = 'X', "
        "CTR_TIPO = 'M', CTR_MVM = :C",
        {{"C", bench::kCompetenciaAtual}});
    dm.commit();
    const int individualizadas = remessa * 3 / 5;
    const QByteArray cmp(bench::kCompetenciaAtual);
    preenche(dm, "S_PRD", individualizadas,
             "PRD_UID, PRD_CMP, PRD_CNSMED, PRD_CBO, PRD_DTATEN, PRD_FLH, PRD_SEQ, PRD_PA, PRD_CNSPAC, PRD_SEXO, "
             "PRD_IBGE, PRD_CID, PRD_IDADE, PRD_QT_P, PRD_CATEN, PRD_ORG, PRD_NMPAC, PRD_DTNASC, PRD_RACA, "
             "PRD_NAC, PRD_MVM, PRD_FLPA, PRD_FLQT, PRD_FLER, PRD_FLCBO, PRD_FLCID, PRD_FLMUN, PRD_FLCA",
             "'7654321', '" + cmp +
                 "', LPAD(1 + I / 99000, 15, '0'), '225125', '20240110', LPAD(MOD(I / 99, 1000), 3, '0'), "
                 "LPAD(MOD(I, 99), 2, '0'), '0301010072', '700000000000005', 'M', '355030', 'A001', '034', 1, "
                 "'01', 'ZKI', 'JOSE DA SILVA', '19800115', '01', '010', '" +
                 cmp + "', '0', '0', '0', '0', '0', '0', '0'");
    // The consolidated lines: one establishment per 99,000 lines; the last two lines of
    // the export share a key.
    preenche(dm, "S_PRD", remessa - individualizadas - 1,
             "PRD_UID, PRD_CMP, PRD_CBO, PRD_FLH, PRD_SEQ, PRD_PA, PRD_IDADE, PRD_QT_P, PRD_ORG, PRD_MVM, PRD_FLPA, "
             "PRD_FLQT, PRD_FLER, PRD_FLCBO, PRD_FLCA, PRD_FLIDA, PRD_FLCID, PRD_FLMUN",
             "LPAD(1 + I / 99000, 7, '0'), '" + cmp +
                 "', '225125', LPAD(MOD(I / 99, 1000), 3, '0'), LPAD(MOD(I, 99), 2, '0'), '0301010072', '007', 1, "
                 "'ZOK', '" +
                 cmp + "', '0', '0', '0', '0', '0', '0', '0', '0'");
    const EstadoTrabalho estado = LeEstadoTrabalho(dm);
    exporta::ResultadoRemessa r = exporta::GravaRemessa(dm, exporta::Selecao::UmArquivo, arquivo,
                                                        exporta::LeControle(dm).ctr, estado.CompetenciaAtual, {});
    dm.DesconectaBanco();
    // The repeated line: the file's last consolidated line once more.
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadWrite)) throw std::runtime_error("remittance file");
    QByteArray ultima;
    for (const QByteArray &l : f.readAll().split('\n'))
      if (l.startsWith("02")) ultima = l;
    f.write(ultima + "\n");
    std::printf("\nremittance file: %d lines (%d individualized), the last consolidated line repeated\n", r.linhas + 1,
                individualizadas);
  }
  {
    TRUX_Data_Module dm;
    dm.ApontaBanco(base.filePath("importa"));
    if (!dm.ConectaBanco()) throw std::runtime_error("import database");
    dm.exec("DELETE FROM S_PRD");
    dm.commit();
    dm.DesconectaBanco();
  }
  const importacao::PedidoImportacao pedido{arquivo, QFileInfo(arquivo).path(), QFileInfo(arquivo).fileName(), true};
  const auto importa = [&pedido](TRUX_Data_Module &dm, Parada &p) {
    ImportacaoSemTela tela(p);
    importacao::Importa(dm, LeEstadoTrabalho(dm), pedido, tela);
  };
  if (!soGravar) {
    // Each step of the import, stopped halfway through its engine call (or at the first
    // look after it, when it ends sooner).
    for (const char *passo : {"COMMIT da carga", "INSERT INTO CADMED", "SELECT DISTINCT dos pacientes",
                              "COMMIT dos pacientes", "copia das linhas ZKI"})
      compara((std::string("production import: ") + passo).c_str(), base.filePath("importa/ZOKMAG.GDB"), passo, rodadas,
              importa);
  }

  // The duplicates screen's "Gravar", on what a whole import left staged.
  QDir().mkpath(base.filePath("gravar"));
  QFile::copy(base.filePath("importa/ZOKMAG.GDB"), base.filePath("gravar/ZOKMAG.GDB"));
  {
    TRUX_Data_Module dm;
    dm.ApontaBanco(base.filePath("gravar"));
    if (!dm.ConectaBanco()) throw std::runtime_error("import database");
    Parada semParar;
    importa(dm, semParar);
    dm.DesconectaBanco();
  }
  // Then the screen opened again at once, as its first read (of the staged lines the
  // deletion just left as old versions) does it.
  compara("duplicates screen: Gravar, then its opening read", base.filePath("gravar/ZOKMAG.GDB"), "copia das linhas",
          rodadas, [](TRUX_Data_Module &dm, Parada &p) {
            const TestaParada parar = [&p] { return p.pede(); };
            importacao::GravaLinhasLimpas(dm, parar);
            if (importacao::HaLinhasPendentes(dm, parar)) throw std::runtime_error("lines left staged after Gravar");
          });
  return 0;
}
