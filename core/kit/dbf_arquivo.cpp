/*
 * Reads DBF table files without writing them. AbreDbf reads the fixed header and the field table,
 * checks them against each other and against the file size, and prepares a block buffer; any
 * failure there releases the file before the error goes on. LeRegistroDbf then selects a 1-based
 * record, loading the block of records that holds it into f.bloco only when it differs from the
 * one already loaded, and LeCampoDbf slices a field's raw bytes from that record. ErroFatalDbf
 * carries a number for misuse and for files that cannot be opened, ErroLeituraDbf the text for
 * damaged contents.
 */
#include "core/kit/dbf_arquivo.h"

#include <QFileInfo>
#include <cstring>

#include "core/base/texto.h"

ErroFatalDbf::ErroFatalDbf(int numero, const QString &texto)
    : std::runtime_error(texto.toStdString()), numero_(numero), texto_(texto) {}

ErroLeituraDbf::ErroLeituraDbf(const QString &texto) : std::runtime_error(texto.toStdString()), texto_(texto) {}

namespace {

constexpr int kTamanhoCabecalhoFixo = 32;
constexpr int kTamanhoDescritor = 32;

// Little-endian, as the header fields are stored; the casts through quint8 keep sign extension of
// char out of the result.
quint16 le16(const char *p) {
  return static_cast<quint16>(static_cast<quint8>(p[0]) | (static_cast<quint8>(p[1]) << 8));
}

qint32 le32(const char *p) {
  const quint32 v =
      static_cast<quint32>(static_cast<quint8>(p[0])) | (static_cast<quint32>(static_cast<quint8>(p[1])) << 8) |
      (static_cast<quint32>(static_cast<quint8>(p[2])) << 16) | (static_cast<quint32>(static_cast<quint8>(p[3])) << 24);
  // A count at or above 2^31 comes out negative; AbreDbf turns that into a read error.
  return static_cast<qint32>(v);
}

QByteArray doisDigitos(int v) {
  QByteArray s = QByteArray::number(v);
  // Pads to two digits so that, for example, month 3 gives "03".
  return s.size() == 1 ? "0" + s : s;
}

[[noreturn]] void falhaLeitura(const TDbfArquivo &f, const QString &motivo) {
  throw ErroLeituraDbf(QStringLiteral("Erro de leitura no arquivo ") + f.caminho + QStringLiteral(": ") + motivo);
}

// Reads exactly `n` bytes at the current position or raises the read error.
void leExato(TDbfArquivo &f, char *destino, qint64 n, const QString &oQue) {
  // A short read, at end of file or on a device error, raises the same read error.
  const qint64 lidos = f.arquivo->read(destino, n);
  if (lidos != n) falhaLeitura(f, oQue + QStringLiteral(" menor que o anunciado."));
}

void libera(TDbfArquivo &f) {
  // Also used for a half-open file, so each step checks or resets rather than assuming an open
  // state.
  if (f.arquivo) f.arquivo->close();
  f.arquivo.reset();
  f.aberto = false;
  f.campos.clear();
  f.campos.shrink_to_fit();
  f.bloco = QByteArray();
  f.numeroBloco = -1;
  f.bytesNoBloco = 0;
  f.posicaoRegistro = 0;
  f.registroAtual = 0;
}

}  // namespace

