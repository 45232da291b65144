/*
 * Writes PDF values as bytes and builds the containers that hold them. WriteToStream writes a
 * direct value inline and any other value as an "n g R" reference. Arrays and dictionaries own
 * their direct values and hold TPdfVirtualObject references for indirect ones. Dictionary lookups
 * resolve those references through the cross-reference table. A stream can move its bytes to a
 * spool file with Guarda and copies them back in blocks when written. The escaping helpers and
 * FloatToStrR produce the text of strings, names and content-stream numbers.
 */
#include "exchange/relatorio/embedded_pdf_types.h"

#include <QIODevice>
#include <cmath>
#include <cstdio>

#include "exchange/relatorio/embedded_pdf_doc.h"

namespace {
// Ends each dictionary entry and surrounds the "stream" keyword.
const QByteArray kCrLf = "\r\n";
}

// For example, an indirect object 7 of generation 0 is written inside another value as "7 0 R".
void TPdfObject::WriteToStream(TPdfSaida &s) const {
  if (ObjectType == TipoObjeto::Direto)
    WriteValueToStream(s);
  else
    s.escreve(QByteArray::number(ObjectNumber) + ' ' + QByteArray::number(GenerationNumber) + " R");
}

// A reference's own body is its "n g R" text, so it reads the same whichever way it is written.
void TPdfVirtualObject::WriteValueToStream(TPdfSaida &s) const {
  s.escreve(QByteArray::number(ObjectNumber) + ' ' + QByteArray::number(GenerationNumber) + " R");
}

void TPdfNull::WriteValueToStream(TPdfSaida &s) const { s.escreve("null"); }

// Value is a qint32, so the number is written as an integer with no decimal point.
void TPdfNumber::WriteValueToStream(TPdfSaida &s) const { s.escreve(QByteArray::number(Value)); }

void TPdfText::WriteValueToStream(TPdfSaida &s) const { s.escreve('(' + EscapeText(Value) + ')'); }

void TPdfName::WriteValueToStream(TPdfSaida &s) const { s.escreve('/' + EscapeName(Value)); }

void TPdfBinary::WriteValueToStream(TPdfSaida &s) const { s.escreve(Dados); }

namespace {
// The value a container keeps for `v`: a reference when it is indirect.
std::unique_ptr<TPdfObject> Guardado(std::unique_ptr<TPdfObject> v) {
  if (!v) throw EPdfInvalidValue("internal error. wrong object.");
  // An indirect object must come through the pointer overload, which stores a reference instead of
  // taking ownership.
  if (v->ObjectType == TipoObjeto::Indireto)
    throw EPdfInvalidOperation("AddObject --wrong object type.");  // owned by the table
  return v;
}
std::unique_ptr<TPdfObject> Referencia(TPdfObject *indireto) {
  if (!indireto) throw EPdfInvalidValue("internal error. wrong object.");
  if (indireto->ObjectType == TipoObjeto::Direto) throw EPdfInvalidOperation("AddObject --wrong object type.");
  // The new reference carries only the number; its generation keeps the default 0.
  return std::make_unique<TPdfVirtualObject>(indireto->ObjectNumber);
}
}  // namespace

// Each item is followed by a space, e.g. three numbers give "[1 2 3 ]".
void TPdfArray::WriteValueToStream(TPdfSaida &s) const {
  s.escreve("[");
  for (const auto &i : itens_) {
    i->WriteToStream(s);
    s.escreve(" ");
  }
  s.escreve("]");
}

void TPdfArray::AddItem(std::unique_ptr<TPdfObject> v) { itens_.push_back(Guardado(std::move(v))); }

void TPdfArray::AddItem(TPdfObject *indireto) {
  auto ref = Referencia(indireto);
  // A second reference to the same object number is dropped, and the first one keeps its position.
  if (referencias_.contains(ref->ObjectNumber)) return;
  referencias_.insert(ref->ObjectNumber);
  itens_.push_back(std::move(ref));
}

