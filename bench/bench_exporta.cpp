// Times the export of the synthetic month (gera_producao_mes) against a plain fetch of
// the same selection written straight on the client interface, without the consistency
// pass, three rounds side by side and the best of each:
//   bench_exporta <folder made by gera_producao_mes> [--escrita-forcada on|off]
// (the copy's writes are forced, as the template's, unless off).
// The database is copied first, every line's codes are set to pass, so that the whole
// month is selected, and about half the procedures are made primary care.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "bench/fb_bruto.h"
#include "bench/producao_sintetica.h"
#include "core/base/arquivo_saida.h"
#include "core/db/data_module.h"
#include "core/db/query.h"
#include "core/base/sanitizer_options.h"
#include "exchange/exporta.h"

namespace {

double segundos(const QElapsedTimer &t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

// The selection by a plain fetch loop on the client interface: every column of every
// row read from the fetched message, nothing kept.
double buscaSimples(TRUX_Data_Module &dm, exporta::Selecao s, int *linhas) {
  const bruto::Busca b = bruto::BuscaSimples(dm.attachment().get(), dm.transaction().get(), exporta::SqlSelecao(s));
  *linhas = static_cast<int>(b.linhas);
  return b.segundos;
}

// The export's own output alone: the bytes of the file it wrote, written again through
// the same safe output file (written, flushed to the disk, renamed).
double gravacaoDoArquivo(const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray dados = f.readAll();
  QElapsedTimer t;
  t.start();
  ArquivoSaida a(caminho + ".copia");
  constexpr qsizetype kBloco = 1 << 20;
  for (qsizetype i = 0; i < dados.size(); i += kBloco)
    a.escreve(dados.constData() + i, std::min(kBloco, dados.size() - i));
  a.conclui();
  const double r = segundos(t);
  QFile::remove(caminho + ".copia");
  return r;
}

double medeExportacao(TRUX_Data_Module &dm, exporta::Selecao s, const QString &caminho, qint64 *tamanho) {
  QElapsedTimer t;
  t.start();
  const remessa::Controle ctr = exporta::LeControle(dm).ctr;
  exporta::GravaRemessa(dm, s, caminho, ctr, "201512", {});
  const double r = segundos(t);
  *tamanho = QFileInfo(caminho).size();
  return r;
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
    const bool forcada = bruto::LeEscritaForcada(argc, argv);
    QTemporaryDir trabalho;
    TRUX_Data_Module dm;
    bench::ConectaCopia(QString::fromLocal8Bit(argv[1]), trabalho.path(), dm, forcada);
    std::printf("escrita forçada: %s\n", forcada ? "sim (como o modelo)" : "não");
    dm.exec(
        "UPDATE S_PRD SET PRD_FLPA = '0', PRD_FLQT = '0', PRD_FLER = '0', PRD_FLCBO = '0', PRD_FLCID = '0', "
        "PRD_FLMUN = '0', PRD_FLCA = '0'");
    dm.exec(
        "UPDATE S_CTR SET CTR_NOME = 'SECRETARIA', CTR_SIGL = 'SS', CTR_CGC = '123', CTR_NMSS = 'X', "
        "CTR_TIPO = 'M'");
    // About half the procedures become primary care, so that both files of the two-file
    // export have lines.
    dm.exec("UPDATE S_PA SET PA_CTF = '07' WHERE SUBSTRING(PA_ID FROM 9 FOR 1) IN ('0', '2', '4', '6', '8')");
    dm.commit();
    // A first read clears the old record versions the UPDATE left, outside the figures.
    dm.QryAux.setSql("SELECT COUNT(*) FROM S_PRD WHERE PRD_QT_P IS NOT NULL");
    dm.QryAux.open();
    dm.QryAux.close();
    dm.commit();

    const struct {
      exporta::Selecao s;
      const char *nome;
    } casos[] = {{exporta::Selecao::UmArquivo, "um arquivo"},
                 {exporta::Selecao::Pab, "PAB"},
                 {exporta::Selecao::MacFaec, "MAC/FAEC"}};
    // Three rounds each; the best of each side gives the figure least disturbed by the
    // rest of the machine.
    for (const auto &c : casos) {
      double melhorBusca = 1e9, melhorExp = 1e9, melhorGravacao = 1e9;
      for (int rodada = 1; rodada <= 3; ++rodada) {
        int linhas = 0;
        qint64 tamanho = 0;
        const double busca = buscaSimples(dm, c.s, &linhas);
        if (linhas == 0) {
          std::printf("%s: seleção vazia no mês sintético\n", c.nome);
          break;
        }
        const QString arquivo = QDir(trabalho.path()).filePath("PAbench-.DEZ");
        const double exp = medeExportacao(dm, c.s, arquivo, &tamanho);
        melhorBusca = std::min(melhorBusca, busca);
        melhorExp = std::min(melhorExp, exp);
        melhorGravacao = std::min(melhorGravacao, gravacaoDoArquivo(arquivo));
        std::printf("%s, rodada %d: %d linhas, busca simples %.2f s, exportação %.2f s (%.2f x a busca), %.1f MB\n",
                    c.nome, rodada, linhas, busca, exp, exp / busca, static_cast<double>(tamanho) / 1048576.0);
      }
      if (melhorBusca < 1e9)
        std::printf(
            "%s, melhores tempos: busca %.2f s, exportação %.2f s (%.2f x a busca); gravar o mesmo arquivo "
            "(escrita e fsync) %.2f s, busca + gravação %.2f s\n",
            c.nome, melhorBusca, melhorExp, melhorExp / melhorBusca, melhorGravacao, melhorBusca + melhorGravacao);
    }
    dm.rollback();
    dm.DesconectaBanco();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "falhou: %s\n", e.what());
    return 1;
  }
  return 0;
}
