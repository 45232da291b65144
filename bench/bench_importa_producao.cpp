// Times the production import of the synthetic month's remittance file (gera_producao_mes)
// against a prepared insert loop of the same rows into S_PRD on the client interface
// (IStatement::execute of messages built beforehand):
//   bench_importa_producao <folder made by gera_producao_mes> [rounds, default 3] [--so-rodadas]
// The month is exported once into a one-file remittance (every line's codes set to pass),
// S_PRD is emptied, and the file is imported the way the import screen runs it. The raw
// loop then inserts the rows the import left in S_PRD, one prepared INSERT executed per
// row and one commit, into S_PRD emptied the same way on a second copy. The two take
// turns, import and loop, for each round, so that the machine's drift reaches both alike;
// the ratio is each round's, and their median. Both copies come from the program's
// template, whose writes are forced. Goal: import <= 2 x the loop.
// The import's peak memory is printed (VmHWM, reset before it: the file is read as a
// stream), and then, unless --so-rodadas, the time and peak of the refusal of two 1 GB
// wrong files: one without a header, one whose header fits and whose first line is 1 GB
// of zeros.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include "bench/fb_bruto.h"
#include "bench/memoria.h"
#include "bench/producao_sintetica.h"
#include "core/db/data_module.h"
#include "core/db/fb.h"
#include "core/base/mensagem.h"
#include "core/session/sessao.h"
#include "exchange/exporta.h"
#include "exchange/importa_producao.h"
#include "exchange/remessa.h"

