// Times the occupation-code conversion of 201108/201109 over the synthetic month
// (gera_producao_mes) against one plain UPDATE of the same lines on the client interface:
//   bench_conv_cbo <folder made by gera_producao_mes>
// The month is first moved to 201108 and 201109 with old codes on every line (whole
// individualized sheets share theirs); each timed run starts from its own copy of that
// database.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>

#include "bench/fb_bruto.h"
#include "bench/producao_sintetica.h"
#include "core/base/sanitizer_options.h"
#include "core/db/data_module.h"
#include "core/db/query.h"
#include "registers/conv_cbo.h"

namespace {

double segundos(const QElapsedTimer &t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

constexpr const char *kAntigos[] = {"2231F6", "223101", "514210", "225325"};

// The same change as one statement: every line of the two competences with an old code.
QByteArray UpdateSimples() {
  QByteArray caso = "CASE PRD_CBO";
  QByteArray lista;
  for (const char *a : kAntigos) {
    caso += " WHEN '" + QByteArray(a) + "' THEN '" + conv_cbo::NOVO_CBO_AGO_11(a) + "'";
    if (!lista.isEmpty()) lista += ", ";
    lista += "'" + QByteArray(a) + "'";
  }
  caso += " END";
  return "UPDATE S_PRD SET PRD_CBO = " + caso +
         ", PRD_FLCBO = '7' WHERE (PRD_CMP = '201108' OR PRD_CMP = '201109') AND PRD_CBO IN (" + lista + ")";
}

double Mede(const QString &base, const std::function<void(TRUX_Data_Module &, const QString &)> &f) {
  QTemporaryDir trabalho;
  TRUX_Data_Module dm;
  bench::ConectaCopia(base, trabalho.path(), dm);
  // A first read outside the figure.
  dm.QryAux.setSql("SELECT COUNT(*) FROM S_PRD");
  dm.QryAux.open();
  dm.QryAux.close();
  dm.commit();
  QElapsedTimer t;
  t.start();
  f(dm, trabalho.path());
  const double s = segundos(t);
  dm.rollback();
  dm.DesconectaBanco();
  return s;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s <pasta gerada por gera_producao_mes>\n", argv[0]);
    return 2;
  }
  try {
    QTemporaryDir base;
    {
      TRUX_Data_Module dm;
      bench::ConectaCopia(QString::fromLocal8Bit(argv[1]), base.path(), dm);
      dm.exec(
          "UPDATE S_PRD SET PRD_CMP = IIF(MOD(CAST(PRD_FLH AS INTEGER), 2) = 0, "
          "'201108', '201109')");
      dm.exec("UPDATE S_PRD SET PRD_CBO = '223101' WHERE PRD_ORG = 'ZKI'");
      dm.exec(
          "UPDATE S_PRD SET PRD_CBO = CASE MOD(CAST(PRD_SEQ AS INTEGER), 4) WHEN 0 THEN '2231F6' "
          "WHEN 1 THEN '223101' WHEN 2 THEN '514210' ELSE '225325' END WHERE PRD_ORG = 'ZOK'");
      dm.commit();
      dm.QryAux.setSql("SELECT COUNT(*) FROM S_PRD WHERE PRD_CBO IS NOT NULL");
      dm.QryAux.open();
      std::printf("linhas: %lld\n", static_cast<long long>(dm.QryAux.field(0).asInteger()));
      dm.QryAux.close();
      dm.commit();
      dm.DesconectaBanco();
    }
    double melhorConv = 1e9, melhorUpdate = 1e9;
    for (int rodada = 1; rodada <= 3; ++rodada) {
      const double up = Mede(base.path(), [](TRUX_Data_Module &dm, const QString &) {
        bruto::Executa(dm.attachment().get(), dm.transaction().get(), UpdateSimples());
      });
      const double conv = Mede(base.path(), [](TRUX_Data_Module &dm, const QString &pasta) {
        conv_cbo::Converte_CBO_AGO_2011(dm, QDir(pasta).filePath("conv.txt"));
      });
      melhorConv = std::min(melhorConv, conv);
      melhorUpdate = std::min(melhorUpdate, up);
      std::printf("rodada %d: UPDATE simples %.2f s, conversão %.2f s (%.2f x)\n", rodada, up, conv, conv / up);
    }
    std::printf("melhores tempos: UPDATE simples %.2f s, conversão %.2f s (%.2f x)\n", melhorUpdate, melhorConv,
                melhorConv / melhorUpdate);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "falhou: %s\n", e.what());
    return 1;
  }
  return 0;
}
