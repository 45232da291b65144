/*
 * Text and number helpers for fixed-width records: padding, money parsing, name, e-mail and code
 * validation, check digits, accent stripping, and arithmetic on competences written as four year
 * digits followed by two month digits. Most take and return QByteArray and work byte by byte, with
 * no conversion of encoding. The only kept state is the accent table, built on the first call of
 * RemoveAcentos.
 */
#include "core/base/funcoes_padrao.h"

#include <malloc.h>

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <limits>

#include "core/base/valor.h"
#include "core/base/texto.h"

namespace {

bool ehDigito(char c) { return c >= '0' && c <= '9'; }
int valorDigito(char c) { return c - '0'; }

// Non-negative whole number of decimal digits; false when empty, not digits, or above `limite`.
bool leNatural(const QByteArray &s, quint64 limite, quint64 &valor) {
  // An empty text is refused rather than read as 0.
  if (s.isEmpty()) return false;
  quint64 v = 0;
  for (char c : s) {
    if (!ehDigito(c)) return false;
    const auto d = static_cast<quint64>(valorDigito(c));
    // Checks for overflow before multiplying, since v*10+d stays within limite exactly when v <=
    // (limite-d)/10. With limite 99 and text "100", v reaches 10 and 10 > 9, so the read fails.
    if (v > (limite - d) / 10) return false;
    v = v * 10 + d;
  }
  valor = v;
  return true;
}

// A zero or negative count gives an empty text instead of calling repeated.
QByteArray repete(const QByteArray &fill, qsizetype vezes) { return vezes > 0 ? fill.repeated(vezes) : QByteArray(); }

// A text of the database or of a competence read as an integer, as the screens read
// typed numbers; raises fb::ConversionError otherwise.
qint64 inteiro(const QByteArray &s) { return fb::Value(s).asInteger(); }

}  // namespace

// ---------------------------------------------------------------------------

QByteArray Espacos(int n) { return n > 0 ? QByteArray(n, ' ') : QByteArray(); }

// CompletaDireita("AB", 5, " ") gives "AB   ", and "ABCDEF" gives "ABCDE". A negative width gives
// an empty text.
QByteArray CompletaDireita(const QByteArray &text, int width, const QByteArray &fill) {
  if (text.size() < width) return text + repete(fill, width - text.size());
  return text.first(std::max(width, 0));
}

QByteArray CompletaEsquerda(const QByteArray &text, int width, const QByteArray &fill) {
  if (text.size() < width) return repete(fill, width - text.size()) + text;
  return text.first(std::max(width, 0));
}

QByteArray PreencheEsquerda(const QByteArray &text, const QByteArray &fill, int width) {
  if (fill.isEmpty() || text.size() >= width) return text;
  // Repeats fill the fewest whole times that reach width, so a longer fill can overshoot: text
  // "7", fill "ab" and width 4 give vezes 2 and "abab7".
  const qsizetype vezes = (width - text.size() + fill.size() - 1) / fill.size();
  return fill.repeated(vezes) + text;
}

QByteArray PreencheDireita(const QByteArray &text, const QByteArray &fill, int width) {
  if (fill.isEmpty() || text.size() >= width) return text;
  const qsizetype vezes = (width - text.size() + fill.size() - 1) / fill.size();
  return text + fill.repeated(vezes);
}

QByteArray ZerosEsquerda(qint64 value, int width) {
  // Magnitude as unsigned so that the smallest qint64 has one too.
  const quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
  QByteArray digits = QByteArray::number(magnitude);
  // Width counts digits only, and the minus sign goes in front of them: -5 with width 3 gives
  // "-005".
  if (digits.size() < width) digits.prepend(QByteArray(width - digits.size(), '0'));
  return value < 0 ? "-" + digits : digits;
}

Moeda TextoParaValor(const QByteArray &text) {
  QByteArray resto;
  resto.reserve(text.size());
  // Every dot and comma is dropped wherever it stands, so "1.234,56" becomes 123456 hundredths
  // (1234.56) and "12,5" becomes 125 hundredths (1.25).
  for (char c : text)
    if (c != '.' && c != ',') resto.append(c);
  resto = texto::Trim(resto);
  const bool negativo = resto.startsWith('-');
  if (negativo) resto.remove(0, 1);
  // The rest must be a value of the money type (whole units within its range); the
  // result is that value divided by 100.
  constexpr quint64 limite = static_cast<quint64>(std::numeric_limits<qint64>::max() / kMoedaEscala);
  quint64 centavos = 0;
  // Any other character, an empty text or a value above limite gives 0 rather than an error.
  if (!leNatural(resto, limite, centavos)) return 0;
  const auto valor = static_cast<Moeda>(centavos) * (kMoedaEscala / 100);
  return negativo ? -valor : valor;
}