void TPdfDictionary::WriteValueToStream(TPdfSaida &s) const {
  s.escreve("<<" + kCrLf);
  for (const auto &e : elementos_) {
    // Internal elements stay available to ValueByName but are never written.
    if (e.interno) continue;
    s.escreve('/' + EscapeName(e.chave) + ' ');
    e.valor->WriteToStream(s);
    s.escreve(kCrLf);
  }
  s.escreve(">>");
}

void TPdfDictionary::AddItem(const QByteArray &chave, std::unique_ptr<TPdfObject> v, bool interno) {
  v = Guardado(std::move(v));
  // Replacing a key moves it to the end, so the output order follows the latest insertion.
  RemoveItem(chave);
  elementos_.push_back({chave, std::move(v), interno});
}

void TPdfDictionary::AddItem(const QByteArray &chave, TPdfObject *indireto) {
  auto ref = Referencia(indireto);
  RemoveItem(chave);
  elementos_.push_back({chave, std::move(ref), false});
}

void TPdfDictionary::RemoveItem(const QByteArray &chave) {
  for (auto it = elementos_.begin(); it != elementos_.end(); ++it)
    if (it->chave == chave) {
      // Only the first match is erased; AddItem keeps keys unique, so at most one exists.
      elementos_.erase(it);
      return;
    }
}

TPdfObject *TPdfDictionary::ValueByName(const QByteArray &chave) const {
  for (const auto &e : elementos_)
    if (e.chave == chave) {
      // Without an xref_ the reference object itself is returned, not the object it names.
      if (e.valor->ObjectType == TipoObjeto::Referencia && xref_) return xref_->GetObject(e.valor->ObjectNumber);
      return e.valor.get();
    }
  return nullptr;
}

TPdfDictionary *TPdfDictionary::PdfDictionaryByName(const QByteArray &chave) const {
  // The cast gives nullptr both when the key is absent and when the value is of another type.
  return dynamic_cast<TPdfDictionary *>(ValueByName(chave));
}
TPdfArray *TPdfDictionary::PdfArrayByName(const QByteArray &chave) const {
  return dynamic_cast<TPdfArray *>(ValueByName(chave));
}
TPdfNumber *TPdfDictionary::PdfNumberByName(const QByteArray &chave) const {
  return dynamic_cast<TPdfNumber *>(ValueByName(chave));
}

QByteArray TPdfDictionary::PdfNameByName(const QByteArray &chave) const {
  auto *n = dynamic_cast<TPdfName *>(ValueByName(chave));
  return n ? n->Value : QByteArray();
}

TPdfStream::TPdfStream(TPdfXref *xref) : atributos_(xref) {
  // Length is a placeholder that WriteValueToStream overwrites, and Filter starts as an empty
  // array.
  atributos_.AddItem("Length", std::make_unique<TPdfNumber>(0));
  atributos_.AddItem("Filter", std::make_unique<TPdfArray>(xref));
}

void TPdfStream::Guarda(QIODevice &spool, qint64 &fim) {
  // A second call returns at once, because the bytes already live in the spool.
  if (spool_) return;
  inicioSpool_ = fim;
  // Pages follow one another: the file is usually where the last one ended already.
  if ((spool.pos() != fim && !spool.seek(fim)) || spool.write(dados_) != dados_.size())
    throw std::runtime_error(
        ("Não foi possível gravar o arquivo temporário do PDF: " + spool.errorString()).toStdString());
  // The size is recorded before dados_ is cleared. For example, fim 1000 and 300 bytes place the
  // data at 1000..1299 and move fim to 1300.
  tamanho_ = dados_.size();
  fim += tamanho_;
  spool_ = &spool;
  // Releasing the buffer frees the page's memory.
  dados_ = QByteArray();
}

