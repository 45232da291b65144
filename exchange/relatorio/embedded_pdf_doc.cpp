/*
 * Builds a PDF document as a table of numbered objects and writes it out. TPdfXref owns every
 * indirect object and numbers them in the order they are added. IniciaDocumento creates the
 * trailer, catalog, info and page tree, plus the canvas and the spool file. AddPage adds a page
 * dictionary and makes it the canvas's current page. The canvas writes font changes and text into
 * that page's content stream. SaveToStream then writes the objects in number order, recording
 * their offsets, followed by the cross-reference table and the trailer. IniciaDocumento must run
 * before AddPage, GetFont or any save, and a page must exist before text is drawn or the document
 * is saved.
 */
#include "exchange/relatorio/embedded_pdf_doc.h"

#include <algorithm>

#include "core/base/arquivo_saida.h"
#include "exchange/relatorio/embedded_pdf_fonts.h"

namespace {
const QByteArray kCrLf = "\r\n";

// Buffers the bytes of a document on their way into the output file.
// Straight into the file, which gathers small pieces itself.
class SaidaArquivo : public TPdfSaida {
 public:
  // Each write goes straight to ArquivoSaida and advances posicao_ by n, so the position counts
  // every byte written; SaveToStream takes the object offsets from that position.
  explicit SaidaArquivo(ArquivoSaida &arq) : arq_(arq) {}
  void escreve(const char *dados, qsizetype n) override {
    arq_.escreve(dados, n);
    posicao_ += n;
  }

 private:
  ArquivoSaida &arq_;
};
}  // namespace

// Entry 0 is the free entry of generation 65535, so objects are numbered from 1. Its table line is
// ten zeros, then 65535 and 'f'.
TPdfXref::TPdfXref() {
  TPdfXrefEntry livre;
  livre.EntryType = 'f';
  livre.GenerationNumber = 65535;
  entradas_.push_back(std::move(livre));
}

// Only a direct object is accepted, and it is marked indirect here, so registering it a second
// time throws. Its number is the count before the push, so the first object gets 1. The table
// keeps ownership and returns a plain pointer.
TPdfObject *TPdfXref::AddObject(std::unique_ptr<TPdfObject> v) {
  if (!v || v->ObjectType != TipoObjeto::Direto) throw EPdfInvalidOperation("AddObject --wrong object type.");
  v->ObjectNumber = ItemCount();
  v->ObjectType = TipoObjeto::Indireto;
  TPdfXrefEntry e;
  e.Value = std::move(v);
  entradas_.push_back(std::move(e));
  return entradas_.back().Value.get();
}

// An out-of-range number gives nullptr, and so does 0, whose free entry holds no value.
TPdfObject *TPdfXref::GetObject(int numero) const {
  if (numero < 0 || numero >= ItemCount()) return nullptr;
  return entradas_[static_cast<size_t>(numero)].Value.get();
}

// Each setter throws EPdfInvalidValue for a value out of its range and leaves the old value
// unchanged.
void TPdfCanvasAttribute::SetWordSpace(double v) {
  if (v < 0) throw EPdfInvalidValue("SetWordSpace --invalid word space");
  WordSpace = v;
}
void TPdfCanvasAttribute::SetCharSpace(double v) {
  if (v < -30 || v > 300) throw EPdfInvalidValue("SetCharSpace --invalid char space");
  CharSpace = v;
}
void TPdfCanvasAttribute::SetFontSize(double v) {
  if (v < 0 || v > 300) throw EPdfInvalidValue("SetFontSize --invalid font size");
  FontSize = v;
}
void TPdfCanvasAttribute::SetHorizontalScaling(double v) {
  if (v < 10 || v > 300) throw EPdfInvalidValue("SetHorizontalScaling --invalid horizontal scaling");
  HorizontalScaling = v;
}
void TPdfCanvasAttribute::SetLeading(double v) {
  if (v < 0 || v > 300) throw EPdfInvalidValue("SetLeading --invalid leading");
  Leading = v;
}

TPdfFont::TPdfFont(TPdfXref &xref, QByteArray nome)
    : nome_(std::move(nome)), dados_(xref.Novo<TPdfDictionary>(&xref)) {}