QByteArray SubstituiTexto(const QByteArray &text, const QByteArray &pattern, const QByteArray &replacement) {
  if (pattern.isEmpty()) return text;
  QByteArray s = text;
  // Replacing again inside a replacement that holds the pattern would never end, so a single pass
  // of replace is used instead.
  if (replacement.contains(pattern)) return s.replace(pattern, replacement);
  qsizetype pos = s.indexOf(pattern);
  // The loop also replaces occurrences formed by the joins: "aabb" with pattern "ab" and an empty
  // replacement becomes "ab" and then "".
  while (pos >= 0) {
    s.replace(pos, pattern.size(), replacement);
    // No occurrence starts before `pos`, so a new one overlaps the replaced span.
    pos = s.indexOf(pattern, std::max<qsizetype>(0, pos - pattern.size() + 1));
  }
  return s;
}

bool Vazio(const QByteArray &text) { return texto::EmBranco(text); }

bool SoDigitos(const QByteArray &text) {
  quint64 v = 0;
  // True only for a nonzero number within qint64: "", "000" and twenty nines all give false.
  return leNatural(text, static_cast<quint64>(std::numeric_limits<qint64>::max()), v) && v != 0;
}

// ---------------------------------------------------------------------------

bool ValidaNome(const QByteArray &text, int modo) {
  static const QByteArray kPessoa = "ABCDEFGHIJKLMNOPQRSTUVWXYZ -.";
  static const QByteArray kGeral = "ABCDEFGHIJKLMNOPQRSTUVWXYZ -.1234567890";
  static const std::array<QByteArray, 9> kGenericos = {"NAO INFORMADO", "NAO CADASTRADO", "INEXISTENTE",
                                                       "OMITIDO",       "OMITIDA",        "A DECLARAR",
                                                       "NAO DECLARADO", "NADA CONSTA",    "NAO PREENCHIDO"};
  // Mode 1 checks a person's name, which may hold only upper-case letters, space, hyphen and dot,
  // and at least 3 bytes. Other modes also allow digits and have no minimum length.
  const bool pessoa = modo == 1;
  const QByteArray &alfabeto = pessoa ? kPessoa : kGeral;

  if (pessoa && text.size() < 3) return false;
  // Checked on the untrimmed text, so a leading space, hyphen or dot refuses the name.
  if (!text.isEmpty() && (text[0] == ' ' || text[0] == '-' || text[0] == '.')) return false;
  const QByteArray aparado = texto::Trim(text);
  // The placeholders are compared after trimming, so "NADA CONSTA " with a trailing space is
  // refused too.
  for (const QByteArray &g : kGenericos)
    if (aparado == g) return false;
  for (char c : text)
    if (!alfabeto.contains(c)) return false;
  if (pessoa) {
    for (qsizetype p = 0; p + 2 < text.size(); ++p) {
      const char c = text[p];
      if (c == text[p + 1] && c == text[p + 2] && c != 'I' && c != ' ') return false;
    }
  }
  return true;
}

bool ValidaEmail(const QByteArray &text) {
  const QByteArray s = texto::Maiuscula(texto::Trim(text));
  const qsizetype arroba = s.indexOf('@');
  if (arroba < 1) return false;
  const QByteArray resto = s.mid(arroba + 1);
  if (resto.isEmpty()) return false;
  return resto.indexOf('.') >= 2;
}

namespace {

std::array<char, 256> tabelaAcentos() {
  std::array<char, 256> t{};
  // Each byte starts mapped to itself, except values 126 and above and 20 and below, which become
  // spaces. The entries after this loop then overwrite single bytes.
  for (int b = 0; b < 256; ++b) t[static_cast<size_t>(b)] = (b >= 126 || b <= 20) ? ' ' : static_cast<char>(b);
  // Windows-1252 accented letters and their plain forms.
  const char *de =
      "\xE7\xAA\xE9\xE3\xFC\xEA\xF4\xE1\xE0\xF3\xFA\xF5"
      "\xC7\xBA\xC9\xC3\xDC\xCA\xD4\xC1\xC0\xD3\xDA\xD5";
  const char *para =
      "caeaueoaaouo"
      "CoEAUEOAAOUO";
  for (int i = 0; de[i] != '\0'; ++i) t[static_cast<unsigned char>(de[i])] = para[i];
  t[0xA7] = ' ';  // section sign
  t['"'] = ' ';
  t['\''] = ' ';
  return t;
}

}  // namespace

QByteArray RemoveAcentos(const QByteArray &text) {
  // Built once, on the first call, and reused by each later call.
  static const std::array<char, 256> tabela = tabelaAcentos();
  QByteArray out = text;
  for (char &c : out) c = tabela[static_cast<unsigned char>(c)];
  return out;
}

// ---------------------------------------------------------------------------

