#pragma once
// The values of a PDF 1.2 file as the report writer builds them: numbers, texts,
// names, arrays, dictionaries and streams, each writing its own bytes. Texts and names
// are Windows-1252 bytes. A value registered in the cross-reference table is an
// indirect object: written inside another value it becomes its reference "n 0 R".

#include <QByteArray>
#include <QSet>
#include <memory>
#include <stdexcept>
#include <vector>

class QIODevice;

// Raised for a value outside its range and for an element without a value.
class EPdfInvalidValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Raised for an operation that lacks its document, page or pages node.
class EPdfInvalidOperation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a document is written: bytes appended, the count written so far known.
class TPdfSaida {
 public:
  virtual ~TPdfSaida() = default;
  virtual void escreve(const char *dados, qsizetype n) = 0;
  void escreve(const QByteArray &b) { escreve(b.constData(), b.size()); }
  qint64 posicao() const { return posicao_; }

 protected:
  qint64 posicao_ = 0;
};

class TPdfXref;

enum class TipoObjeto { Direto, Indireto, Referencia };

class TPdfObject {
 public:
  virtual ~TPdfObject() = default;
  // Writes the value itself (an indirect object's own body, never its reference).
  virtual void WriteValueToStream(TPdfSaida &s) const = 0;
  // Writes the value as it appears inside another value.
  void WriteToStream(TPdfSaida &s) const;

  int ObjectNumber = -1;
  int GenerationNumber = 0;
  TipoObjeto ObjectType = TipoObjeto::Direto;
};

class TPdfVirtualObject : public TPdfObject {
 public:
  explicit TPdfVirtualObject(int numero) {
    ObjectNumber = numero;
    ObjectType = TipoObjeto::Referencia;
  }
  void WriteValueToStream(TPdfSaida &s) const override;
};

class TPdfNull : public TPdfObject {
 public:
  void WriteValueToStream(TPdfSaida &s) const override;
};

class TPdfNumber : public TPdfObject {
 public:
  explicit TPdfNumber(qint32 v = 0) : Value(v) {}
  void WriteValueToStream(TPdfSaida &s) const override;
  qint32 Value;
};

class TPdfText : public TPdfObject {
 public:
  explicit TPdfText(QByteArray v = {}) : Value(std::move(v)) {}
  void WriteValueToStream(TPdfSaida &s) const override;
  QByteArray Value;
};

class TPdfName : public TPdfObject {
 public:
  explicit TPdfName(QByteArray v = {}) : Value(std::move(v)) {}
  void WriteValueToStream(TPdfSaida &s) const override;
  QByteArray Value;
};

class TPdfBinary : public TPdfObject {
 public:
  void WriteValueToStream(TPdfSaida &s) const override;
  QByteArray Dados;
};

// Containers own their values. A value that is an indirect object stays owned by the
// cross-reference table: the container keeps a reference to it instead.
class TPdfArray : public TPdfObject {
 public:
  explicit TPdfArray(TPdfXref *xref = nullptr) : xref_(xref) {}
  void WriteValueToStream(TPdfSaida &s) const override;
  // Adds `v` (or a reference to it when it is indirect); a value already held (the
  // same object or a reference to the same number) is ignored.
  void AddItem(std::unique_ptr<TPdfObject> v);
  void AddItem(TPdfObject *indireto);
  int ItemCount() const { return static_cast<int>(itens_.size()); }
  TPdfObject *Item(int i) const { return itens_[static_cast<size_t>(i)].get(); }

 private:
  TPdfXref *xref_;
  std::vector<std::unique_ptr<TPdfObject>> itens_;
  QSet<int> referencias_;  // object numbers already referred to
};

class TPdfDictionary : public TPdfObject {
 public:
  explicit TPdfDictionary(TPdfXref *xref = nullptr) : xref_(xref) {}
  void WriteValueToStream(TPdfSaida &s) const override;
  // Removes an element of the key, then appends the new one (output follows insertion).
  void AddItem(const QByteArray &chave, std::unique_ptr<TPdfObject> v, bool interno = false);
  void AddItem(const QByteArray &chave, TPdfObject *indireto);
  void AddInternalItem(const QByteArray &chave, std::unique_ptr<TPdfObject> v) { AddItem(chave, std::move(v), true); }
  void RemoveItem(const QByteArray &chave);
  // The element's value, a reference resolved through the cross-reference table;
  // nullptr when the key is absent.
  TPdfObject *ValueByName(const QByteArray &chave) const;
  TPdfDictionary *PdfDictionaryByName(const QByteArray &chave) const;
  TPdfArray *PdfArrayByName(const QByteArray &chave) const;
  TPdfNumber *PdfNumberByName(const QByteArray &chave) const;
  // The name's bytes; empty when the key is absent or not a name.
  QByteArray PdfNameByName(const QByteArray &chave) const;

 private:
  struct Elemento {
    QByteArray chave;
    std::unique_ptr<TPdfObject> valor;
    bool interno;
  };
  TPdfXref *xref_;
  std::vector<Elemento> elementos_;
};

// A stream: its dictionary (Length and Filter) and its bytes. The bytes may be moved
// to the document's spool file once complete (Guarda), so that a long document does
// not hold every page in memory.
class TPdfStream : public TPdfObject {
 public:
  explicit TPdfStream(TPdfXref *xref);
  void WriteValueToStream(TPdfSaida &s) const override;
  TPdfDictionary &Attributes() { return atributos_; }
  QByteArray &Stream() { return dados_; }
  // Moves the bytes to the end of `spool` (opened for reading and writing), which is at
  // `fim` bytes; `fim` moves past them.
  void Guarda(QIODevice &spool, qint64 &fim);

 private:
  TPdfDictionary atributos_;
  QByteArray dados_;
  QIODevice *spool_ = nullptr;
  qint64 inicioSpool_ = 0;
  qint64 tamanho_ = 0;
};

// Escaped forms of a text operand "(…)" and of a name (without its "/").
QByteArray EscapeText(const QByteArray &t);
// The same escaped text appended to `destino`.
void AcrescentaEscapado(QByteArray &destino, const QByteArray &t);
QByteArray EscapeName(const QByteArray &n);
// A number of a content stream: rounded to two decimals, C form, no trailing zeros.
QByteArray FloatToStrR(double v);
