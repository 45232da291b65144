#pragma once
// LeDBF32: reads a dBASE table file (.DBF) record by record and field by field, by
// field name. Read only; it knows nothing of the database. One reader per open file,
// owned by the caller, closed before it is reused:
//
//   TDbfArquivo f;
//   AbreDbf(f, path);
//   for (qint32 n = 1; n <= f.registros; ++n) {
//     LeRegistroDbf(f, n);
//     QByteArray v = LeCampoDbf(f, IndiceCampoDbf(f, "PA_ID"));
//   }
//   FechaDbf(f);
//
// Two kinds of failure, both thrown:
// - ErroFatalDbf: the five faults that end the program (file missing, file that cannot
//   be opened, record read on a closed reader, record number out of range, closing a
//   closed reader). The caller undoes its pending work, shows the text in an error box
//   and ends the program.
// - ErroLeituraDbf: a damaged file (header or field table shorter than announced, a
//   record length of 0 or above the block, fields that run past the record, a record
//   cut short by the end of the file). It ends only the calling operation.
// Every access to the file's bytes is bounds-checked: no fault of the file reads
// outside the buffers.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <stdexcept>
#include <vector>

// The text of one of the five fatal faults, as the operator reads it.
class ErroFatalDbf : public std::runtime_error {
 public:
  ErroFatalDbf(int numero, const QString &texto);
  int numero() const { return numero_; }
  const QString &texto() const { return texto_; }

 private:
  int numero_;
  QString texto_;
};

// A file whose contents are damaged; the text names the file and the fault.
class ErroLeituraDbf : public std::runtime_error {
 public:
  explicit ErroLeituraDbf(const QString &texto);
  const QString &texto() const { return texto_; }

 private:
  QString texto_;
};

struct CampoDbf {
  QByteArray nome;  // as stored in the file (up to 10 bytes, no case folding)
  char tipo = ' ';
  quint8 tamanho = 0;
  quint8 decimais = 0;
  quint16 deslocamento = 0;  // offset inside the record; the first field is at 1
};

struct TDbfArquivo {
  static constexpr int kTamanhoBloco = 8001;
  static constexpr int kTamanhoMaximoCaminho = 64;

  QString caminho;  // at most 64 characters
  bool aberto = false;
  bool memo = false;           // version byte 0x83
  QByteArray dataAtualizacao;  // "AAAAMMDD"
  qint32 registros = 0;
  quint16 tamanhoCabecalho = 0;
  quint16 tamanhoRegistro = 0;  // deletion mark included
  quint8 quantidadeCampos = 0;
  quint8 idioma = 0;  // language driver byte
  std::vector<CampoDbf> campos;

  int posicaoRegistro = 0;   // offset of the current record inside the block buffer
  qint32 registroAtual = 0;  // 1-based; 0 before the first read
  QByteArray bloco;          // kTamanhoBloco bytes while open
  qint64 numeroBloco = -1;   // block held in the buffer; -1 for none
  int bytesNoBloco = 0;      // bytes actually read into the buffer

  std::unique_ptr<QFile> arquivo;
};

// Opens `caminho` (cut to its first 64 characters) and reads the header and the field
// table. Throws ErroFatalDbf 1 (missing) or 2 (cannot be opened for reading), or
// ErroLeituraDbf for a damaged header or field table.
void AbreDbf(TDbfArquivo &f, const QString &caminho);

// Makes record n (1 to the record count) current, reading its block when the buffer
// holds another. ErroFatalDbf 3 (reader closed) or 4 (n out of range); ErroLeituraDbf
// when the file ends before the record does. Deleted records are returned like others.
void LeRegistroDbf(TDbfArquivo &f, qint32 n);

// 1-based index of the last field whose stored name equals `nome` upper-cased; 0 when none.
int IndiceCampoDbf(const TDbfArquivo &f, const QByteArray &nome);

// The raw bytes of field `indice` of the current record, exactly its width long, with
// no trimming or conversion. An empty text for an index outside 1..field count or when
// no record is current.
QByteArray LeCampoDbf(const TDbfArquivo &f, int indice);

// Closes the file and releases the field table and the buffer. ErroFatalDbf 5 when the
// reader is not open.
void FechaDbf(TDbfArquivo &f);
