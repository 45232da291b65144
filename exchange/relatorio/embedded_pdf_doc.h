#pragma once
// A PDF 1.2 document of text pages, kept as a tree of objects and written whole by
// GravaArquivo: the header, every indirect object in number order, the
// cross-reference table and the trailer. Streams are never compressed. The contents of
// a page that is left are moved to a temporary spool file, so a long report holds only
// its current page in memory.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryFile>
#include <functional>
#include <memory>
#include <vector>

#include "exchange/relatorio/embedded_pdf_types.h"

class TPdfFont;
class TPdfDoc;

class TPdfObjectMgr {
 public:
  virtual ~TPdfObjectMgr() = default;
  // Registers `v` as the next indirect object; the table owns it from then on.
  virtual TPdfObject *AddObject(std::unique_ptr<TPdfObject> v) = 0;
  virtual TPdfObject *GetObject(int numero) const = 0;
};

struct TPdfXrefEntry {
  char EntryType = 'n';
  qint64 ByteOffset = -1;
  int GenerationNumber = 0;
  std::unique_ptr<TPdfObject> Value;
};

class TPdfXref : public TPdfObjectMgr {
 public:
  TPdfXref();
  TPdfObject *AddObject(std::unique_ptr<TPdfObject> v) override;
  TPdfObject *GetObject(int numero) const override;
  // Registers a new value of type T built with `args` and returns it.
  template <class T, class... A>
  T *Novo(A &&...args) {
    return static_cast<T *>(AddObject(std::make_unique<T>(std::forward<A>(args)...)));
  }
  int ItemCount() const { return static_cast<int>(entradas_.size()); }
  TPdfXrefEntry &Items(int i) { return entradas_[static_cast<size_t>(i)]; }

 private:
  std::vector<TPdfXrefEntry> entradas_;
};

// The text state of a canvas.
struct TPdfCanvasAttribute {
  void SetWordSpace(double v);
  void SetCharSpace(double v);
  void SetFontSize(double v);
  void SetHorizontalScaling(double v);
  void SetLeading(double v);
  double WordSpace = 0;
  double CharSpace = 0;
  double FontSize = 0;
  TPdfFont *Font = nullptr;
  double Leading = 0;
  double HorizontalScaling = 100;
  bool TopDown = true;  // vertical positions count from the top of the page
};

// The drawing surface of the document's current page.
class TPdfCanvas {
 public:
  explicit TPdfCanvas(TPdfDoc &doc) : doc_(doc) {}
  void DefineFonte(const QByteArray &nome, double tamanho);
  double AlturaPagina() const;
  double LarguraTexto(const QByteArray &texto) const;
  // Writes `texto` (cp1252) with its top-left at x, y points from the top of the page.
  void EscreveTexto(double x, double y, const QByteArray &texto);
  TPdfDictionary *GetPage() const;
  TPdfCanvasAttribute &Attribute() { return attr_; }

 private:
  friend class TPdfDoc;
  void SetPage(TPdfDictionary *pagina);
  void Escreve(const QByteArray &linha);

  TPdfDoc &doc_;
  TPdfDictionary *pagina_ = nullptr;
  TPdfStream *conteudo_ = nullptr;
  TPdfCanvasAttribute attr_;
};

class TPdfFont {
 public:
  virtual ~TPdfFont() = default;
  const QByteArray &Name() const { return nome_; }
  TPdfDictionary *Data() const { return dados_; }
  // Width of one character in thousandths of the font size.
  virtual double GetCharWidth(unsigned char c) const = 0;

 protected:
  TPdfFont(TPdfXref &xref, QByteArray nome);
  QByteArray nome_;
  TPdfDictionary *dados_;
};

class TPdfDoc {
 public:
  TPdfDoc();
  ~TPdfDoc();
  TPdfDoc(const TPdfDoc &) = delete;
  TPdfDoc &operator=(const TPdfDoc &) = delete;

  void IniciaDocumento();
  void AddPage();
  TPdfCanvas &GetCanvas();
  // The document's font of that registered name, created on first use.
  TPdfFont *GetFont(const QByteArray &nome);
  // Creates (or overwrites) the file and writes the document; on failure no file is left.
  void GravaArquivo(const QString &caminho);
  void SaveToStream(TPdfSaida &s);
  bool HasDoc() const { return xref_ != nullptr; }
  TPdfXref &Xref() { return *xref_; }

  double DefaultPageWidth = 596;
  double DefaultPageHeight = 842;
  // The clock of the creation and modification dates.
  std::function<QDateTime()> Agora = [] { return QDateTime::currentDateTime(); };

 private:
  friend class TPdfCanvas;
  static QByteArray Data(const QDateTime &t);

  std::unique_ptr<TPdfXref> xref_;
  std::unique_ptr<TPdfDictionary> trailer_;
  TPdfDictionary *catalogo_ = nullptr;
  TPdfDictionary *info_ = nullptr;
  TPdfDictionary *paginas_ = nullptr;
  std::vector<std::unique_ptr<TPdfFont>> fontes_;
  std::unique_ptr<TPdfCanvas> canvas_;
  std::unique_ptr<QTemporaryFile> spool_;
  qint64 fimSpool_ = 0;  // its size
};