void AbreDbf(TDbfArquivo &f, const QString &caminho) {
  // Opening over an open file releases it first.
  if (f.aberto) libera(f);
  f.caminho = caminho.left(TDbfArquivo::kTamanhoMaximoCaminho);
  f.registroAtual = 0;
  const QFileInfo info(f.caminho);
  // A cut path that names a folder finds no file either.
  if (!info.exists() || info.isDir())
    throw ErroFatalDbf(1, QStringLiteral("OPEN:Arquivo ") + f.caminho +
                              QString::fromUtf8(" não encontrado! O sistema será encerrado!"));
  // Errors before this point leave f closed and with no file; only after the assignment below does
  // the catch block have something to release.
  auto arquivo = std::make_unique<QFile>(f.caminho);
  // The reader never writes, so a read-only kit file opens like any other.
  if (!arquivo->open(QIODevice::ReadOnly))
    throw ErroFatalDbf(2, QStringLiteral("OPEN:Arquivo ") + f.caminho +
                              QString::fromUtf8(" com acesso negado! (somente leitura?), O sistema será encerrado!"));
  f.arquivo = std::move(arquivo);
  f.aberto = true;
  try {
    char h[kTamanhoCabecalhoFixo];
    leExato(f, h, sizeof h, QStringLiteral("cabeçalho"));
    const auto versao = static_cast<quint8>(h[0]);
    f.memo = versao == 0x83;
    const int ano = static_cast<quint8>(h[1]);
    // A year byte of 50 or less counts from 2000, any larger one from 1900; month and day are
    // padded, giving an eight-digit text.
    f.dataAtualizacao = QByteArray::number(ano <= 50 ? 2000 + ano : 1900 + ano) +
                        doisDigitos(static_cast<quint8>(h[2])) + doisDigitos(static_cast<quint8>(h[3]));
    f.registros = le32(h + 4);
    f.tamanhoCabecalho = le16(h + 8);
    f.tamanhoRegistro = le16(h + 10);
    f.idioma = static_cast<quint8>(h[29]);
    // The count comes from the header length (the terminator byte is not looked for);
    // it is kept in 8 bits, as the format's field count is.
    const int base = versao == 0x30 ? f.tamanhoCabecalho - 264 : f.tamanhoCabecalho - 1;
    // Example with a header of 97 bytes: base 96, 96 / 32 - 1 gives 2 fields, and 32 + 2 * 32 = 96
    // fits within 97.
    f.quantidadeCampos = static_cast<quint8>(base / kTamanhoDescritor - 1);
    // A header length that cannot hold its own field table would make the descriptors
    // run into the records.
    if (base / kTamanhoDescritor - 1 < 0 ||
        kTamanhoCabecalhoFixo + f.quantidadeCampos * kTamanhoDescritor > f.tamanhoCabecalho)
      falhaLeitura(f, QStringLiteral("tamanho de cabeçalho inválido (%1).").arg(f.tamanhoCabecalho));

    // The upper limit makes sure at least one whole record fits in a block, so LeRegistroDbf never
    // gets zero records per block.
    if (f.tamanhoRegistro == 0 || f.tamanhoRegistro > TDbfArquivo::kTamanhoBloco)
      falhaLeitura(f, QStringLiteral("tamanho de registro inválido (%1).").arg(f.tamanhoRegistro));

    f.bloco = QByteArray(TDbfArquivo::kTamanhoBloco, '\0');
    f.numeroBloco = -1;
    f.bytesNoBloco = 0;

    QByteArray descritores(f.quantidadeCampos * kTamanhoDescritor, '\0');
    leExato(f, descritores.data(), descritores.size(), QStringLiteral("tabela de campos"));
    f.campos.clear();
    f.campos.reserve(f.quantidadeCampos);
    // Offsets are computed from the field sizes in order, not read from the descriptors.
    int deslocamento = 1;  // just after the deletion mark
    for (int i = 0; i < f.quantidadeCampos; ++i) {
      const char *d = descritores.constData() + i * kTamanhoDescritor;
      CampoDbf c;
      const void *zero = std::memchr(d, '\0', 11);
      // The name ends at its first zero byte within the 11-byte slot and is cut to 10 bytes.
      const int tamanhoNome = zero ? static_cast<int>(static_cast<const char *>(zero) - d) : 11;
      c.nome = QByteArray(d, qMin(tamanhoNome, 10));
      c.tipo = d[11];
      c.tamanho = static_cast<quint8>(d[16]);
      c.decimais = static_cast<quint8>(d[17]);
      // A field table wider than the record is rejected here, so LeCampoDbf can slice any field
      // without further checks.
      if (deslocamento + c.tamanho > f.tamanhoRegistro)
        falhaLeitura(f, QStringLiteral("o campo %1 ultrapassa o fim do registro.").arg(texto::paraQString(c.nome)));
      c.deslocamento = static_cast<quint16>(deslocamento);
      deslocamento += c.tamanho;
      f.campos.push_back(std::move(c));
    }
    // The record count must be what the file holds: whole records after the header (a
    // final end-of-file byte or a partial record aside).
    const qint64 corpo = f.arquivo->size() - f.tamanhoCabecalho;
    // Example: header 97, records of 50 bytes and a file of 1098 bytes give 1001 bytes of body, 20
    // whole records, so the header must say 20.
    if (f.registros < 0 || corpo < 0 || corpo / f.tamanhoRegistro != f.registros)
      falhaLeitura(f,
                   QStringLiteral("número de registros do cabeçalho (%1) não confere com o arquivo.").arg(f.registros));
  } catch (...) {
    // Every failure after the file was opened, not only the read errors, closes and clears it
    // before the exception goes on.
    libera(f);
    throw;
  }
}

