#pragma once
// The one line splitter of the readers of text files (remittance, patient, professional
// and health-team files): CR LF, LF or a lone CR ends a line, and a final line break
// adds no empty line after it. Works over bytes held by the caller.

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QString>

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

// The lines of a file read as a stream and split as DivisorLinhas splits them. Memory
// stays bounded whatever the file holds: one block of the file, and of each line only
// its first `guardados` bytes. Raises std::runtime_error naming the file when it
// cannot be opened or read.
class LeitorLinhas {
 public:
  LeitorLinhas(const QString &caminho, qsizetype guardados);

  // The next line's first bytes, without its line break; false at the end of the file.
  bool proxima(QByteArray &linha);
  // The line last given had, past its kept bytes, a byte that is not blank (above 0x20).
  bool textoAlem() const { return textoAlem_; }
  // The line last given had, past its kept bytes, a control byte (below 0x20, or 0x7F).
  bool controleAlem() const { return controleAlem_; }

  // The number of lines of the file at `caminho`, read as a stream.
  static qsizetype Conta(const QString &caminho);

  // Every byte read from the file from now on is also added to `resumo`, which is not
  // owned and must outlive the reading (nullptr: none).
  void defineResumo(QCryptographicHash *resumo) { resumo_ = resumo; }

 private:
  bool enche();

  QFile arquivo_;
  QCryptographicHash *resumo_ = nullptr;
  qsizetype guardados_;
  QByteArray bloco_;
  qsizetype pos_ = 0;
  qsizetype fim_ = 0;
  bool depoisDeCr_ = false;  // a line ended with CR: an LF right after it belongs to that break
  bool textoAlem_ = false;
  bool controleAlem_ = false;
};

namespace texto {

// All the lines of `conteudo` at once, as DivisorLinhas gives them (an empty text gives
// no line; empty lines inside the text are kept). Bytes are not converted.
QList<QByteArray> DivideLinhas(const QByteArray &conteudo);

}  // namespace texto
