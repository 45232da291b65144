#pragma once
// Funcoes_padrao: the plain functions that every screen and run shares. Padding and
// cutting of fixed-width text, check digits of the national codes, money and
// competence arithmetic, name and e-mail checks, accent removal, a few single-row
// look-ups in the reference tables, and housekeeping.
//
// Every text is Windows-1252 bytes (QByteArray); lengths, widths and positions count
// bytes, positions from 1 in the comments. None of these functions keeps state
// between calls or opens a window. Every function is total over its text arguments:
// short, empty or over-long texts never read out of range.
//
// The look-ups run on the data module's named scratch queries; each closes the query
// before it replaces the SQL text, so a result a caller holds open on that query is
// lost at the call. They bind every value as a parameter and commit nothing.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "core/base/pasta_programa.h"

// ---------------------------------------------------------------------------
// Money: a 64-bit fixed-point number of ten-thousandths (1234,56 is 12345600).
using Moeda = qint64;
inline constexpr Moeda kMoedaEscala = 10000;

// ---------------------------------------------------------------------------
// Text and numbers

// n blanks; empty for n <= 0.
QByteArray Espacos(int n);

// Shorter than `width`: the text followed by `fill` repeated width - length times.
// Otherwise the first `width` bytes of the text (a width <= 0 gives an empty text).
QByteArray CompletaDireita(const QByteArray &text, int width, const QByteArray &fill);
// The same with the fill repeated before the text; otherwise the first `width` bytes
// (the text is cut on the right, its start kept).
QByteArray CompletaEsquerda(const QByteArray &text, int width, const QByteArray &fill);

// Puts `fill` before (after) the text again and again while its length is below
// `width`; never cuts. An empty fill leaves the text unchanged.
QByteArray PreencheEsquerda(const QByteArray &text, const QByteArray &fill, int width);
QByteArray PreencheDireita(const QByteArray &text, const QByteArray &fill, int width);

// The value with at least `width` digits, zero-filled on the left, never cut (the C
// format "%.<width>d"): ZerosEsquerda(5, 4) = "0005", ZerosEsquerda(-5, 4) = "-0005".
QByteArray ZerosEsquerda(qint64 value, int width);

// Money typed as text with the separators of the screens: every "." and "," removed,
// the rest (surrounding blanks and one leading "-" allowed) read as a whole number of
// hundredths: "1.234,56" gives 1234.56 (12345600), "10,00" gives 10. Anything else,
// an empty text, or a value beyond the range of the money type gives 0.
Moeda TextoParaValor(const QByteArray &text);

// While `pattern` occurs, its first occurrence is replaced by `replacement`, so an
// occurrence formed by a removal goes too (removing "ab" from "aabb" gives "").
// An empty pattern leaves the text unchanged; a replacement that itself holds the
// pattern is applied in one pass, never in an endless loop.
QByteArray SubstituiTexto(const QByteArray &text, const QByteArray &pattern, const QByteArray &replacement);

// True when the text is empty after trimming (bytes <= 0x20 at either end).
bool Vazio(const QByteArray &text);

// True when the text is not empty, holds only the digits 0..9, fits a signed 64-bit
// integer and its value is not zero.
bool SoDigitos(const QByteArray &text);

// ---------------------------------------------------------------------------
// Names, e-mail and accents

// Mode 1: a person's name (capital letters, blank, "-", "."; at least 3 bytes; no run
// of three equal bytes other than "I"). Any other mode also admits the digits and has
// no length or run rule. Both refuse a leading blank, "-" or ".", and the nine
// placeholder names ("NAO INFORMADO", ...). Lower-case and accented letters are refused.
bool ValidaNome(const QByteArray &text, int modo);

// Upper-cased and trimmed: the first "@" at position 2 or later, and after it a
// non-empty rest whose first "." stands at position 3 or later of that rest.
bool ValidaEmail(const QByteArray &text);

// Byte by byte through the accent table: the accented letters of Portuguese become
// their plain letters ("ª" → "a", "º" → "o"), every other byte of 126 ("~") or above,
// every byte of 20 or below, the double quote and the apostrophe become a blank; the
// bytes 21..125 otherwise stay.
QByteArray RemoveAcentos(const QByteArray &text);

// ---------------------------------------------------------------------------
// Codes and check digits

// The procedure code (9 bytes; only positions 2..9 count) followed by its check
// digit: the non-blank bytes of positions 2..9 weighted 9, 8, 7, ... in turn (a blank
// takes no weight), "0" when the sum mod 11 is below 2, else 11 minus the remainder.
// A non-digit among the weighted bytes returns the code unchanged.
QByteArray DigitoProcedimento(const QByteArray &code);

// True when the first 6 bytes followed by their modulus-11 digit (weights 7..2;
// remainder below 2 gives "0") equal the whole code exactly, with no trimming.
// A non-digit in the first 6 gives false.
bool ValidaCNES(const QByteArray &code);

// 9 digits (CPF) or 12 digits (CNPJ) followed by their two check digits; any other
// length, or a non-digit, is returned unchanged.
QByteArray DigitoCpfCnpj(const QByteArray &digits);

// Exactly 14 bytes, and DigitoCpfCnpj of the first 12 equals the trimmed text.
bool ValidaCNPJ(const QByteArray &text);

// The result code of a procedure whose registration instrument (PA_DOC, trimmed) does
// not suit the bulletin: "0"/"6" → "7", "1"/"7" → "8", "2"/"9" → "Z", "3" → "9",
// "4" → "3", anything else "9".
QByteArray ConverteInstrumento(const QByteArray &instrumento);

// ---------------------------------------------------------------------------
// Competences (AAAAMM text, compared as text)

// n months later (earlier for a negative n), one month at a time with the year
// carried (month 0 → 12 of the year before, 13 → 1 of the year after), written as
// ZerosEsquerda(year, 4) + ZerosEsquerda(month, 2). Raises fb::ConversionError when
// bytes 1-4 or 5-6 are not a number.
QByteArray SomaMeses(const QByteArray &competencia, qint16 n);

// "MM/AAAA": bytes 5-6, "/", bytes 1-4.
QByteArray FormataCompetencia(const QByteArray &competencia);

// Six digits whose month (bytes 5-6) is 01 to 12.
bool CompetenciaValida(const QByteArray &competencia);

// ---------------------------------------------------------------------------
// Folder and memory

// PastaPrograma() (core/pasta_programa.h) gives the folder without a trailing
// separator; this is the same folder ending with "/".
inline QString PastaProgramaComSeparador() { return PastaPrograma() + QLatin1Char('/'); }

// Gives the heap's free pages back to the system and processes pending events; the
// long runs call it between stages. Never fails.
void LiberaMemoria();
