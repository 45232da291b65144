/*
 * Scrambles a byte string by adding a position-dependent addend to each byte, and unscrambles it
 * by subtracting the same addend. It also computes a position-weighted checksum and builds a
 * patient mark by scrambling the checksum of the joined, trimmed patient fields. Desembaralha
 * undoes Embaralha because both go through desloca with identical addends and differ only in the
 * sign.
 */
#include "core/rules/embaralha.h"

#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"

namespace {

// Addend of the byte at index i (position i + 1), reduced to 8 bits. Unsigned
// arithmetic wraps modulo 2^32, which keeps the low 8 bits exact for any length.
unsigned char parcela(qsizetype i) {
  using namespace embaralha;
  const auto k = static_cast<quint32>(i);
  // An even index is an odd position, so it takes the odd pair: i = 0 gives 7*0 + 17 = 17, and i =
  // 1 gives 5*1 + 23 = 28.
  const quint32 v = (i % 2 == 0) ? kMultiplicadorImpar * k + kSomaImpar : kMultiplicadorPar * k + kSomaPar;
  return static_cast<unsigned char>(v & 0xFFu);
}

QByteArray desloca(const QByteArray &text, bool soma) {
  QByteArray out = text;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    const unsigned char a = parcela(i);
    // The sum or difference is cut to 8 bits, so each byte wraps modulo 256 and subtracting the
    // same addend always restores it: 250 + 17 gives 11, and 11 - 17 gives 250.
    out[i] = static_cast<char>(static_cast<unsigned char>(soma ? b + a : b - a));
  }
  return out;
}

}  // namespace

QByteArray Embaralha(const QByteArray &text) { return desloca(text, true); }

QByteArray Desembaralha(const QByteArray &text) { return desloca(text, false); }

QByteArray CalculaChkSum(const QByteArray &text) {
  using embaralha::kModuloChkSum;
  quint32 soma = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Reducing the position first keeps each product below 4999 * 255, so the running sum never
    // overflows 32 bits.
    const auto posicao = static_cast<quint32>((i + 1) % kModuloChkSum);
    soma = (soma + posicao * static_cast<unsigned char>(text[i])) % kModuloChkSum;
  }
  // Adding the modulus lifts a remainder of 0..4998 into 4999..9997, which always has four digits.
  return ZerosEsquerda(static_cast<qint64>(soma) + kModuloChkSum, 4);
}

QByteArray MarcaPaciente(const QByteArray &cns, const QByteArray &dataNascimento, const QByteArray &sexo,
                         const QByteArray &nacionalidade, const QByteArray &raca, const QByteArray &etnia) {
  using texto::Trim;
  // The race is filled to two digits, so "5" and "05" give the same joined text and the same mark.
  const QByteArray juntos = Trim(cns) + Trim(dataNascimento) + Trim(sexo) + Trim(nacionalidade) +
                            PreencheEsquerda(Trim(raca), "0", 2) + Trim(etnia);
  return Embaralha(CalculaChkSum(juntos));
}