void LeRegistroDbf(TDbfArquivo &f, qint32 n) {
  if (!f.aberto)
    throw ErroFatalDbf(3, QStringLiteral("Read:Arquivo ") + f.caminho +
                              QString::fromUtf8(" não Aberto! O sistema será encerrado!"));
  if (n < 1 || n > f.registros)
    throw ErroFatalDbf(4, QStringLiteral("Read:Arquivo ") + f.caminho + QString::fromUtf8(" número de reg.inválido ") +
                              QString::number(n) + QString::fromUtf8("! O sistema será encerrado!"));
  // With porBloco records per block, record n lies in block (n-1)/porBloco at byte
  // ((n-1)%porBloco)*tamanhoRegistro; for example, 4 per block and 50-byte records put record 10
  // in block 2 at byte 50.
  const int porBloco = TDbfArquivo::kTamanhoBloco / f.tamanhoRegistro;
  const qint64 indice = static_cast<qint64>(n) - 1;
  const qint64 bloco = indice / porBloco;
  if (bloco != f.numeroBloco) {
    const qint64 inicio = f.tamanhoCabecalho + bloco * porBloco * f.tamanhoRegistro;
    // The cache is marked empty before reading, so an error raised below never leaves the old
    // block number paired with new bytes.
    f.numeroBloco = -1;
    f.bytesNoBloco = 0;
    qint64 lidos = 0;
    // A failed seek leaves lidos at 0, which the completeness check below reports as a truncated
    // record.
    if (f.arquivo->seek(inicio)) {
      lidos = f.arquivo->read(f.bloco.data(), static_cast<qint64>(porBloco) * f.tamanhoRegistro);
      if (lidos < 0) falhaLeitura(f, f.arquivo->errorString());
    }
    f.numeroBloco = bloco;
    f.bytesNoBloco = static_cast<int>(lidos);
  }
  const int posicao = static_cast<int>(indice % porBloco) * f.tamanhoRegistro;
  // A short last block is normal; a record the file does not wholly hold is not.
  if (posicao + f.tamanhoRegistro > f.bytesNoBloco)
    falhaLeitura(f, QStringLiteral("o registro %1 está incompleto (arquivo truncado).").arg(n));
  // Only the position moves; the field bytes are sliced later by LeCampoDbf.
  f.posicaoRegistro = posicao;
  f.registroAtual = n;
}

int IndiceCampoDbf(const TDbfArquivo &f, const QByteArray &nome) {
  // Only the asked name is upper-cased; stored names are compared as they were read.
  const QByteArray procurado = texto::Maiuscula(nome);
  int achado = 0;
  for (size_t i = 0; i < f.campos.size(); ++i)
    if (f.campos[i].nome == procurado) achado = static_cast<int>(i) + 1;
  return achado;
}

QByteArray LeCampoDbf(const TDbfArquivo &f, int indice) {
  // A closed file, no record read yet or a field index outside 1..field count give an empty array
  // instead of an error.
  if (!f.aberto || f.registroAtual == 0 || indice < 1 || indice > static_cast<int>(f.campos.size())) return {};
  const CampoDbf &c = f.campos[static_cast<size_t>(indice) - 1];
  // Raw bytes of the field, padding included; no trimming or conversion.
  return QByteArray(f.bloco.constData() + f.posicaoRegistro + c.deslocamento, c.tamanho);
}

void FechaDbf(TDbfArquivo &f) {
  // Closing a file that is not open is reported as fatal error 5, unlike the silent release
  // AbreDbf does.
  if (!f.aberto)
    throw ErroFatalDbf(5, QStringLiteral("CLOSE:Arquivo ") + f.caminho +
                              QString::fromUtf8(" não aberto! O sistema será encerrado!"));
  libera(f);
}