TPdfDictionary *TPdfCanvas::GetPage() const {
  if (!pagina_) throw EPdfInvalidOperation("GetPage --the Page is nil");
  return pagina_;
}

void TPdfCanvas::Escreve(const QByteArray &linha) {
  conteudo_->Stream() += linha;
  conteudo_->Stream() += '\n';
}

// Nothing is written when the same font and size are already set. Otherwise the font dictionary is
// added to the page's Resources/Font under its Name (F0, F1, ...) once per page. A Tf line is
// written only when the page has a content stream.
void TPdfCanvas::DefineFonte(const QByteArray &nome, double tamanho) {
  TPdfFont *f = doc_.GetFont(nome);
  if (attr_.Font == f && attr_.FontSize == tamanho) return;
  const QByteArray id = f->Data()->PdfNameByName("Name");
  TPdfDictionary *fontes = GetPage()->PdfDictionaryByName("Resources")->PdfDictionaryByName("Font");
  if (!fontes->ValueByName(id)) fontes->AddItem(id, f->Data());
  if (conteudo_) Escreve('/' + id + ' ' + FloatToStrR(tamanho) + " Tf");
  attr_.SetFontSize(tamanho);
  attr_.Font = f;
}

// The fourth MediaBox entry is used when the array has four entries and that one is a TPdfNumber;
// otherwise DefaultPageHeight is used.
double TPdfCanvas::AlturaPagina() const {
  if (pagina_)
    if (TPdfArray *caixa = pagina_->PdfArrayByName("MediaBox"); caixa && caixa->ItemCount() == 4)
      if (auto *n = dynamic_cast<TPdfNumber *>(caixa->Item(3))) return n->Value;
  return doc_.DefaultPageHeight;
}

// With two characters of width 500 at size 10, the scaling at 100 and no spacing, each adds 5
// points, for 10 in all. WordSpace is added after each space that is not the last character.
double TPdfCanvas::LarguraTexto(const QByteArray &texto) const {
  if (!attr_.Font) return 0;
  double soma = 0;
  for (qsizetype i = 0; i < texto.size(); ++i) {
    double w = attr_.Font->GetCharWidth(static_cast<unsigned char>(texto[i])) * attr_.FontSize / 1000;
    if (attr_.HorizontalScaling != 100) w = w * attr_.HorizontalScaling / 100;
    if (w > 0) soma += attr_.CharSpace + w;
    if (texto[i] == ' ' && i + 1 < texto.size() && attr_.WordSpace > 0) soma += attr_.WordSpace;
  }
  // CharSpace was added after every character of positive width, so one is taken back for the
  // last.
  return soma - attr_.CharSpace;
}

void TPdfCanvas::EscreveTexto(double x, double y, const QByteArray &texto) {
  // With no page added, GetPage throws EPdfInvalidOperation before the stream is touched.
  if (!conteudo_) GetPage();
  const double alturaPagina = AlturaPagina();
  // With TopDown on, a page height of 842, y = 100 and size 10, the baseline is 842 - (100 + 7.6)
  // = 734.4.
  const double base = attr_.TopDown ? alturaPagina - (y + 0.76 * attr_.FontSize) : y - 0.76 * attr_.FontSize;
  // Straight into the page's stream, as Escreve would add it.
  QByteArray &s = conteudo_->Stream();
  s += "BT\n";
  s += FloatToStrR(x);
  s += ' ';
  s += FloatToStrR(base);
  s += " Td\n(";
  // The text is written between parentheses as a PDF string, inside its own BT/ET block.
  AcrescentaEscapado(s, texto);
  s += ") Tj\nET\n";
}

