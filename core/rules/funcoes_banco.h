#pragma once
// The shared helpers that read the database: the working month and look-ups in the
// reference tables. The pure helpers are in core/base/funcoes_padrao.h.

#include <QByteArray>

class TRUX_Data_Module;

// Three-letter month ("JAN".."DEZ") of the working competence S_CTR.CTR_MVM, read on
// RUX_IBQuery and closed afterwards; "???" without a row or for a month outside 1..12.
// A month that is not a number raises fb::ConversionError; database errors reach the
// caller.
QByteArray MesCompetencia(TRUX_Data_Module &dm);

// ---------------------------------------------------------------------------
// Look-ups in the reference tables (database errors reach the caller)

// PA_TPCC of the S_PA row of that competence and the procedure's first 9 bytes, on
// RUX_IBQuery_Consulta; "0" when there is no row (also for a competence longer than
// the column, which no row can hold).
QByteArray BuscaTpccProcedimento(TRUX_Data_Module &dm, const QByteArray &competencia, const QByteArray &procedimento);

// NOME of the CADMUN row with CODUF = bytes 1-2 and CODMUNIC = bytes 3-6 of the code,
// on RUX_IBQuery_Consulta; "Não Encontrado" when there is none.
QByteArray NomeMunicipio(TRUX_Data_Module &dm, const QByteArray &municipio);

// True when S_CDN holds the item in that table (CDN_TB, e.g. "50"), on
// RUX_IBQuery_Consulta, which is closed and its SQL text cleared afterwards. A table
// number or item longer than its column (2 and 8) is never held: false.
bool ExisteCodigoTabela(TRUX_Data_Module &dm, const QByteArray &tabela, const QByteArray &item);