namespace {

using bench::MemoriaMB;
using bench::ZeraPico;

double segundos(const QElapsedTimer &t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

struct TelaBench : importacao::TelaImportacao {
  int duplicados = 0;
  void mostraAndamento(int) override {}
  void defineAndamento(int) override {}
  void escondeAndamento() override {}
  bool processaEventos() override { return false; }
  void mostraDuplicados() override { ++duplicados; }
};

// Empties S_PRD and reads it once, so that the garbage of the deleted lines is collected
// outside the figures.
void EsvaziaProducao(TRUX_Data_Module &dm) {
  dm.exec("DELETE FROM S_PRD");
  dm.commit();
  dm.QryAux.setSql("SELECT COUNT(*) FROM S_PRD");
  dm.QryAux.open();
  dm.QryAux.close();
  dm.commit();
}

const char kColunas[] =
    "PRD_UID, PRD_CMP, PRD_CNSMED, PRD_CBO, PRD_DTATEN, PRD_FLH, PRD_SEQ, PRD_PA, PRD_CNSPAC, PRD_SEXO, PRD_IBGE, "
    "PRD_CID, PRD_IDADE, PRD_QT_P, PRD_CATEN, PRD_NAUT, PRD_ORG, PRD_NMPAC, PRD_DTNASC, PRD_RACA, PRD_MVM, PRD_ETNIA, "
    "PRD_NAC, PRD_SERVICO, PRD_CLASSIFICACAO, PRD_EQP_AREA, PRD_EQP_SEQ, PRD_CNPJ, PRD_LOGRAD_PCNTE, PRD_CEP_PCNTE, "
    "PRD_END_PCNTE, PRD_COMPL_PCNTE, PRD_NUM_PCNTE, PRD_BAIRRO_PCNTE, PRD_DDTEL_PCNTE, PRD_TEL_PCNTE, "
    "PRD_EMAIL_PCNTE, PRD_INE";

std::vector<std::vector<fb::Value>> LeLinhas(TRUX_Data_Module &dm) {
  fb::Statement st =
      fb::Statement::prepare(dm.attachment(), dm.transaction(), QByteArray("SELECT ") + kColunas + " FROM S_PRD");
  fb::ResultSet rs = st.open(dm.transaction());
  std::vector<std::vector<fb::Value>> linhas;
  while (rs.fetch()) {
    std::vector<fb::Value> r;
    r.reserve(static_cast<size_t>(rs.columnCount()));
    for (int c = 0; c < rs.columnCount(); ++c) r.push_back(rs.value(c));
    linhas.push_back(std::move(r));
  }
  rs.close();
  dm.commit();
  return linhas;
}

// The rows inserted by one prepared INSERT on the client interface, converted to its
// messages before the clock starts, and one commit.
double InsercaoBruta(TRUX_Data_Module &dm, const std::vector<std::vector<fb::Value>> &linhas) {
  QByteArray marcadores;
  for (size_t c = 0; c < linhas.front().size(); ++c) marcadores += (c ? ", :C" : ":C") + QByteArray::number(c);
  bruto::Insercao ins(dm.attachment().get(), dm.transaction().get(),
                      QByteArray("INSERT INTO S_PRD (") + kColunas + ") VALUES (" + marcadores + ")");
  for (const auto &r : linhas) ins.adiciona(r);
  QElapsedTimer t;
  t.start();
  ins.executa(dm.transaction().get());
  dm.commit();
  return segundos(t);
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Every message box is printed and answered by its default button.
  DefineMensageiro([](const PedidoMensagem &p) {
    std::printf("  [mensagem] %s\n", p.texto.left(300).toUtf8().constData());
    return p.padrao;
  });
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s <pasta gerada por gera_producao_mes> [rodadas] [--so-rodadas]\n", argv[0]);
    return 2;
  }
  const int rodadas = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 3;
  const bool errados = !(argc > 3 && QByteArray(argv[3]) == "--so-rodadas");
  try {
    const QString origem = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir trabalho, bruto;
    const QString arquivo = QDir(trabalho.path()).filePath("PAbench-.JAN");
    std::vector<std::vector<fb::Value>> linhas;
    TRUX_Data_Module dm;
    bench::ConectaCopia(origem, trabalho.path(), dm);
    dm.exec(
        "UPDATE S_PRD SET PRD_FLPA = '0', PRD_FLQT = '0', PRD_FLER = '0', PRD_FLCBO = '0', PRD_FLCID = '0', "
        "PRD_FLMUN = '0', PRD_FLCA = '0'");
    dm.exec(
        "UPDATE S_CTR SET CTR_NOME = 'SECRETARIA', CTR_SIGL = 'SS', CTR_CGC = '123', CTR_NMSS = 'X', "
        "CTR_TIPO = 'M', CTR_MVM = :C",
        {{"C", bench::kCompetenciaAtual}});
    dm.commit();
    EstadoTrabalho estado = LeEstadoTrabalho(dm);
    const exporta::ResultadoRemessa r = exporta::GravaRemessa(dm, exporta::Selecao::UmArquivo, arquivo,
                                                              exporta::LeControle(dm).ctr, estado.CompetenciaAtual, {});
    std::printf("tamanho: %d linhas; arquivo de remessa: %.1f MB\n", r.linhas,
                static_cast<double>(QFileInfo(arquivo).size()) / 1048576.0);
    TRUX_Data_Module dmBruto;
    bench::ConectaCopia(origem, bruto.path(), dmBruto);

    TelaBench tela;
    // The import of `caminho` timed, with the resident memory before it and its peak.
    struct Medida {
      bool copiou;
      double segundos, antesMB, picoMB;
    };
    auto mede = [&](const QString &caminho) {
      const importacao::PedidoImportacao pedido{caminho, trabalho.path(), QFileInfo(caminho).fileName(), false};
      const double antes = MemoriaMB("VmRSS");
      ZeraPico();
      QElapsedTimer t;
      t.start();
      const bool copiou = importacao::Importa(dm, estado, pedido, tela);
      return Medida{copiou, segundos(t), antes, MemoriaMB("VmHWM")};
    };
    std::vector<double> razoes;
    for (int rodada = 1; rodada <= rodadas; ++rodada) {
      EsvaziaProducao(dm);
      const Medida m = mede(arquivo);
      if (rodada == 1) linhas = LeLinhas(dm);
      if (linhas.empty()) return 1;
      std::printf("rodada %d, importação: %s, %lld linhas em S_PRD, %d telas de duplicados, %.2f s (%.0f linhas/s)\n",
                  rodada, m.copiou ? "concluída" : "NÃO concluída", bench::LinhasDeProducao(dm), tela.duplicados,
                  m.segundos, static_cast<double>(linhas.size()) / m.segundos);
      if (rodada == 1)
        std::printf("memória da importação: %.1f MB antes, pico %.1f MB (arquivo de %.1f MB)\n", m.antesMB, m.picoMB,
                    static_cast<double>(QFileInfo(arquivo).size()) / 1048576.0);
      EsvaziaProducao(dmBruto);
      const double bruta = InsercaoBruta(dmBruto, linhas);
      razoes.push_back(m.segundos / bruta);
      std::printf("rodada %d, inserção preparada, uma linha por comando: %.2f s (%.0f linhas/s); razão %.2f\n", rodada,
                  bruta, static_cast<double>(linhas.size()) / bruta, razoes.back());
    }
    dmBruto.DesconectaBanco();

    // Two wrong files of 1 GB (holes of zeros on the disk), refused as a stream.
    const struct {
      const char *nome;
      QByteArray inicio;
    } arquivosErrados[] = {
        {"sem cabeçalho", ""},
        {"cabeçalho certo e uma linha de zeros",
         remessa::RegistroCabecalho(exporta::LeControle(dm).ctr, 1, 1, 1111, true, "02.90") + "\r\n"}};
    for (const auto &e : arquivosErrados) {
      if (!errados) break;
      const QString errado = QDir(trabalho.path()).filePath("PAerrado.JAN");
      {
        QFile f(errado);
        if (!f.open(QIODevice::WriteOnly) || f.write(e.inicio) != e.inicio.size() || !f.resize(qint64(1) << 30))
          throw std::runtime_error("arquivo de 1 GB");
      }
      const Medida recusa = mede(errado);
      std::printf("arquivo errado de 1 GB (%s): %s em %.2f s, memória %.1f MB antes, pico %.1f MB\n", e.nome,
                  recusa.copiou ? "ACEITO" : "recusado", recusa.segundos, recusa.antesMB, recusa.picoMB);
      QFile::remove(errado);
    }
    dm.DesconectaBanco();

    std::sort(razoes.begin(), razoes.end());
    const double mediana = razoes[razoes.size() / 2];
    std::printf("importação / inserção: %.2f (mediana de %d rodadas, %.2f a %.2f; meta: no máximo 2): %s\n", mediana,
                rodadas, razoes.front(), razoes.back(), mediana <= 2 ? "cumprida" : "NÃO cumprida");
  } catch (const std::exception &e) {
    std::fprintf(stderr, "falhou: %s\n", e.what());
    return 1;
  }
  return 0;
}
