#pragma once
// SHA-256 of a program setup and the digest published beside it: a text file of the
// same name with ".sha256" appended, starting with the 64 hexadecimal digits of the
// digest in either case (whatever follows them, such as "  name", is ignored). Both
// programs check a setup with these before they hand it over or run it.

#include <QByteArray>
#include <QString>

inline constexpr const char *kExtensaoDigesto = ".sha256";
// The most of a digest file that is ever read.
inline constexpr qint64 kTamanhoMaximoDigesto = 4096;

// The 64 digits of the digest in lower case; empty when `texto` does not begin (after
// blanks) with exactly 64 hexadecimal digits.
QByteArray DigestoPublicado(const QByteArray &texto);
// Lower-case hexadecimal SHA-256 of the file; empty when it cannot be read.
QByteArray DigestoArquivo(const QString &caminho);
// True when the file at `caminho` is read whole and its digest equals the one that
// `publicado` (the text of a digest file) holds.
bool ArquivoConfere(const QString &caminho, const QByteArray &publicado);
