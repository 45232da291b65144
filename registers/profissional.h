#pragma once
// The local register of professionals (CADMED, and their occupation/establishment pairs
// in CADMED_CBO_CNES): the list and its filter, the field checks and saves of the entry
// screen, the deletion, and the professional file "ExpProfissional.txt".
//
// No key of the two tables is unique: a pair belongs to the professional whose card
// equals its MED_CNS. Every write goes through RUX_IBQuery and is committed at once,
// statement by statement; a database error reaches the caller and what was committed
// before it stays. Texts are Windows-1252 bytes.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "core/db/rowset.h"

class Query;
class TRUX_Data_Module;

namespace profissional {

inline constexpr const char *kArquivoProfissionais = "ExpProfissional.txt";

// The list filter: the items of the screen's filter box, in their order.
enum class Filtro { Codigo = 0, Descricao = 1 };

// Sets the SQL of the list query `q` (CADMED_CNS, CADMED_NOME of CADMED) for the filter:
// an empty trimmed text lists everyone by card; "Código" the cards LIKE the text
// followed by "%", by card; "Descrição" the names whose upper case CONTAINING the text,
// by name. The text is bound untrimmed.
void DefineLista(Query &q, Filtro filtro, const QByteArray &texto);
// The pairs (MED_CNS, MED_CBO, MED_CNES) of the card, by establishment, read through `q`.
RowSet LePares(Query &q, const QByteArray &cns);

// The field checks of the entry screen: the message to show, or nothing when the value
// passes.
std::optional<QString> ConfereCns(const QByteArray &cns);
std::optional<QString> ConfereCbo(TRUX_Data_Module &dm, const QByteArray &cbo);
std::optional<QString> ConfereCnes(const QByteArray &cnes);
// The name of the first CADMED row of the card, if there is one.
std::optional<QByteArray> NomeDoProfissional(TRUX_Data_Module &dm, const QByteArray &cns);

// Insert mode: a CADMED row and a pair, each committed. An existing card gets a second row.
void IncluiProfissional(TRUX_Data_Module &dm, const QByteArray &cns, const QByteArray &nome, const QByteArray &cbo,
                        const QByteArray &cnes);
// Edit mode: the name of every row of the card (committed), then the pair the screen was
// opened with (card, cboOriginal, cnesOriginal) gets the new CBO and CNES; when no such
// pair exists (the professional had none) the new pair is inserted. Committed.
void AlteraProfissional(TRUX_Data_Module &dm, const QByteArray &cns, const QByteArray &nome,
                        const QByteArray &cboOriginal, const QByteArray &cnesOriginal, const QByteArray &cbo,
                        const QByteArray &cnes);
// Every CADMED row and every pair of the card, in two committed statements.
void ExcluiProfissional(TRUX_Data_Module &dm, const QByteArray &cns);

// One record of the file: card right-aligned in 15, name left-aligned in 30, CBO
// right-aligned in 7, CNES right-aligned in 6 (a seven-digit code fills 7), each value
// trimmed first and never cut. No line break.
QByteArray RegistroProfissional(const QByteArray &cns, const QByteArray &nome, const QByteArray &cbo,
                                const QByteArray &cnes);

struct ProfissionalLido {
  QByteArray cns, nome, cbo, cnes;
};
// The values of one line, cut as they stand: card 1-15, name 16-45, CBO 47-52, CNES
// 53-59 (a short line gives shorter or empty values).
ProfissionalLido LeRegistroProfissional(const QByteArray &linha);

// Writes every professional with a pair, one record per distinct (card, name, CBO, CNES),
// by card, lines ending CR LF. The rows are read first: a database error raises and
// leaves any earlier file as it was; the file is then written whole.
void ExportaProfissionais(TRUX_Data_Module &dm, const QString &arquivo);
// Adds what the file holds and the register lacks, line by line (each committed),
// processing pending events before each line; when `parar` then answers true the run
// ends with Cancelado, the lines before kept. Nothing when the file does not exist.
void ImportaProfissionais(TRUX_Data_Module &dm, const QString &arquivo, const std::function<bool()> &parar = {});
// Adds what the register lacks of a professional: the pair (card, CBO, CNES) and the
// CADMED row with the name. A stored name stays, unless `atualizaNome` and `nome` is not
// blank. Nothing is committed.
void RegistraProfissional(TRUX_Data_Module &dm, const QByteArray &cns, const QByteArray &nome, const QByteArray &cbo,
                          const QByteArray &cnes, bool atualizaNome);
// RegistraProfissional keeping a stored name, committed.
void GravaProfissionalImportado(TRUX_Data_Module &dm, const QByteArray &cns, const QByteArray &nome,
                                const QByteArray &cbo, const QByteArray &cnes);

}  // namespace profissional
