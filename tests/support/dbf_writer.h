#pragma once
// Writes small dBASE table files for the tests and the benchmark: the header, the field
// descriptors, a terminator and the records, as the kit's files are laid out. Values are
// fitted to their field: character fields left-aligned, numeric fields right-aligned,
// both blank-filled and cut at the width. The bytes can be patched afterwards to make a
// damaged file.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

struct CampoDbfEscrito {
  QByteArray nome;
  char tipo = 'C';
  int tamanho = 1;
  int decimais = 0;
};

class EscritorDbf {
 public:
  explicit EscritorDbf(std::vector<CampoDbfEscrito> campos);

  // Version byte (0x03 by default; 0x30 adds the 263-byte backlink area to the header).
  EscritorDbf &versao(quint8 v);
  // Update date bytes: year (since 1900, modulo 100 as the format stores it), month, day.
  EscritorDbf &data(quint8 ano, quint8 mes, quint8 dia);
  EscritorDbf &idioma(quint8 byte);

  // One record, values in field order (missing ones blank).
  EscritorDbf &registro(std::initializer_list<QByteArray> valores, bool apagado = false);
  EscritorDbf &registro(const std::vector<QByteArray> &valores, bool apagado = false);

  int tamanhoCabecalho() const;
  int tamanhoRegistro() const;
  int quantidadeRegistros() const { return registros_; }

  // The whole file (with the 0x1A end mark).
  QByteArray bytes() const;
  // Writes the file; throws std::runtime_error when it cannot.
  void grava(const QString &caminho) const;

 private:
  std::vector<CampoDbfEscrito> campos_;
  quint8 versao_ = 0x03;
  quint8 ano_ = 124, mes_ = 1, dia_ = 15;
  quint8 idioma_ = 0;
  int registros_ = 0;
  QByteArray dados_;
};

// Writes a file streaming its records, for files too large to build in memory twice.
class EscritorDbfArquivo {
 public:
  EscritorDbfArquivo(const QString &caminho, std::vector<CampoDbfEscrito> campos);
  ~EscritorDbfArquivo();
  EscritorDbfArquivo(const EscritorDbfArquivo &) = delete;
  EscritorDbfArquivo &operator=(const EscritorDbfArquivo &) = delete;
  void registro(const std::vector<QByteArray> &valores);
  // Writes the record count into the header and closes the file.
  void fecha();

 private:
  struct Estado;
  std::unique_ptr<Estado> e_;
};

// The fields of the kit's files as the tests and the benchmark write them, by file name
// without extension ("S_PA", "S_CDN", "S_PACID", "S_PACBO", "CADMUN", "S_CID", "S_PAPA",
// "S_PASRV", "S_PAREGR", "S_CEP"); empty for another name.
std::vector<CampoDbfEscrito> CamposKit(const QByteArray &arquivo);

// A small kit in a temporary folder: one row per file unless a test changes `linhas`
// (values in the order of CamposKit), written by grava() under the mixed-case names of
// `nomes`.
class KitTeste {
 public:
  KitTeste();
  QTemporaryDir dir;
  std::map<QByteArray, std::vector<std::vector<QByteArray>>> linhas;
  std::map<QByteArray, QString> nomes;
  QString pasta() const { return dir.path(); }
  QString caminho(const QByteArray &arquivo) const { return dir.filePath(nomes.at(arquivo)); }
  void grava() const;
  // Deletes the file and leaves it out of later writes.
  void remove(const QByteArray &arquivo);
};
