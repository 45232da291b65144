#pragma once
// The built-in Type 1 fonts the report writer selects: "FixedWidth" (Courier, every
// character 600 thousandths wide) and "Arial" (Helvetica, with its standard metrics),
// each also in its bold, italic and bold-italic variants.

#include <QByteArray>
#include <memory>

#include "exchange/relatorio/embedded_pdf_doc.h"

// A Type 1 font dictionary: Type, Subtype, Encoding, FirstChar, LastChar, BaseFont
// (and Name, which the document adds). Its widths are kept for measuring, never written.
class TPdfType1Font : public TPdfFont {
 public:
  TPdfType1Font(TPdfXref &xref, const QByteArray &nome, const QByteArray &baseFont, const short *larguras);
  double GetCharWidth(unsigned char c) const override;

 private:
  const short *larguras_;  // codes 32..255
};

// A new font of the registered name, its dictionary registered as the next object.
// An unknown name raises std::runtime_error.
std::unique_ptr<TPdfFont> CreateFont(TPdfXref &xref, const QByteArray &nome);
