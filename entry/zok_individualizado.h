#pragma once
// The individualized bulletin (origin "ZKI"): one sheet of up to 99 lines, each one
// patient and one procedure, per establishment, professional card, occupation,
// competence and sheet number in S_PRD. The grid of the sheet as plain values, reading
// a stored sheet with its rows locked, the next sheet number, the save of the grid
// with the professional registers, and the checks of the header, the patient and the
// procedure that are not window behaviour. No window is opened here. Texts are
// Windows-1252 bytes.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "entry/folha_comum.h"
#include "registers/cadastro_paciente.h"

class TRUX_Data_Module;
struct EstadoTrabalho;

namespace zki {

inline constexpr int kLinhasFolha = 99;
inline constexpr int kColunas = 27;

// The grid's columns; 0 holds the row number.
enum Coluna : int {
  ColSeq = 0,
  ColCns,
  ColNome,
  ColDtNasc,
  ColSexo,
  ColMunicipio,
  ColDtAtendimento,
  ColProcedimento,
  ColQtd,
  ColCid,
  ColCarater,
  ColAutorizacao,
  ColRaca,
  ColEtnia,
  ColNacionalidade,
  ColServico,
  ColClassificacao,
  ColCnpj,
  ColCep,
  ColLogradouro,
  ColEndereco,
  ColComplemento,
  ColNumero,
  ColBairro,
  ColDdd,
  ColTelefone,
  ColEmail,
};
const char *TituloColuna(int coluna);

// The integrity mark and the flag codes that travel with a grid row.
struct ValoresLinha {
  QByteArray ChkSum = "0", FLPA = "0", FLCA = "0", FLQT = "0", FLER = "0", FLMUN = "0", FLCID = "0", ADVQT = "0";
};

struct LinhaGrade {
  std::array<QByteArray, kColunas> celulas{};
  ValoresLinha valores;
  const QByteArray &operator[](int c) const { return celulas[static_cast<size_t>(c)]; }
  QByteArray &operator[](int c) { return celulas[static_cast<size_t>(c)]; }
  // No card and no name.
  bool vazia() const;
};

// Rows 1..99 (index 0 unused).
struct Grade {
  std::array<LinhaGrade, kLinhasFolha + 1> linhas{};
  LinhaGrade &operator[](int r) { return linhas[static_cast<size_t>(r)]; }
  const LinhaGrade &operator[](int r) const { return linhas[static_cast<size_t>(r)]; }
};

// The first row 1..99 whose card and name are blank; nullopt when every row holds a line.
std::optional<int> ProximaLinhaLivre(const Grade &g);

// The stored key of a sheet: establishment padded to 7, competence "AAAAMM", sheet
// padded to 3, the professional card and the occupation as typed.
struct ChaveFolha {
  QByteArray unidade, competencia, folha, cnsmed, cbo;
  bool operator==(const ChaveFolha &) const = default;
};

// ---- dates ----
// A "DD/MM/YYYY" text as a date (invalid unless it is a real day).
QDate LeData(const QByteArray &ddmmaaaa);
// "DD/MM/YYYY" -> "YYYYMMDD"; '' for a text that is blank once the slashes go.
QByteArray DataParaGravar(const QByteArray &ddmmaaaa);
// "YYYYMMDD" -> "DD/MM/YYYY"; ten blanks for a blank text.
QByteArray DataParaMostrar(const QByteArray &aaaammdd);
// Trunc((fim - inicio) / 365) in days; 0 when either date is invalid.
int IdadeEntre(const QDate &nascimento, const QDate &fim);
// The first day of the competence "AAAAMM" (invalid when it is not one).
QDate PrimeiroDia(const QByteArray &competencia);

// ---- cell conversions ----
// The grid text of a stored race code: "01 Branca" .. "99 Sem informação", else the
// padded code itself.
QByteArray TextoRacaGravada(const QByteArray &raca);
// The character of attendance to store: '' for "", "0" or "00", else padded to 2.
QByteArray CaraterParaGravar(const QByteArray &celula);
// Characters "." "/" "-" (and the mask's blanks) removed.
QByteArray SoDigitosCnpj(const QByteArray &mascara);
// 14 digits as NN.NNN.NNN/NNNN-NN.
QByteArray MascaraCnpj(const QByteArray &digitos);

// ---- health team ----
// A team code is valid when it is digits only (a blank one is empty).
bool EquipeValida(const QByteArray &codigo);
struct Equipe {
  QByteArray area, seq, ine;
};
// After the sheet competence 201507 the team is PRD_INE (10 characters); before, area
// and sequence (4 + 8) when the working competence is after 201507; else none.
Equipe DivideEquipe(const QByteArray &codigo, const QByteArray &competencia, const QByteArray &competenciaAtual);

// ---- header ----
enum class JanelaCabecalho { Recusada, Normal, Domrak };
// From three months before the working competence up to it; "201501" otherwise only
// for its restricted production.
JanelaCabecalho JanelaCompetencia(const QByteArray &competencia, const QByteArray &competenciaAtual);
// The save's window: four months back up to the working competence, no exception.
bool JanelaGravacao(const QByteArray &competencia, const QByteArray &competenciaAtual);
// The occupation as the key stores it: "000000" when its trimmed length is below 6.
QByteArray CboChave(const QByteArray &cbo);
// The name of the professional in CADMED; nullopt when the card has no row.
std::optional<QByteArray> NomeProfissional(TRUX_Data_Module &dm, const QByteArray &cns);

// ---- loading ----
struct FolhaCarregada {
  std::vector<std::pair<int, LinhaGrade>> linhas;  // grid row -> cells and values
  int lidas = 0;
  bool excedeu = false;  // more than 99 lines stored; only the first 99 were read
};
// Reads the sheet's lines (PRD_SEQ "01".."99" only; other rows are left alone) with
// their rows locked in the shared transaction until its next commit. Lock conflicts,
// on the open or on any fetch, raise folha::FolhaBloqueada; other errors pass on.
FolhaCarregada CarregaFolha(TRUX_Data_Module &dm, const ChaveFolha &chave);
// Re-reads the key with its rows locked: true while the sheet has no stored row.
bool FolhaAindaVazia(TRUX_Data_Module &dm, const ChaveFolha &chave);
// The highest sheet of the establishment, competence text (as typed), card and
// occupation, plus one. `comOrigem`: only ZKI lines (the next sheet after a save);
// without it, any origin (the proposal on entering the sheet field).
std::optional<qint64> ProximaFolha(TRUX_Data_Module &dm, const QByteArray &unidade, const QByteArray &competencia,
                                   const QByteArray &cnsmed, const QByteArray &cbo, bool comOrigem);

// ---- saving ----
// The age of a row at the save: 0 without a procedure; at the attendance date, or at
// the first day of the competence when the date cell is blank; 0 when a date does not
// form.
int IdadeGravacao(const LinhaGrade &l, const QByteArray &competencia);
// The first row (1..99) with a procedure whose age (attendance and birth cells) is
// negative or above 999; nullopt when none.
std::optional<int> LinhaIdadeInvalida(const Grade &g);
// Writes rows 1..99 (a row without a procedure deletes its stored line) and the
// professional registers inside a savepoint, and commits. On any error nothing of the
// sheet stays pending and the error passes on.
void GravaFolha(TRUX_Data_Module &dm, const ChaveFolha &chave, const QByteArray &nomeProfissional, const Equipe &equipe,
                const Grade &g, const QByteArray &competenciaAtual);
// Deletes every line of the sheet and commits.
void ExcluiFolha(TRUX_Data_Module &dm, const ChaveFolha &chave);
// The registers that "Incluir" keeps: the professional (CADMED, with a name only when
// it has none) and its occupation/establishment pair; committed at once.
void GravaProfissional(TRUX_Data_Module &dm, const QByteArray &cns, const QByteArray &nome, const QByteArray &cbo,
                       const QByteArray &cnes);

// ---- patient ----
// The local register's row of the patient of "Incluir": by card, or with a blank card
// by the exact name and birth date; updated (CHK_SUM kept) or inserted with a new id;
// committed at once.
void RegistraPaciente(TRUX_Data_Module &dm, const Paciente &p);
// The mark of the patient's identification (card, birth date, sex, nationality, race,
// ethnicity); DTNASC "AAAAMMDD".
QByteArray MarcaDoPaciente(const Paciente &p);

// ---- procedure ----
// Procedures that may have a blank attendance date ("0302...", "080301...").
bool AceitaDataEmBranco(const QByteArray &procedimento);
// The ten procedures a "201501" sheet accepts outside the window.
bool ProcedimentoDomrak(const QByteArray &procedimento);
// The description of the procedure in the competence ('' when none).
QByteArray DescricaoProcedimento(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &competencia);
// PA_CNSPCN "S" of the latest row of the procedure.
bool ExigeCnsPaciente(TRUX_Data_Module &dm, const QByteArray &procedimento);
// The only service of the procedure in the competence (capped by the caller) with its
// description; nullopt unless exactly one.
std::optional<std::pair<QByteArray, QByteArray>> BuscaServico(TRUX_Data_Module &dm, const QByteArray &procedimento,
                                                              const QByteArray &competencia);
// The only classification of the service and procedure, padded with blanks to 3.
std::optional<QByteArray> BuscaClassificacao(TRUX_Data_Module &dm, const QByteArray &servico,
                                             const QByteArray &procedimento, const QByteArray &competencia);
QByteArray DescricaoServico(TRUX_Data_Module &dm, const QByteArray &servico, const QByteArray &procedimento,
                            const QByteArray &competencia);
QByteArray DescricaoClassificacao(TRUX_Data_Module &dm, const QByteArray &servico, const QByteArray &classificacao);
QByteArray DescricaoCid(TRUX_Data_Module &dm, const QByteArray &cid);
// False when the patient's quantity of the procedure on the other rows plus this
// one's exceeds the procedure's maximum (ValidaQuantidade of each running sum).
bool VerificaQtdPaciente(TRUX_Data_Module &dm, const Grade &g, int linha, const QByteArray &cns,
                         const QByteArray &procedimento, qint64 quantidade, const QByteArray &competencia);
// True when another row of the same patient holds a principal procedure of which this
// one is the secondary (S_PAPA treatment 97, competence capped by the caller).
bool VerificaProcedimentoSecundario(TRUX_Data_Module &dm, const Grade &g, int linha, const QByteArray &cns,
                                    const QByteArray &procedimento, const QByteArray &competencia);

}  // namespace zki
