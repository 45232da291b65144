#include "registers/importa_equipe.h"

#include <algorithm>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <zip.h>

#include "core/base/arquivo_saida.h"
#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"
#include "core/db/data_module.h"
#include "core/db/query.h"

namespace equipe {

namespace {

struct FechaZip {
  void operator()(zip_t *z) const { zip_discard(z); }
};
struct FechaEntrada {
  void operator()(zip_file_t *f) const { zip_fclose(f); }
};

[[noreturn]] void FalhaExtracao(const QString &motivo) {
  throw ErroExtracao(QStringLiteral("Não foi possível extrair %1: %2")
                         .arg(QString::fromLatin1(kArquivoEquipes), motivo)
                         .toStdString());
}

bool EhArquivoEquipes(const char *nome) {
  const QString n = QString::fromUtf8(nome);
  const qsizetype barra = std::max(n.lastIndexOf(QLatin1Char('/')), n.lastIndexOf(QLatin1Char('\\')));
  return n.mid(barra + 1).compare(QLatin1String(kArquivoEquipes), Qt::CaseInsensitive) == 0;
}

// Bytes [inicio, inicio + tamanho) of the line (1-based start), trimmed.
QByteArray Coluna(const QByteArray &linha, int inicio, int tamanho) {
  return texto::Trim(linha.mid(inicio - 1, tamanho));
}

}  // namespace

QString ExtraiArquivoEquipes(const QString &arquivoZip) {
  const QFileInfo info(arquivoZip);
  const QString destino = QDir(info.absolutePath()).filePath(QString::fromLatin1(kArquivoEquipes));
  // An earlier extraction must never be taken for this archive's file.
  if (QFile::exists(destino) && !QFile::remove(destino))
    FalhaExtracao(QStringLiteral("o arquivo anterior %1 não pôde ser excluído").arg(destino));

  int erro = 0;
  std::unique_ptr<zip_t, FechaZip> z(zip_open(QFile::encodeName(arquivoZip).constData(), ZIP_RDONLY, &erro));
  if (!z) {
    zip_error_t e;
    zip_error_init_with_code(&e, erro);
    const QString motivo = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    throw std::runtime_error(
        QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(arquivoZip, motivo).toStdString());
  }

  const zip_int64_t n = zip_get_num_entries(z.get(), 0);
  zip_int64_t indice = -1;
  for (zip_int64_t i = 0; i < n && indice < 0; ++i) {
    const char *nome = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), 0);
    if (nome && EhArquivoEquipes(nome)) indice = i;
  }
  if (indice < 0) FalhaExtracao(QStringLiteral("o arquivo compactado não o contém"));

  std::unique_ptr<zip_file_t, FechaEntrada> entrada(zip_fopen_index(z.get(), static_cast<zip_uint64_t>(indice), 0));
  if (!entrada) FalhaExtracao(QString::fromUtf8(zip_strerror(z.get())));
  std::optional<ArquivoSaida> saida;
  try {
    saida.emplace(destino);
  } catch (const std::exception &e) {
    FalhaExtracao(QString::fromUtf8(e.what()));
  }
  QByteArray bloco(64 * 1024, Qt::Uninitialized);
  for (;;) {
    const zip_int64_t lidos = zip_fread(entrada.get(), bloco.data(), static_cast<zip_uint64_t>(bloco.size()));
    if (lidos < 0) FalhaExtracao(QString::fromUtf8(zip_file_strerror(entrada.get())));
    if (lidos == 0) break;
    try {
      saida->escreve(bloco.constData(), static_cast<qsizetype>(lidos));
    } catch (const std::exception &e) {
      FalhaExtracao(QString::fromUtf8(e.what()));
    }
  }
  // Closing the entry checks its CRC.
  if (zip_fclose(entrada.release()) != 0) FalhaExtracao(QStringLiteral("o conteúdo está danificado"));
  try {
    saida->conclui();
  } catch (const std::exception &e) {
    FalhaExtracao(QString::fromUtf8(e.what()));
  }
  return destino;
}

QByteArray CompetenciaDoCabecalho(const QByteArray &cabecalho) { return cabecalho.left(6); }

Equipe LeLinhaEquipe(const QByteArray &l) {
  Equipe e;
  e.ibge = Coluna(l, 1, 6);
  e.cnes = Coluna(l, 7, 7);
  e.seq = CompletaEsquerda(Coluna(l, 14, 8), 8, "0");
  e.area = CompletaEsquerda(Coluna(l, 22, 4), 4, "0");
  e.nome = Coluna(l, 26, 60);
  e.tipo = Coluna(l, 86, 2);
  e.inicio = Coluna(l, 88, 8);
  e.fim = Coluna(l, 96, 8);
  e.ine = Coluna(l, 104, 10);
  return e;
}

void EsvaziaEquipes(TRUX_Data_Module &dm) {
  try {
    Query &q = dm.QryAux;
    q.close();
    q.setSql("DELETE FROM S_EQESF");
    q.execSql();
    q.close();
    dm.commit();
  } catch (...) {
    dm.rollback();
    throw;
  }
}

void ImportaEquipes(TRUX_Data_Module &dm, const QList<QByteArray> &linhas, const std::function<void(int)> &andamento) {
  try {
    const QByteArray competencia = linhas.isEmpty() ? QByteArray() : CompetenciaDoCabecalho(linhas.front());
    Query &q = dm.QryAux;
    q.close();
    q.setSql(
        "INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_CNES, ESF_SEQ, ESF_AREA, ESF_NOME, ESF_TIPO, "
        "ESF_DT_VIGENCIA_INICIAL, ESF_DT_VIGENCIA_FINAL, ESF_INE) VALUES (:ESF_CMP, :ESF_IBGE, :ESF_CNES, :ESF_SEQ, "
        ":ESF_AREA, :ESF_NOME, :ESF_TIPO, :ESF_DT_VIGENCIA_INICIAL, :ESF_DT_VIGENCIA_FINAL, :ESF_INE)");
    for (qsizetype i = 1; i < linhas.size(); ++i) {
      const QByteArray &linha = linhas[i];
      if (!texto::EmBranco(linha)) {
        const Equipe e = LeLinhaEquipe(linha);
        q.setParam("ESF_CMP", competencia);
        q.setParam("ESF_IBGE", e.ibge);
        q.setParam("ESF_CNES", e.cnes);
        q.setParam("ESF_SEQ", e.seq);
        q.setParam("ESF_AREA", e.area);
        q.setParam("ESF_NOME", e.nome);
        q.setParam("ESF_TIPO", e.tipo);
        q.setParam("ESF_DT_VIGENCIA_INICIAL", e.inicio);
        q.setParam("ESF_DT_VIGENCIA_FINAL", e.fim);
        q.setParam("ESF_INE", e.ine);
        q.execSql();
        dm.commit();
      }
      andamento(static_cast<int>(i + 1));
    }
    q.close();
  } catch (...) {
    dm.QryAux.close();
    dm.rollback();
    throw;
  }
}

}  // namespace equipe
