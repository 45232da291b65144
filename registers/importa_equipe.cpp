/*
 * Extracts the team text file from a zip archive with libzip, counts its lines, empties S_EQESF
 * and loads the lines into it. ExtraiArquivoEquipes chooses the entry through EntradaEquipes and
 * streams it in 64 KiB blocks to an ArquivoSaida under a size cap. MotivoZip turns libzip errors
 * into Portuguese reasons. ContaLinhasEquipes and ImportaEquipes both decide through
 * LinhaDeEquipe, so a file the count accepts has at least one line the import stores.
 * EsvaziaEquipes and ImportaEquipes both work on dm.QryAux and close it before reuse and on
 * failure.
 */
#include "registers/importa_equipe.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <zip.h>

#include "core/base/arquivo_saida.h"
#include "core/base/divisor_linhas.h"
#include "core/base/funcoes_padrao.h"
#include "core/base/hora_de_eventos.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/db/chamada_longa.h"
#include "core/db/data_module.h"
#include "core/db/inicio_execucao.h"
#include "core/db/pedacos.h"
#include "core/db/query.h"

namespace equipe {

namespace {

// Deleter for the archive handle: zip_discard frees it without writing anything back.
struct FechaZip {
  void operator()(zip_t *z) const { zip_discard(z); }
};
// Deleter for the open entry on early exits; the normal path releases it and calls zip_fclose
// itself so that the result can be checked.
struct FechaEntrada {
  void operator()(zip_file_t *f) const { zip_fclose(f); }
};

// What a libzip error means to the operator. The library's own text (English) follows
// only where it carries what the code cannot: the system's reason.
QString MotivoZip(zip_error_t *e) {
  // Built before the switch, though only the open, read and default cases use it; for those it
  // also carries the system's reason.
  const QString biblioteca = QString::fromUtf8(zip_error_strerror(e));
  switch (zip_error_code_zip(e)) {
    case ZIP_ER_NOZIP: return QStringLiteral("não é um arquivo compactado (zip)");
    case ZIP_ER_NOENT: return QStringLiteral("o arquivo não existe");
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF: return QStringLiteral("o arquivo compactado está danificado");
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB: return QStringLiteral("o conteúdo compactado está danificado");
    case ZIP_ER_MEMORY: return QStringLiteral("memória insuficiente");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("o método de compressão não é suportado");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("o arquivo compactado é protegido por senha");
    case ZIP_ER_OPEN: return QStringLiteral("o arquivo não pôde ser aberto (%1)").arg(biblioteca);
    case ZIP_ER_READ:
    case ZIP_ER_SEEK: return QStringLiteral("o arquivo não pôde ser lido (%1)").arg(biblioteca);
    default: return QStringLiteral("erro do arquivo compactado (%1)").arg(biblioteca);
  }
}

// Every failure after the archive has opened goes through here, so ErroExtracao always names the
// entry file; an archive that cannot be opened raises plain std::runtime_error instead.
[[noreturn]] void FalhaExtracao(const QString &motivo) {
  throw ErroExtracao(QStringLiteral("Não foi possível extrair %1: %2")
                         .arg(QString::fromLatin1(kArquivoEquipes), motivo)
                         .toStdString());
}

bool EhArquivoEquipes(const char *nome) {
  const QString n = QString::fromUtf8(nome);
  // lastIndexOf gives -1 when there is no separator, so barra + 1 is 0 and the whole name is
  // compared; "dados\equipesesfbrasil.TXT" has its separator at 5, and "equipesesfbrasil.TXT"
  // matches regardless of case.
  const qsizetype barra = std::max(n.lastIndexOf(QLatin1Char('/')), n.lastIndexOf(QLatin1Char('\\')));
  return n.mid(barra + 1).compare(QLatin1String(kArquivoEquipes), Qt::CaseInsensitive) == 0;
}

// The index of the entry to extract (the exact name first, else the first base-name
// match), or -1.
zip_int64_t EntradaEquipes(zip_t *z) {
  const zip_int64_t n = zip_get_num_entries(z, 0);
  zip_int64_t primeira = -1;
  for (zip_int64_t i = 0; i < n; ++i) {
    const char *nome = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    // Entries whose name cannot be read are skipped rather than failing the search.
    if (!nome) continue;
    // An exact match returns at once, even when an earlier entry already matched by base name.
    if (std::strcmp(nome, kArquivoEquipes) == 0) return i;
    if (primeira < 0 && EhArquivoEquipes(nome)) primeira = i;
  }
  return primeira;
}

QString TamanhoExcedido() {
  // With the 256 MiB cap this reads "o arquivo tem mais de 256 MB".
  return QStringLiteral("o arquivo tem mais de %1 MB").arg(kTamanhoMaximoArquivoEquipes / (1024 * 1024));
}

// Bytes [inicio, inicio + tamanho) of the line (1-based start), a control byte as a
// blank, trimmed.
QByteArray Coluna(const QByteArray &linha, int inicio, int tamanho) {
  // mid is 0-based, hence inicio - 1; a start past the end of a short line gives an empty field,
  // e.g. Coluna(l, 104, 10) on a 90-byte line.
  return texto::Trim(texto::ControlesEmBranco(linha.mid(inicio - 1, tamanho)));
}

// A line after the header that the import stores: not blank, in its kept bytes or past them.
bool LinhaDeEquipe(const QByteArray &linha, const LeitorLinhas &linhas) {
  return !texto::EmBranco(linha) || linhas.textoAlem();
}

}  // namespace

// Function-local static: one observer for the whole process, returned by reference so that a
// caller can assign it.
std::function<void(qint64)> &ObservadorDeExtracao() {
  static std::function<void(qint64)> observador;
  return observador;
}

QString ExtraiArquivoEquipes(const QString &arquivoZip, const TestaParada &parar) {
  const QFileInfo info(arquivoZip);
  // The destination uses the fixed name in the archive's folder, so the entry's stored path is
  // never used.
  const QString destino = QDir(info.absolutePath()).filePath(QString::fromLatin1(kArquivoEquipes));
  // An earlier extraction must never be taken for this archive's file.
  if (QFile::exists(destino) && !QFile::remove(destino))
    FalhaExtracao(QStringLiteral("o arquivo anterior %1 não pôde ser excluído").arg(destino));

  // On failure zip_open only fills an integer code; it is wrapped in a zip_error_t for MotivoZip
  // and then released.
  int erro = 0;
  std::unique_ptr<zip_t, FechaZip> z(zip_open(QFile::encodeName(arquivoZip).constData(), ZIP_RDONLY, &erro));
  if (!z) {
    zip_error_t e;
    zip_error_init_with_code(&e, erro);
    const QString motivo = MotivoZip(&e);
    zip_error_fini(&e);
    throw std::runtime_error(
        QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(arquivoZip, motivo).toStdString());
  }

  const zip_int64_t indice = EntradaEquipes(z.get());
  if (indice < 0) FalhaExtracao(QStringLiteral("o arquivo compactado não o contém"));
  zip_stat_t estado;
  zip_stat_init(&estado);
  // Early refusal, made only when the stat succeeds and reports a size; otherwise the running
  // count in the loop enforces the cap.
  if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(indice), 0, &estado) == 0 && (estado.valid & ZIP_STAT_SIZE) &&
      estado.size > static_cast<zip_uint64_t>(kTamanhoMaximoArquivoEquipes))
    FalhaExtracao(TamanhoExcedido());

  std::unique_ptr<zip_file_t, FechaEntrada> entrada(zip_fopen_index(z.get(), static_cast<zip_uint64_t>(indice), 0));
  // A failed open of the entry leaves its reason in the archive's error, not in an entry's.
  if (!entrada) FalhaExtracao(MotivoZip(zip_get_error(z.get())));
  // Optional, so that a failing constructor can be caught and reported as ErroExtracao while the
  // output still lives past the try.
  std::optional<ArquivoSaida> saida;
  try {
    saida.emplace(destino);
  } catch (const std::exception &e) {
    FalhaExtracao(QString::fromUtf8(e.what()));
  }
  // Left uninitialized because every read overwrites the bytes it uses.
  QByteArray bloco(64 * 1024, Qt::Uninitialized);
  // The stored size is only the archive's word: the bytes are counted as they come.
  qint64 total = 0;
  const std::function<void(qint64)> &observador = ObservadorDeExtracao();
  for (;;) {
    // The first call reports 0, and every call comes before the stop test of its block.
    if (observador) observador(total);
    VerificaParada(parar);
    const zip_int64_t lidos = zip_fread(entrada.get(), bloco.data(), static_cast<zip_uint64_t>(bloco.size()));
    if (lidos < 0) FalhaExtracao(MotivoZip(zip_file_get_error(entrada.get())));
    if (lidos == 0) break;
    total += lidos;
    // Example: a block that brings the total to 268435457 bytes fails even when the stored size
    // claimed less.
    if (total > kTamanhoMaximoArquivoEquipes) FalhaExtracao(TamanhoExcedido());
    try {
      saida->escreve(bloco.constData(), static_cast<qsizetype>(lidos));
    } catch (const std::exception &e) {
      FalhaExtracao(QString::fromUtf8(e.what()));
    }
  }
  // Closing the entry checks its CRC.
  if (zip_fclose(entrada.release()) != 0) FalhaExtracao(QStringLiteral("o conteúdo está danificado"));
  try {
    // Concluded only after the entry has passed its check, so a damaged entry never yields a
    // finished file.
    saida->conclui();
  } catch (const std::exception &e) {
    FalhaExtracao(QString::fromUtf8(e.what()));
  }
  return destino;
}

