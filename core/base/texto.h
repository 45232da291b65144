#pragma once
// Text of the program: single-byte Windows-1252 kept as QByteArray below the
// screens. These functions are the one place that converts it at the window's
// edge and the one place that trims and upper-cases it.

#include <QByteArray>
#include <QString>

namespace texto {

// Windows-1252 bytes to a Qt string. Lossless: the five bytes 1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value.
QString paraQString(const QByteArray &bytes);

// Qt string to Windows-1252 bytes; a character 1252 cannot hold becomes "?".
QByteArray deQString(const QString &text);

// Shorthand for literals of the program written in UTF-8 source: "Usuário" -> 1252 bytes.
inline QByteArray cp(const char *utf8) { return deQString(QString::fromUtf8(utf8)); }

// Removes leading and trailing bytes of value 0x20 and below.
QByteArray Trim(const QByteArray &s);
QByteArray TrimLeft(const QByteArray &s);
QByteArray TrimRight(const QByteArray &s);
// Text from outside (a service's answer, pasted text) before a field takes it: each
// control character (below 0x20, or 0x7F) becomes a blank, so the words around a TAB or
// a line break never run together. The length stays.
QByteArray ControlesEmBranco(const QByteArray &s);
QString ControlesEmBranco(const QString &s);
// Removes trailing blanks (0x20) only: the text as the database compares it.
QByteArray SemBrancosFinais(const QByteArray &s);
inline bool EmBranco(const QByteArray &s) { return Trim(s).isEmpty(); }
// True when `s` is not empty and holds only the ASCII digits 0..9.
bool SoAlgarismos(const QByteArray &s);

// Upper-cases a 1252 byte: a-z and 0xE0-0xFE (not 0xF7) lose 0x20; s/oe/z with caron
// and y-diaeresis map to their capitals; sharp s and micro stay as they are.
char MaiusculaByte(char c);
QByteArray Maiuscula(const QByteArray &s);
// The same applied to a Qt string (characters outside 1252 are left unchanged).
QString Maiuscula(const QString &s);

// Removes control characters (bytes below 0x20 and 0x7F) from a text that is about to be stored.
QByteArray SemControles(const QByteArray &s);

}  // namespace texto
