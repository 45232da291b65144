#pragma once
// The program's reversible byte scrambler and the patient integrity mark CHK_SUM.
// The constants below are the only ones: every writer and reader of a mark or of a
// scrambled value uses these functions. The scrambler is not encryption; no secret
// is ever scrambled with it.

#include <QByteArray>

namespace embaralha {
// Addend of the byte at position p (from 1), i = p - 1: multiplier * i + addend,
// from the odd pair at odd positions, from the even pair at even positions.
inline constexpr int kMultiplicadorImpar = 7;
inline constexpr int kSomaImpar = 17;
inline constexpr int kMultiplicadorPar = 5;
inline constexpr int kSomaPar = 23;
// Modulus of CalculaChkSum: the checksum lies in [modulus, 2 * modulus - 1], always
// four digits.
inline constexpr int kModuloChkSum = 4999;
}  // namespace embaralha

// Each byte plus the addend of its position, modulo 256; the length never changes.
QByteArray Embaralha(const QByteArray &text);
// Each byte minus the addend of its position, modulo 256: Desembaralha(Embaralha(t)) == t.
QByteArray Desembaralha(const QByteArray &text);

// Four-digit checksum of the text: the position-weighted sum of its unsigned bytes
// (sum of p * byte[p], p from 1) modulo kModuloChkSum, plus kModuloChkSum.
QByteArray CalculaChkSum(const QByteArray &text);

// The integrity mark of a patient, four bytes: Embaralha(CalculaChkSum(joined)), where
// joined is, trimmed and without separators: the health card number, the birth date
// as "DD/MM/YYYY", the sex, the nationality code, the race code as two digits
// (zero-filled on the left) and the ethnicity code. A stored CHK_SUM that is empty or
// "0" means the patient carries no mark.
QByteArray MarcaPaciente(const QByteArray &cns, const QByteArray &dataNascimento, const QByteArray &sexo,
                         const QByteArray &nacionalidade, const QByteArray &raca, const QByteArray &etnia);