QByteArray DigitoProcedimento(const QByteArray &code) {
  // Appends a modulus-11 digit over bytes 1 to 8 (byte 0 is skipped) with weights 9 down to 2. A
  // space is skipped without using up a weight, and any other non-digit returns code unchanged.
  int soma = 0;
  int peso = 9;
  for (qsizetype i = 1; i < std::min<qsizetype>(code.size(), 9); ++i) {
    const char c = code[i];
    if (c == ' ') continue;
    if (!ehDigito(c)) return code;
    soma += valorDigito(c) * peso--;
  }
  // Example: "012345678" sums 1*9+2*8+3*7+4*6+5*5+6*4+7*3+8*2 = 156, whose remainder is 2, so
  // digit 9 is appended. Remainders 0 and 1 give 0.
  const int resto = soma % 11;
  return code + QByteArray::number(resto < 2 ? 0 : 11 - resto);
}

bool ValidaCNES(const QByteArray &code) {
  if (code.size() != 7) return false;
  int soma = 0;
  for (int i = 0; i < 6; ++i) {
    if (!ehDigito(code[i])) return false;
    soma += valorDigito(code[i]) * (7 - i);
  }
  // Weights 7 down to 2 over the first six digits: "123456" sums 77, whose remainder is 0, so
  // "1234560" is valid.
  const int resto = soma % 11;
  return code[6] == static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
}

namespace {

// Modulus-11 digit of the CPF/CNPJ rules: weights 2, 3, ... from the rightmost digit,
// back to 2 after `pesoMaximo`; 10 and 11 give 0.
char digitoModulo11(const QByteArray &digits, int pesoMaximo) {
  int soma = 0;
  int peso = 2;
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    soma += valorDigito(digits[i]) * peso;
    peso = peso == pesoMaximo ? 2 : peso + 1;
  }
  const int d = 11 - soma % 11;
  return static_cast<char>('0' + (d >= 10 ? 0 : d));
}

}  // namespace

QByteArray DigitoCpfCnpj(const QByteArray &digits) {
  // Only 9 or 12 digits get check digits; anything else comes back as it was.
  if ((digits.size() != 9 && digits.size() != 12) || !texto::SoAlgarismos(digits)) return digits;
  // With 9 digits the weights never wrap, so the second digit's weights run 2 to 11. With 12
  // digits they cycle 2 to 9. Example: "000000001" gives 9 and then 1, that is "00000000191".
  const int pesoMaximo = digits.size() == 9 ? std::numeric_limits<int>::max() : 9;
  QByteArray s = digits;
  s.append(digitoModulo11(s, pesoMaximo));
  s.append(digitoModulo11(s, pesoMaximo));
  return s;
}

bool ValidaCNPJ(const QByteArray &text) {
  // The text must be exactly 14 bytes, the first 12 of them digits, and its last two bytes must
  // equal the two digits recomputed from those 12.
  if (text.size() != 14 || !texto::SoAlgarismos(text.first(12))) return false;
  return DigitoCpfCnpj(text.first(12)) == texto::Trim(text);
}

QByteArray ConverteInstrumento(const QByteArray &instrumento) {
  const QByteArray s = texto::Trim(instrumento);
  // Values not listed here, the empty text among them, give "9", as "3" does.
  if (s == "0" || s == "6") return "7";
  if (s == "1" || s == "7") return "8";
  if (s == "2" || s == "9") return "Z";
  if (s == "3") return "9";
  if (s == "4") return "3";
  return "9";
}

// ---------------------------------------------------------------------------

bool CompetenciaValida(const QByteArray &competencia) {
  // Month must be 01 to 12; the year is only required to be digits.
  if (competencia.size() != 6 || !texto::SoAlgarismos(competencia)) return false;
  const int mes = competencia.mid(4, 2).toInt();
  return mes >= 1 && mes <= 12;
}

// Steps one month at a time, carrying into the year. With n = 13 from month 12, twelve steps reach
// month 12 of the next year and one more gives month 01 of the year after. A text that is not a
// number raises fb::ConversionError.
QByteArray SomaMeses(const QByteArray &competencia, qint16 n) {
  qint64 ano = inteiro(competencia.left(4));
  qint64 mes = inteiro(competencia.mid(4, 2));
  for (int i = 0; i < n; ++i) {
    if (++mes == 13) {
      mes = 1;
      ++ano;
    }
  }
  for (int i = 0; i > n; --i) {
    if (--mes == 0) {
      mes = 12;
      --ano;
    }
  }
  return ZerosEsquerda(ano, 4) + ZerosEsquerda(mes, 2);
}

QByteArray FormataCompetencia(const QByteArray &competencia) {
  // Turns the year-month text into "MM/YYYY" without checking it.
  return competencia.mid(4, 2) + "/" + competencia.left(4);
}

void LiberaMemoria() {
  // Asks glibc to give free heap memory back to the system. Events are then processed only when an
  // application object exists.
  malloc_trim(0);
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}
