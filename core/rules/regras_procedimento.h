#pragma once
// Validation rules of a production line's procedure against the reference tables of
// its competence: the code and its check digit, the registration instrument, sex,
// occupation (CBO), age, quantity, service and classification, conditioned rules and
// excluding pairs. The entry screens, the consistency run and the professional
// register call them; none opens a window or processes events.
//
// Each rule answers a one-character result code, "0" for a valid value; MensagemErro
// (core/mensagem_erro.h) gives the meaning of every code. Texts are Windows-1252
// bytes; competences are "AAAAMM" compared as text. Every look-up uses the first 9
// bytes of the procedure code, whatever length the caller passes. A missing reference
// row gives the default each rule states; a NULL column reads as 0 or "". Database
// errors reach the caller, except in RegraProcedimento and ProcedimentoExcludente.
//
// The rules that cap the competence take `versaoKit`, the version text of the
// imported table kit (the main window's VersaoKit): its first 6 bytes are the kit's
// competence. ProcedimentoRestrito (and so ValidaProcedimento) takes the working
// competence (the main window's CompetenciaAtual).

#include <QByteArray>
#include <utility>
#include <vector>

class TRUX_Data_Module;

// Origins of a production line.
inline constexpr const char *kOrigemConsolidado = "ZOK";
inline constexpr const char *kOrigemIndividualizado = "ZKI";
inline constexpr const char *kOrigemAutorizacao = "MOLQ";

// Age argument of ValidaProcedimento meaning "not given".
inline constexpr int kIdadeNaoInformada = 999;

// ---------------------------------------------------------------------------
// Kit competence cap

enum class TetoKit {
  UmMes,              // only a competence exactly one month after the kit's becomes the kit's
  QualquerPosterior,  // every competence after the kit's becomes the kit's
};

// The first 6 bytes of the kit version.
QByteArray CompetenciaDoKit(const QByteArray &versaoKit);

// The competence a look-up uses. A blank kit competence caps nothing; under UmMes a
// competence that is not 6 digits is never one month after the kit's.
QByteArray AplicaTetoKit(const QByteArray &competencia, const QByteArray &versaoKit, TetoKit teto);

// ---------------------------------------------------------------------------
// Procedure

// The whole check of a line's procedure (10 bytes with the check digit), in order:
// "4" code not 10 digits or wrong check digit; "S" a group/subgroup/form code
// (bytes 7-9 "000"); then, with the one-month cap, ValidaInstrumento,
// ProcedimentoRestrito, ValidaSexo (sex not blank), ExigeCNSPaciente (origin "ZKI"
// and blank card), ValidaCBO (CBO not blank; an unknown CBO "4" counts as valid) and
// ValidaIdadeProcedimento (age not 999 and CBO not blank), each only while "0".
QByteArray ValidaProcedimento(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &sexo,
                              const QByteArray &cbo, int idade, const QByteArray &origem, const QByteArray &competencia,
                              const QByteArray &cnsPaciente, const QByteArray &versaoKit,
                              const QByteArray &competenciaAtual);

// "0" when bytes 1-10 are digits and byte 10 is the check digit of the first 9
// (DigitoProcedimento), else "4".
QByteArray VerificaDigitoProcedimento(const QByteArray &procedimento);

// PA_DOC of the procedure against the origin: "1" blank procedure or no row; for
// "ZOK" the instruments 0,4,6,B,C,D,E and for "ZKI" 1,2,7,9,B,C,D,E give "0", any
// other ConverteInstrumento's code; other origins "0".
QByteArray ValidaInstrumento(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &origem,
                             const QByteArray &competencia);

// Procedures reserved to other programs: "V", "X" or "Y" (the last from 200909 on),
// except the ten exempt ones while the working competence lies in 201504..201606
// and the given one in 201501..201606; others "0". Reads no table.
QByteArray ProcedimentoRestrito(const QByteArray &procedimento, const QByteArray &competencia,
                                const QByteArray &competenciaAtual);

// "0" blank sex or PA_SEXO "A" or the same sex; "1" no row; "2" the other sex.
QByteArray ValidaSexo(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &sexo,
                      const QByteArray &competencia);

// "Z" when the card is blank and PA_CNSPCN is "S", else "0".
QByteArray ExigeCNSPaciente(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &cnsPaciente,
                            const QByteArray &competencia);