// A header shorter than 6 bytes yields what it has.
QByteArray CompetenciaDoCabecalho(const QByteArray &cabecalho) { return cabecalho.left(6); }

Equipe LeLinhaEquipe(const QByteArray &l) {
  Equipe e;
  // The columns run 1-6, 7-13, 14-21, 22-25, 26-85, 86-87, 88-95, 96-103 and 104-113, so the last
  // one ends at kTamanhoLinhaEquipe.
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

qsizetype ContaLinhasEquipes(const QString &arquivo, const TestaParada &parar) {
  LeitorLinhas linhas(arquivo, kTamanhoLinhaEquipe);
  QByteArray linha;
  qsizetype total = 0;
  bool temEquipe = false;
  while (linhas.proxima(linha)) {
    VerificaParada(parar);
    // Only lines after the header are tested, and only until one passes; a header plus one blank
    // line counts 2 and still fails.
    if (total > 0 && !temEquipe) temEquipe = LinhaDeEquipe(linha, linhas);
    ++total;
  }
  if (!temEquipe) FalhaExtracao(QStringLiteral("o arquivo não tem nenhuma equipe"));
  return total;
}

void EsvaziaEquipes(TRUX_Data_Module &dm, const TestaParada &parar) {
  const InicioDaExecucao inicio(dm, parar);
  // Closed so that no earlier statement stays open on it during the deletion.
  dm.QryAux.close();
  // In pieces: a stop in it then leaves the undo to the whole transaction's rollback.
  ExcluiEmPedacos(dm, parar, kEsvaziaEquipes, "S_EQESF");
  // Unlike the deletion, the commit is run to its end even when a stop is asked; the stop is acted
  // on afterwards.
  ChamadaAteOFim(dm.attachment(), parar, "COMMIT do esvaziamento", [&dm] { dm.commit(); });
  // The first reader of the table clears the versions the deletion left: this one, as a
  // long call, rather than the loading's first inserts on the window's thread.
  ChamadaLonga(dm.attachment(), parar, "SELECT COUNT(*) FROM S_EQESF", [&dm] {
    Query &q = dm.QryAux;
    q.setSql("SELECT COUNT(*) FROM S_EQESF");
    q.open();
    q.close();
  });
  // Nothing of the file is stored after a stop that came during the commit.
  ParaSePedido(parar);
}

void ImportaEquipes(TRUX_Data_Module &dm, LeitorLinhas &linhas, const std::function<void(int)> &andamento) {
  const InicioDaExecucao inicio(dm);
  try {
    QByteArray linha;
    // An empty file stores nothing and never calls andamento.
    if (!linhas.proxima(linha)) return;
    const QByteArray competencia = CompetenciaDoCabecalho(linha);
    andamento(1);
    Query &q = dm.QryAux;
    q.close();
    q.setSql(
        "INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_CNES, ESF_SEQ, ESF_AREA, ESF_NOME, ESF_TIPO, "
        "ESF_DT_VIGENCIA_INICIAL, ESF_DT_VIGENCIA_FINAL, ESF_INE) VALUES (:ESF_CMP, :ESF_IBGE, :ESF_CNES, :ESF_SEQ, "
        ":ESF_AREA, :ESF_NOME, :ESF_TIPO, :ESF_DT_VIGENCIA_INICIAL, :ESF_DT_VIGENCIA_FINAL, :ESF_INE)");
    // feitas is the line number in the file, header included: the third line reports 3.
    for (int feitas = 2; linhas.proxima(linha); ++feitas) {
      if (LinhaDeEquipe(linha, linhas)) {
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
        // Committed row by row, so a later failure or cancel keeps the rows already stored.
        dm.commit();
      }
      andamento(feitas);
    }
    q.close();
  } catch (...) {
    dm.QryAux.close();
    throw;
  }
}

}  // namespace equipe
