/*
 * Converts between Windows-1252 bytes and QString one unit at a time, with a 32-entry table for
 * bytes 0x80 to 0x9F and every other byte standing for the code point of its own value, and holds
 * the byte-level trimming, upper-casing and control-character helpers. The QString Maiuscula goes
 * through byteDe, MaiusculaByte and unicodeDe in turn, so it changes only characters that have a
 * 1252 byte.
 */
#include "core/base/texto.h"

#include <array>

namespace texto {
namespace {

constexpr std::array<char16_t, 32> kC1 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char16_t unicodeDe(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) return kC1[b - 0x80];
  return b;
}

// Inverse of unicodeDe: code points below 0x80 and from 0xA0 to 0xFF are their own byte, the rest
// are searched in the table; -1 means no 1252 byte.
int byteDe(char16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
  for (int i = 0; i < 32; ++i)
    if (kC1[static_cast<size_t>(i)] == u) return 0x80 + i;
  return -1;
}

bool branco(char c) { return static_cast<unsigned char>(c) <= 0x20; }
// A control character of the text (CR, LF, TAB, ...).
constexpr bool controle(unsigned c) { return c < 0x20 || c == 0x7F; }

}  // namespace

QString paraQString(const QByteArray &bytes) {
  QString out(bytes.size(), Qt::Uninitialized);
  QChar *d = out.data();
  // Each byte becomes exactly one QChar, so the string has as many characters as the input has
  // bytes.
  for (qsizetype i = 0; i < bytes.size(); ++i) d[i] = QChar(unicodeDe(static_cast<unsigned char>(bytes[i])));
  return out;
}

QByteArray deQString(const QString &text) {
  QByteArray out;
  out.reserve(text.size());
  for (QChar ch : text) {
    int b = byteDe(ch.unicode());
    out.append(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

bool SoAlgarismos(const QByteArray &s) {
  if (s.isEmpty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

QByteArray TrimLeft(const QByteArray &s) {
  qsizetype i = 0;
  while (i < s.size() && branco(s[i])) ++i;
  return s.mid(i);
}

QByteArray TrimRight(const QByteArray &s) {
  qsizetype n = s.size();
  while (n > 0 && branco(s[n - 1])) --n;
  return s.left(n);
}

QByteArray ControlesEmBranco(const QByteArray &s) {
  QByteArray out = s;
  for (char &c : out)
    if (controle(static_cast<unsigned char>(c))) c = ' ';
  return out;
}

QString ControlesEmBranco(const QString &s) {
  QString out = s;
  for (QChar &c : out)
    if (controle(c.unicode())) c = QLatin1Char(' ');
  return out;
}

// Unlike TrimRight only 0x20 goes: "AB\t " becomes "AB\t".
QByteArray SemBrancosFinais(const QByteArray &s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.left(n);
}

QByteArray Trim(const QByteArray &s) {
  qsizetype n = s.size();
  while (n > 0 && branco(s[n - 1])) --n;
  // The right end is cut first so the left scan stops at n; an all-blank input leaves n at 0 and
  // gives an empty result.
  qsizetype i = 0;
  while (i < n && branco(s[i])) ++i;
  return s.mid(i, n - i);  // the same bytes, shared, when nothing is cut
}

char MaiusculaByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 0x20);
  // Example: 0xE9 - 0x20 = 0xC9.
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 0x20);
  switch (b) {
    case 0x9A: return static_cast<char>(0x8A);
    case 0x9C: return static_cast<char>(0x8C);
    case 0x9E: return static_cast<char>(0x8E);
    case 0xFF: return static_cast<char>(0x9F);
    default: return c;
  }
}

QByteArray Maiuscula(const QByteArray &s) {
  QByteArray out(s);
  for (char &c : out) c = MaiusculaByte(c);
  return out;
}

QString Maiuscula(const QString &s) {
  QString out(s);
  for (QChar &ch : out) {
    int b = byteDe(ch.unicode());
    if (b >= 0) ch = QChar(unicodeDe(static_cast<unsigned char>(MaiusculaByte(static_cast<char>(b)))));
  }
  return out;
}

QByteArray SemControles(const QByteArray &s) {
  QByteArray out;
  out.reserve(s.size());
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (!controle(b)) out.append(c);
  }
  return out;
}

}  // namespace texto