// "0" blank CBO; "4" the first 6 bytes are not an item of S_CDN table 50; then "0"
// blank procedure or CboPermitido, else "5". No competence cap.
QByteArray ValidaCBO(TRUX_Data_Module &dm, const QByteArray &cbo, const QByteArray &procedimento,
                     const QByteArray &competencia);

// True for a blank competence or one up to 200808, for a procedure without S_PACBO
// rows in the competence, or when the CBO is one of its rows.
bool CboPermitido(TRUX_Data_Module &dm, const QByteArray &cbo, const QByteArray &procedimento,
                  const QByteArray &competencia);

// "6" negative age (kept only for a blank procedure); "1" no row; "0" inside
// PA_IDADEMN..PA_IDADEMX or both limits 999; else "6".
QByteArray ValidaIdadeProcedimento(TRUX_Data_Module &dm, int idade, const QByteArray &procedimento,
                                   const QByteArray &competencia);

// The typed age of a consolidated line, with the one-month cap: "0" procedure
// "000000000", no row, age within the limits (a maximum of 0 or less has none), or
// outside them with origin "ZOK" and PA_IDEZOK not "S", or PA_IDADEMN 999; else "2".
QByteArray ValidaIdade(TRUX_Data_Module &dm, const QByteArray &procedimento, int idade, const QByteArray &origem,
                       const QByteArray &competencia, const QByteArray &versaoKit);

// "1" quantity 0 or less (the table is not read); "2" above a PA_QTDMAX that is not
// 0; else "0" (also without a row).
QByteArray ValidaQuantidade(TRUX_Data_Module &dm, const QByteArray &procedimento, int quantidade,
                            const QByteArray &competencia);

// Whether the line needs an occupation: true before 201008; then, with the one-month
// cap, true unless the procedure's PA_EXIGCBO is "N" (no row: true).
bool ExigeCBO(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &competencia,
              const QByteArray &versaoKit);

// Whether the procedure may be recorded in the late window: PA_6MESES "S".
bool ExigeSeisMeses(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &competencia);

// Service of the line ("H" refused): "0" before 201208; with the any-later cap, a
// blank service is refused when the procedure lists services; a given one when the
// procedure lists services of table 05 and not this one.
QByteArray ValidaServico(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &competencia,
                         const QByteArray &servico, const QByteArray &versaoKit);

// Service and classification ("I" refused), with the one-month cap.
QByteArray ValidaServicoClassificacao(TRUX_Data_Module &dm, const QByteArray &servico, const QByteArray &classificacao,
                                      const QByteArray &procedimento, const QByteArray &competencia,
                                      const QByteArray &versaoKit);

// The conditioned rule of the procedure (4 bytes; the lowest when there are several),
// "0000" when there is none or on any error. "0001" binds service and classification.
QByteArray RegraProcedimento(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &competencia);

// True when the patient (card) already has, in the competence, another line whose
// procedure excludes this one (S_PAPA treatment 97). The line itself (same
// establishment, professional card, CBO, sheet and line number) never counts. False
// for a card that is blank, not a number or 0, and on any error.
bool ProcedimentoExcludente(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &cnsPaciente,
                            const QByteArray &competencia, const QByteArray &estabelecimento,
                            const QByteArray &cnsProfissional, const QByteArray &cbo, const QByteArray &folha,
                            const QByteArray &sequencia);

// True when the procedure's instrument is B, C or D and the establishment already has
// a line of it in the competence from another origin.
bool ProcedimentoEmOutroInstrumento(TRUX_Data_Module &dm, const QByteArray &estabelecimento,
                                    const QByteArray &procedimento, const QByteArray &competencia,
                                    const QByteArray &origem);

// Under a regras::MemoriaDeLeituras of `dm` (none: nothing happens), reads at once, for
// the competences of `chaves`, the procedure rows and conditioned rules, and keeps them as
// the answers of these rules' look-ups of each (procedure, competence) of `chaves`, given
// as the rules are asked (a 10-character procedure is cut to its first 9).
void GuardaLeiturasDeProcedimentos(TRUX_Data_Module &dm, const std::vector<std::pair<QByteArray, QByteArray>> &chaves);