void TPdfStream::WriteValueToStream(TPdfSaida &s) const {
  // The length of the data, set in place so that it stays before Filter.
  const qint64 n = spool_ ? tamanho_ : dados_.size();
  // This works from a const method because PdfNumberByName returns a non-const pointer into
  // atributos_.
  atributos_.PdfNumberByName("Length")->Value = static_cast<qint32>(n);
  atributos_.WriteValueToStream(s);
  s.escreve(kCrLf + "stream" + kCrLf);
  if (!spool_) {
    s.escreve(dados_);
  } else {
    // The pages are written in the order they were kept: each usually starts where the
    // last one read ended.
    if (spool_->pos() != inicioSpool_ && !spool_->seek(inicioSpool_))
      throw std::runtime_error(
          ("Não foi possível ler o arquivo temporário do PDF: " + spool_->errorString()).toStdString());
    qint64 falta = tamanho_;
    while (falta > 0) {
      // Copies in blocks of at most 1 MiB, so a large page is never read into memory whole.
      const QByteArray bloco = spool_->read(std::min<qint64>(falta, 1 << 20));
      // An empty read before all tamanho_ bytes arrive means the spool is short or failed.
      if (bloco.isEmpty())
        throw std::runtime_error(
            ("Não foi possível ler o arquivo temporário do PDF: " + spool_->errorString()).toStdString());
      s.escreve(bloco);
      falta -= bloco.size();
    }
  }
  // The newline before endstream is not counted in Length.
  s.escreve("\nendstream");
}

QByteArray EscapeText(const QByteArray &t) {
  QByteArray r;
  r.reserve(t.size() + 8);
  AcrescentaEscapado(r, t);
  return r;
}

void AcrescentaEscapado(QByteArray &r, const QByteArray &t) {
  for (const char c : t) {
    // Parentheses and backslash get a backslash, control characters get letter escapes, and every
    // other byte, high Windows-1252 ones included, passes unchanged.
    switch (c) {
      case '(':
      case ')':
      case '\\':
        r += '\\';
        r += c;
        break;
      case '\r': r += "\\r"; break;
      case '\n': r += "\\n"; break;
      case '\t': r += "\\t"; break;
      case '\b': r += "\\b"; break;
      case '\f': r += "\\f"; break;
      default: r += c;
    }
  }
}

QByteArray EscapeName(const QByteArray &n) {
  static const QByteArray especiais = "#%()/<>[]{}";
  QByteArray r;
  for (const char c : n) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes outside '!'..'~' and the delimiters become #XX, e.g. a space becomes "#20" and "/"
    // becomes "#2F".
    if (u < '!' || u > '~' || especiais.contains(c)) {
      char hex[4];
      // Four bytes hold the two hex digits and the terminator.
      std::snprintf(hex, sizeof hex, "%02X", u);
      r += '#';
      r += hex;
    } else {
      r += c;
    }
  }
  return r;
}

QByteArray FloatToStrR(double v) {
  // Hundredths in whole numbers: the text needs no locale and no float formatting.
  const double t = std::trunc(v * 100 + 0.5);
  // Non-finite values and values beyond about 9e15 hundredths fall back to fixed notation with two
  // decimals.
  if (!std::isfinite(t) || std::fabs(t) > 9.0e15) return QByteArray::number(v, 'f', 2);
  const qint64 c = static_cast<qint64>(t);
  const qint64 a = c < 0 ? -c : c;
  QByteArray s;
  if (c < 0) s += '-';
  s += QByteArray::number(a / 100);
  const qint64 f = a % 100;
  // Trailing zeros are dropped: 1.5 gives 150.5, truncated to 150, so f = 50 yields "1.5"; 0.07
  // gives "0.07"; 2.0 gives "2".
  if (f != 0) {
    s += '.';
    s += static_cast<char>('0' + f / 10);
    if (f % 10 != 0) s += static_cast<char>('0' + f % 10);
  }
  return s;
}