void TPdfCanvas::SetPage(TPdfDictionary *pagina) {
  if (pagina_) {
    // The text state of the page left stays with it for the writer's own use.
    pagina_->AddInternalItem("_Font", std::make_unique<TPdfName>(attr_.Font ? attr_.Font->Name() : QByteArray()));
    pagina_->AddInternalItem("_Font_Size", std::make_unique<TPdfNumber>(static_cast<qint32>(attr_.FontSize)));
    pagina_->AddInternalItem("_Word_Space", std::make_unique<TPdfNumber>(static_cast<qint32>(attr_.WordSpace)));
    pagina_->AddInternalItem("_Char_Space", std::make_unique<TPdfNumber>(static_cast<qint32>(attr_.CharSpace)));
    pagina_->AddInternalItem("_HScaling", std::make_unique<TPdfNumber>(static_cast<qint32>(attr_.HorizontalScaling)));
    pagina_->AddInternalItem("_Leading", std::make_unique<TPdfNumber>(static_cast<qint32>(attr_.Leading)));
    // The page being left hands its contents to Guarda along with the spool and its end offset
    // fimSpool_.
    if (conteudo_ && doc_.spool_) conteudo_->Guarda(*doc_.spool_, doc_.fimSpool_);
  }
  // The new page's Contents is taken with dynamic_cast. Each page then starts at Arial 10 with the
  // spacing reset to its defaults.
  pagina_ = pagina;
  conteudo_ = dynamic_cast<TPdfStream *>(pagina->ValueByName("Contents"));
  DefineFonte("Arial", 10);
  attr_.SetCharSpace(0);
  attr_.SetWordSpace(0);
  attr_.SetHorizontalScaling(100);
  attr_.SetLeading(0);
}

TPdfDoc::TPdfDoc() = default;
TPdfDoc::~TPdfDoc() = default;

// The date is "D:" followed by fourteen digits, from the year down to the second.
QByteArray TPdfDoc::Data(const QDateTime &t) { return "D:" + t.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1(); }

// The canvas, the fonts and the trailer point to objects owned by the table, so they are dropped
// before it. The trailer's Size stays 0 until SaveToStream sets it. A spool that cannot be opened
// throws std::runtime_error.
void TPdfDoc::IniciaDocumento() {
  canvas_.reset();
  fontes_.clear();
  trailer_.reset();
  xref_.reset();
  spool_.reset();
  xref_ = std::make_unique<TPdfXref>();
  trailer_ = std::make_unique<TPdfDictionary>(xref_.get());
  trailer_->AddItem("Size", std::make_unique<TPdfNumber>(0));

  catalogo_ = xref_->Novo<TPdfDictionary>(xref_.get());
  catalogo_->AddItem("Type", std::make_unique<TPdfName>("Catalog"));
  trailer_->AddItem("Root", catalogo_);

  info_ = xref_->Novo<TPdfDictionary>(xref_.get());
  info_->AddItem("Producer", std::make_unique<TPdfText>("PowerPdf version 0.9"));
  trailer_->AddItem("Info", info_);
  info_->AddItem("CreationDate", std::make_unique<TPdfText>(Data(Agora())));

  paginas_ = xref_->Novo<TPdfDictionary>(xref_.get());
  paginas_->AddItem("Type", std::make_unique<TPdfName>("Pages"));
  paginas_->AddItem("Kids", std::make_unique<TPdfArray>(xref_.get()));
  paginas_->AddItem("Count", std::make_unique<TPdfNumber>(0));
  catalogo_->AddItem("Pages", paginas_);

  canvas_ = std::make_unique<TPdfCanvas>(*this);
  spool_ = std::make_unique<QTemporaryFile>();
  fimSpool_ = 0;
  if (!spool_->open())
    throw std::runtime_error(
        ("Não foi possível criar o arquivo temporário do PDF: " + spool_->errorString()).toStdString());
}

// paginas_ is null until IniciaDocumento runs, so AddPage throws before it. Count is rewritten
// from the Kids length, and the MediaBox values are truncated to integers.
void TPdfDoc::AddPage() {
  if (!paginas_) throw EPdfInvalidOperation("AddPage --current pages null.");
  auto *pagina = xref_->Novo<TPdfDictionary>(xref_.get());
  TPdfArray *filhos = paginas_->PdfArrayByName("Kids");
  filhos->AddItem(pagina);
  paginas_->PdfNumberByName("Count")->Value = filhos->ItemCount();

  pagina->AddItem("Type", std::make_unique<TPdfName>("Page"));
  pagina->AddItem("Parent", paginas_);
  auto caixa = std::make_unique<TPdfArray>(xref_.get());
  for (double v : {0.0, 0.0, DefaultPageWidth, DefaultPageHeight})
    caixa->AddItem(std::make_unique<TPdfNumber>(static_cast<qint32>(v)));
  pagina->AddItem("MediaBox", std::move(caixa));
  auto recursos = std::make_unique<TPdfDictionary>(xref_.get());
  recursos->AddItem("Font", std::make_unique<TPdfDictionary>(xref_.get()));
  recursos->AddItem("XObject", std::make_unique<TPdfDictionary>(xref_.get()));
  auto procSet = std::make_unique<TPdfArray>(xref_.get());
  for (const char *n : {"PDF", "Text", "ImageC"}) procSet->AddItem(std::make_unique<TPdfName>(n));
  recursos->AddItem("ProcSet", std::move(procSet));
  pagina->AddItem("Resources", std::move(recursos));
  pagina->AddItem("Contents", xref_->Novo<TPdfStream>(xref_.get()));
  canvas_->SetPage(pagina);
}

