#pragma once
// The one line splitter of the readers of text files (remittance, patient, professional
// and health-team files): CR LF, LF or a lone CR ends a line, and a final line break
// adds no empty line after it. Works over bytes held by the caller.

#include <QByteArrayView>

class DivisorLinhas {
 public:
  explicit DivisorLinhas(QByteArrayView texto) : texto_(texto) {}

  // The next line without its line break; false at the end of the text.
  bool proxima(QByteArrayView &linha);

  // The number of lines of `texto`, counted as proxima would give them.
  static qsizetype Conta(QByteArrayView texto);

 private:
  QByteArrayView texto_;
  qsizetype pos_ = 0;
};
