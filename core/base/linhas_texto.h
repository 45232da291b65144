#pragma once
// The one line splitter of every reader of the program's text files (the professional,
// patient, team and remittance files): CR LF, LF or a lone CR ends a line, and a final
// break adds no empty line after it. Bytes are kept as they are (Windows-1252).

#include <QByteArray>
#include <QList>
#include <QString>

namespace texto {

// The lines of `conteudo`, without their breaks. An empty text has no line; a text that
// ends without a break has its last line all the same.
QList<QByteArray> DivideLinhas(const QByteArray &conteudo);

// The lines of the file at `caminho`, read whole. Raises std::runtime_error naming the
// file when it cannot be opened or read.
QList<QByteArray> LeLinhasArquivo(const QString &caminho);

}  // namespace texto