TPdfCanvas &TPdfDoc::GetCanvas() {
  if (!HasDoc()) throw EPdfInvalidOperation("GetCanvas --Document is null");
  return *canvas_;
}

// The search is linear by the registered name. A new font is named F plus the count of fonts
// before it, so the first font is F0.
TPdfFont *TPdfDoc::GetFont(const QByteArray &nome) {
  if (!HasDoc()) throw EPdfInvalidOperation("GetFont --document is null.");
  for (const auto &f : fontes_)
    if (f->Name() == nome) return f.get();
  std::unique_ptr<TPdfFont> f = CreateFont(*xref_, nome);
  f->Data()->AddItem("Name", std::make_unique<TPdfName>("F" + QByteArray::number(fontes_.size())));
  fontes_.push_back(std::move(f));
  return fontes_.back().get();
}

// GetPage throws when no page was ever added. ModDate is written at each save.
void TPdfDoc::SaveToStream(TPdfSaida &s) {
  if (!HasDoc()) throw EPdfInvalidOperation("SaveToStream --there is no document to save.");
  canvas_->GetPage();
  info_->AddItem("ModDate", std::make_unique<TPdfText>(Data(Agora())));
  catalogo_->RemoveItem("OpenAction");

  s.escreve("%PDF-1.2 " + kCrLf);
  for (int i = 1; i < xref_->ItemCount(); ++i) {
    TPdfXrefEntry &e = xref_->Items(i);
    if (!e.Value || e.Value->ObjectType != TipoObjeto::Indireto)
      throw EPdfInvalidOperation("internal error wrong object type");
    // The offset is taken before the "i g obj" line, so the table points at the start of the
    // object.
    e.ByteOffset = s.posicao();
    s.escreve(QByteArray::number(i) + ' ' + QByteArray::number(e.GenerationNumber) + " obj" + kCrLf);
    e.Value->WriteValueToStream(s);
    s.escreve(kCrLf + "endobj" + kCrLf);
  }
  // The table's start is kept for the startxref line at the end.
  const qint64 inicioTabela = s.posicao();
  s.escreve("xref" + kCrLf + "0 " + QByteArray::number(xref_->ItemCount()) + kCrLf);
  for (int i = 0; i < xref_->ItemCount(); ++i) {
    const TPdfXrefEntry &e = xref_->Items(i);
    // Entry 0 never gets an offset (it stays -1), so it is written as ten zeros; the others are
    // zero-padded to ten digits.
    const QByteArray pos =
        e.ByteOffset < 0 ? QByteArray(10, '0') : QByteArray::number(e.ByteOffset).rightJustified(10, '0');
    s.escreve(pos + ' ' + QByteArray::number(e.GenerationNumber).rightJustified(5, '0') + ' ' + e.EntryType + kCrLf);
  }
  // Size counts the free entry too: with three objects it is 4.
  trailer_->PdfNumberByName("Size")->Value = xref_->ItemCount();
  s.escreve("trailer" + kCrLf);
  trailer_->WriteValueToStream(s);
  s.escreve(kCrLf + "startxref" + kCrLf + QByteArray::number(inicioTabela) + kCrLf + "%%EOF" + kCrLf);
}

// If SaveToStream throws, conclui is never reached.
void TPdfDoc::GravaArquivo(const QString &caminho) {
  if (!HasDoc()) throw EPdfInvalidOperation("SaveToStream --there is no document to save.");
  ArquivoSaida arq(caminho);
  SaidaArquivo s(arq);
  SaveToStream(s);
  arq.conclui();
}
