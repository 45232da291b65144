#pragma once
// The local patient register CADCNS: one patient read by card or name, inserted and
// updated, the patient list's search and the deletion. Shared by the patient screens,
// the patient file import and the individualized bulletin.
//
// Texts are Windows-1252 bytes. Values read are trimmed (CHAR columns come back
// blank-padded); values written go as given. Every value is a bound parameter. None of
// these functions commits: the caller commits its unit of work. Database errors reach
// the caller.

#include <QByteArray>
#include <optional>

#include "core/db/rowset.h"

class TRUX_Data_Module;

// One row of CADCNS as the screens and the patient file handle it.
struct Paciente {
  int ID_CADCNS = 0;  // 0: not stored yet
  QByteArray CNS;
  QByteArray NOME;
  QByteArray DTNASC;  // "AAAAMMDD"
  QByteArray SEXO;
  QByteArray IBGE;
  QByteArray NACIONALIDADE;
  QByteArray RACA;
  QByteArray ETNIA;
  QByteArray CO_LOGRAD;
  QByteArray CEPPCN;
  QByteArray LOGPCN;
  QByteArray NUMPCN;
  QByteArray CPLPCN;
  QByteArray BAIRRO_PCNTE;
  QByteArray DDTEL_PCNTE;
  QByteArray TEL_PCNTE;
  QByteArray EMAIL_PCNTE;
  QByteArray CHK_SUM;  // read, and written only by IncluiPaciente
};

// The patient whose CNS equals the card (the row of lowest ID_CADCNS when several do);
// nothing for a blank card or when none does.
std::optional<Paciente> LePacientePorCns(TRUX_Data_Module &dm, const QByteArray &cns);

// The patient whose NOME equals the name (trailing blanks do not count); with
// `dtnasc`, DTNASC must equal it too. Lowest ID_CADCNS first; nothing for a blank name.
std::optional<Paciente> LePacientePorNome(TRUX_Data_Module &dm, const QByteArray &nome,
                                          const std::optional<QByteArray> &dtnasc = std::nullopt);

// The first patient (lowest ID_CADCNS) whose upper-cased NOME contains the name.
std::optional<Paciente> LePacienteNomeContem(TRUX_Data_Module &dm, const QByteArray &nome);

// Inserts the patient with a new ID_CADCNS from ProximoIdPaciente (safe for several
// workstations) and returns that id. All 18 columns are written, CHK_SUM included (NULL
// when it is empty: a patient typed by hand has no integrity mark).
int IncluiPaciente(TRUX_Data_Module &dm, const Paciente &p);
// The same with the id given (a run of inserts that numbers them itself).
void IncluiPacienteComId(TRUX_Data_Module &dm, const Paciente &p, int id);
// Its INSERT: ID_CADCNS, then the patient's columns in the order of Paciente's fields
// from CNS to EMAIL_PCNTE, then CHK_SUM.
QByteArray SqlIncluiPaciente();

// Updates every column but CHK_SUM (the card included) of the row whose ID_CADCNS is
// p.ID_CADCNS. Returns the rows changed.
std::uint64_t AlteraPaciente(TRUX_Data_Module &dm, const Paciente &p);

// Deletes every row whose CNS and NOME equal these; returns how many went.
std::uint64_t ExcluiPacientes(TRUX_Data_Module &dm, const QByteArray &cns, const QByteArray &nome);

// The patient list: ID_CADCNS, CNS, NOME, DTNASC, SEXO, RACA, IBGE, ETNIA,
// NACIONALIDADE, DT_NASC ("DD/MM/AAAA" from DTNASC), CO_LOGRAD, CEPPCN, LOGPCN, CPLPCN,
// NUMPCN, BAIRRO_PCNTE, DDTEL_PCNTE, EMAIL_PCNTE, TEL_PCNTE. A text that is blank after
// trimming lists everyone by CNS, NOME; otherwise by card (`porCns`): the cards that
// begin with the text, by CNS; by name: the upper-cased names that contain it, by NOME.
// The text goes as typed.
RowSet FiltraPacientes(TRUX_Data_Module &dm, const QByteArray &texto, bool porCns);

// The race code of a choice of the race list ("1 Branca " -> "01", "99 Sem informação"
// -> "99"): the first two bytes, trimmed and zero-padded to 2; "00" for no choice.
QByteArray CodigoRaca(const QByteArray &item);

// CDN_DSCR of the S_CDN row of that table and item (trimmed); empty when there is none.
QByteArray DescricaoTabela(TRUX_Data_Module &dm, const QByteArray &tabela, const QByteArray &item);
