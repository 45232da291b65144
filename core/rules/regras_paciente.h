#pragma once
// Validation rules of the patient and date fields of an individualized line and of
// the local patient and professional registers: the national health card (CNS),
// dates, municipality, ethnicity, nationality, street type, postal code and the CID
// against the procedure. Same conventions as core/regras_procedimento.h: a
// one-character result code, "0" for valid (ValidaDatas alone answers a number);
// Windows-1252 bytes; competences "AAAAMM" compared as text; the procedure's first 9
// bytes are the key of every look-up. Unknown codes are results, never errors;
// database errors reach the caller. No window, no event processing.

#include <QByteArray>

class TRUX_Data_Module;

// Competence, birth and attendance dates (8 bytes "AAAAMMDD" each, surrounding blanks
// ignored): 1 blank competence; 3 birth date that is not a real day; 0 blank
// attendance date; 4 attendance date that is not a real day or lies in a month after
// the competence; 3 birth after attendance; else 0. A date is read only when it is 8
// digits forming a day of the Gregorian calendar. The procedure takes no part.
int ValidaDatas(const QByteArray &competencia, const QByteArray &nascimento, const QByteArray &atendimento,
                const QByteArray &procedimento);

// "F" for a blank card or one that ValidaNumeroCNS refuses, else "0".
QByteArray ValidaCNS(const QByteArray &cns);

// The check rule of the national health card, on the trimmed card, which must be 15
// digits: first digit 0, 3, 4, 5 or 6 refused; 7, 8 or 9 (provisional) valid when
// the sum of digit × (16 − position) is divisible by 11; 1 or 2 ValidaCNSDefinitivo.
bool ValidaNumeroCNS(const QByteArray &cns);

// A definitive card: its first 11 digits followed by the 4 digits they determine.
bool ValidaCNSDefinitivo(const QByteArray &cns);

// "1" when CADMUN has no row for the code (state bytes 1-2, municipality 3-6), else "0".
QByteArray ValidaMunicipio(TRUX_Data_Module &dm, const QByteArray &municipio);

// "5" refused: from 201010, race "05" with nationality "010" needs an ethnicity of
// S_CDN table 58; otherwise an ethnicity is refused for nationality "010".
QByteArray ValidaEtnia(TRUX_Data_Module &dm, const QByteArray &etnia, const QByteArray &competencia,
                       const QByteArray &raca, const QByteArray &nacionalidade);

// "L" when the street type is not an item of S_CDN table 61, else "0".
QByteArray ValidaLogradouro(TRUX_Data_Module &dm, const QByteArray &logradouro);

// The municipality code of the postal code (S_CEP), trimmed; "0" when the code is
// unknown or its municipality is blank.
QByteArray MunicipioDoCep(TRUX_Data_Module &dm, const QByteArray &cep);

// "G" unless the nationality is an item of S_CDN table 31; a blank one is accepted up
// to competence 201012.
QByteArray ValidaNacionalidade(TRUX_Data_Module &dm, const QByteArray &nacionalidade, const QByteArray &competencia);

// The CID against the procedure's list (S_PACID) in the competence: "0" no list or
// the CID is in it; "6" blank CID on a procedure with a list; "2" not in it.
QByteArray ValidaCidProcedimento(TRUX_Data_Module &dm, const QByteArray &cid, const QByteArray &procedimento,
                                 const QByteArray &competencia);

// The CID of a line. Before 201803 a CID that is not blank is looked up in S_CID:
// "1" unknown; "7" no row valid in the competence (a row without a first competence
// is valid in every one); in the valid row "5" a category (SUBCAT "N"), "3" not for
// the sex. Then, "6" procedure 020302003 without CID; with a list for the procedure,
// "6" blank CID, and after 200809 "2" a CID not in the list; otherwise the result stays.
QByteArray ValidaCid(TRUX_Data_Module &dm, const QByteArray &cid, const QByteArray &procedimento,
                     const QByteArray &sexo, const QByteArray &competencia);
