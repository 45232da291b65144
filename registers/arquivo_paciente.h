#pragma once
// The patient file ("ExpPaciente.txt"): one line of 206 bytes per patient, CR LF after
// every line, the bytes as the database stores them. Columns, from 1:
//   1-15 CNS, 16-45 NOME, 46-53 DTNASC, 54 SEXO, 55-60 IBGE, 61-63 NACIONALIDADE,
//   64-65 RACA, 66-69 ETNIA, 70-77 CEPPCN, 78-80 CO_LOGRAD, 81-110 LOGPCN,
//   111-120 CPLPCN, 121-125 NUMPCN, 126-155 BAIRRO_PCNTE, 156-157 DDTEL_PCNTE,
//   158-166 TEL_PCNTE, 167-206 EMAIL_PCNTE.
// Written, each value is trimmed and padded with blanks to its width, NOME on the
// right and every other one on the left; read, each field is its exact byte range.

#include <QByteArray>
#include <QString>
#include <functional>

#include "core/base/hora_de_eventos.h"
#include "registers/cadastro_paciente.h"

class TRUX_Data_Module;

inline constexpr int kTamanhoLinhaPaciente = 206;

// The line of a patient (without its CR LF). A value longer than its width is not cut.
QByteArray LinhaPaciente(const Paciente &p);

// The 17 fields of a line cut by position, blanks included; a short line gives short
// or empty fields, bytes past column 206 are ignored. ID_CADCNS and CHK_SUM stay empty.
Paciente CortaLinhaPaciente(const QByteArray &linha);

// Writes every distinct patient of CADCNS (rows equal in all the file's columns give
// one line), ordered by card, to `arquivo`, replacing an earlier file. The rows are
// read whole before the file is touched: a database error, or a stop asked through
// `parar` (VerificaParada at every row, Cancelado), raises and leaves an earlier file as
// it was; a failed write raises and leaves no file. Returns the lines written.
int ExportaPacientes(TRUX_Data_Module &dm, const QString &arquivo, const TestaParada &parar = {});
// The statement whose rows ExportaPacientes writes.
QByteArray SqlExportaPacientes();

// Adds the patient of one line unless the register has it: looked up by card when the
// card is not blank, else by name, both as cut. A new one is inserted with its fields
// as cut under a new ID_CADCNS and committed. True when it was inserted.
bool IncluiPacienteArquivo(TRUX_Data_Module &dm, const Paciente &p);

struct ResultadoImportacao {
  int lidas = 0;      // lines of the file (blank ones included)
  int incluidas = 0;  // patients inserted
};

// Reads `arquivo` and adds, line by line, the patients that the register lacks, each
// insert committed at once (IncluiPacienteArquivo). Lines that are blank after trimming
// are skipped; a line holding a control byte (below 0x20, or 0x7F) refuses the whole
// file, naming the line, before anything is stored. `antesDaLinha` runs before each line (the screen processes its
// events there). Nothing happens when the file does not exist; a file that cannot be read raises. A database error
// raises at its line; the patients before it stay.
ResultadoImportacao ImportaPacientes(TRUX_Data_Module &dm, const QString &arquivo,
                                     const std::function<void()> &antesDaLinha = {});
