#pragma once
// The one line splitter of the readers of fixed-column text files (patients,
// professionals, health teams, remittance files).

#include <QByteArray>
#include <QList>

// The lines of `conteudo`, without their ends. CR LF, a lone LF or a lone CR ends a
// line; a final line end adds no empty line after it, so "A\r\nB\r\n" and "A\r\nB"
// both give {"A", "B"}; an empty text gives no line. Empty lines inside the text are
// kept (as empty lines). Bytes are not converted.
QList<QByteArray> DivideLinhas(const QByteArray &conteudo);
