/*
 * Maps the report's font names to the standard Type 1 fonts and builds their PDF dictionaries.
 * CreateFont looks the name up in a fixed registry. Each registry entry pairs the name with a base
 * font and a 224-entry width table for codes 32..255. The constructor fills the dictionary from
 * that entry. GetCharWidth reads the same table when text is measured. The four Courier variants
 * share one table in which every entry is 600, and the four Helvetica variants share kHelvetica.
 */
#include "exchange/relatorio/embedded_pdf_fonts.h"

#include <array>
#include <stdexcept>

namespace {

// Helvetica's widths of the Windows-1252 codes 32..255 (undefined codes as a blank).
constexpr short kHelvetica[224] = {
    278,  278, 355, 556, 556, 889,  667,  191,  333, 333,  389, 584, 278,  333, 278, 278,  // 32
    556,  556, 556, 556, 556, 556,  556,  556,  556, 556,  278, 278, 584,  584, 584, 556,  // 48
    1015, 667, 667, 722, 722, 667,  611,  778,  722, 278,  500, 667, 556,  833, 722, 778,  // 64
    667,  778, 722, 667, 611, 722,  667,  944,  667, 667,  611, 278, 278,  278, 469, 556,  // 80
    333,  556, 556, 500, 556, 556,  278,  556,  556, 222,  222, 500, 222,  833, 556, 556,  // 96
    556,  556, 333, 500, 278, 556,  500,  722,  500, 500,  500, 334, 260,  334, 584, 350,  // 112
    556,  278, 222, 556, 333, 1000, 556,  556,  333, 1000, 667, 333, 1000, 278, 611, 278,  // 128
    278,  222, 222, 333, 333, 350,  556,  1000, 333, 1000, 500, 333, 944,  278, 500, 667,  // 144
    278,  333, 556, 556, 556, 556,  260,  556,  333, 737,  370, 556, 584,  333, 737, 333,  // 160
    400,  584, 333, 333, 333, 556,  537,  278,  333, 333,  365, 556, 834,  834, 834, 611,  // 176
    667,  667, 667, 667, 667, 667,  1000, 722,  667, 667,  667, 667, 278,  278, 278, 278,  // 192
    722,  722, 778, 778, 778, 778,  778,  584,  778, 722,  722, 722, 722,  667, 667, 611,  // 208
    556,  556, 556, 556, 556, 556,  889,  500,  556, 556,  556, 556, 278,  278, 278, 278,  // 224
    556,  556, 556, 556, 556, 556,  556,  584,  611, 556,  556, 556, 556,  500, 556, 500,  // 240
};

// Built once at static initialisation: the lambda returns an array with every entry set to 600.
const std::array<short, 224> kCourier = [] {
  std::array<short, 224> a{};
  a.fill(600);
  return a;
}();

// One registry entry: the name the report asks for, the PDF base font, and a width table that must
// live as long as the program.
struct Registro {
  const char *nome;
  const char *baseFont;
  const short *larguras;
};

// Lookup is linear and compares bytes exactly, so a name differing only in case matches no entry.
const Registro kFontes[] = {
    {"FixedWidth", "Courier", kCourier.data()},
    {"FixedWidth-Bold", "Courier-Bold", kCourier.data()},
    {"FixedWidth-Italic", "Courier-Oblique", kCourier.data()},
    {"FixedWidth-BoldItalic", "Courier-BoldOblique", kCourier.data()},
    {"Arial", "Helvetica", kHelvetica},
    {"Arial-Bold", "Helvetica-Bold", kHelvetica},
    {"Arial-Italic", "Helvetica-Oblique", kHelvetica},
    {"Arial-BoldItalic", "Helvetica-BoldOblique", kHelvetica},
};

}  // namespace

// Only the pointer is kept, so larguras must hold 224 shorts and outlive the font.
TPdfType1Font::TPdfType1Font(TPdfXref &xref, const QByteArray &nome, const QByteArray &baseFont, const short *larguras)
    : TPdfFont(xref, nome), larguras_(larguras) {
  dados_->AddItem("Type", std::make_unique<TPdfName>("Font"));
  dados_->AddItem("Subtype", std::make_unique<TPdfName>("Type1"));
  dados_->AddItem("Encoding", std::make_unique<TPdfName>("WinAnsiEncoding"));
  dados_->AddItem("FirstChar", std::make_unique<TPdfNumber>(32));
  dados_->AddItem("LastChar", std::make_unique<TPdfNumber>(255));
  dados_->AddItem("BaseFont", std::make_unique<TPdfName>(baseFont));
  auto w = std::make_unique<TPdfArray>(&xref);
  // Index i holds the width of code i + 32, so FirstChar 32 and LastChar 255 span exactly these
  // 224 entries.
  for (int i = 0; i < 224; ++i) w->AddItem(std::make_unique<TPdfNumber>(larguras[i]));
  // Added as internal: the dictionary keeps it for lookups but skips it when writing.
  dados_->AddInternalItem("Widths", std::move(w));
}

double TPdfType1Font::GetCharWidth(unsigned char c) const {
  // For codes 32 and up, the table index is the code minus 32, e.g. c = 65 reads larguras_[33].
  if (c < 32) return 0;  // no MissingWidth entry
  return larguras_[c - 32];
}

std::unique_ptr<TPdfFont> CreateFont(TPdfXref &xref, const QByteArray &nome) {
  for (const Registro &r : kFontes)
    if (nome == r.nome) return std::make_unique<TPdfType1Font>(xref, nome, r.baseFont, r.larguras);
  // An unregistered name throws, e.g. "Times" gives the message "Class TTimes not found".
  throw std::runtime_error(("Class T" + nome + " not found").toStdString());
}
