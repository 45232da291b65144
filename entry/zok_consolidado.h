#pragma once
// The consolidated bulletin (origin "ZOK"): one sheet of up to 20 lines (procedure,
// occupation, age, quantity) per establishment, competence and sheet number in S_PRD.
// Reading a sheet with its rows locked, the next sheet number, the checks of each field
// of a line and the save of the 20 lines. No window is opened here: the screen shows
// the messages the results call for. Texts are Windows-1252 bytes.
#include <QByteArray>
#include <QString>
#include <array>
#include <exception>
#include <optional>
#include <vector>

#include "entry/folha_comum.h"

class TRUX_Data_Module;
struct EstadoTrabalho;

namespace zokc {

inline constexpr int kLinhasFolha = 20;
using folha::kFolhaMaxima;

using folha::NumeroInteiro;

// The key of a sheet as it is stored: establishment zero-padded to 7, competence
// "AAAAMM" (year padded to 4, month to 2), sheet padded to 3.
struct ChaveFolha {
  QByteArray unidade;
  QByteArray competencia;
  QByteArray folha;
  bool operator==(const ChaveFolha &) const = default;
};

using folha::CompetenciaCabecalho;

enum class Janela { Recusada, Normal, Atrasada };
// Normal: from three months before the working competence up to it. From 201107 on,
// Atrasada: four or five months before it. Anything else (a later one too) Recusada.
Janela JanelaCompetencia(const QByteArray &competencia, const QByteArray &competenciaAtual);

using folha::FolhaBloqueada;
using folha::MensagemBloqueio1;
using folha::MensagemBloqueio2;

// One stored line as the sheet loads it.
struct LinhaGravada {
  int linha = 0;  // 1..20
  QByteArray procedimento, cbo, idade;
  qint64 quantidade = 0;
  QByteArray flpa, flcbo, flida, flqt;
};

// Reads the sheet's lines (PRD_SEQ "01".."20" only; other rows are left alone) with
// their rows locked in the shared transaction until its next commit. Lock conflicts,
// on the open or on any fetch, raise FolhaBloqueada; other database errors pass on.
std::vector<LinhaGravada> CarregaFolha(TRUX_Data_Module &dm, const ChaveFolha &chave);

// The highest sheet number stored for the establishment and competence texts (as
// given), over all working months, plus one; nullopt when there is none.
std::optional<qint64> ProximaFolha(TRUX_Data_Module &dm, const QByteArray &unidade, const QByteArray &competencia);

// One line of the screen as typed, with its codes.
struct LinhaTela {
  QByteArray procedimento, cbo, idade, quantidade;
  bool idadeHabilitada = true;
  QByteArray flpa = "0", flcbo = "0", flida = "0", flqt = "0";
};
using Folha = std::array<LinhaTela, kLinhasFolha>;

// Line n (1..20): the procedure as a number, the CBO text, the age as a number.
qint64 CodigoProcedimentoLinha(const Folha &f, int n);
QByteArray CboLinha(const Folha &f, int n);

// The highest earlier line (1..n-1) with the same procedure number, the same CBO text
// and the same age (9999 for a line whose age is disabled); 0 when none.
int Duplicidade(const Folha &f, int n);

// The sum of the quantities of the lines that will be written (procedure not blank).
qint64 SomaQuantidades(const Folha &f);

// ---- field checks (codes "0" = valid) ----
// The procedure field: "4" when shorter than 10 characters, else ValidaProcedimento.
QByteArray CodigoProcedimento(TRUX_Data_Module &dm, const EstadoTrabalho &estado, const QByteArray &campo,
                              const QByteArray &competencia);
// ValidaCBO with the 201107 rule.
QByteArray CodigoCbo(TRUX_Data_Module &dm, const QByteArray &cbo, qint64 procedimento, const QByteArray &competencia);
QByteArray CodigoIdade(TRUX_Data_Module &dm, const EstadoTrabalho &estado, qint64 procedimento, qint64 idade,
                       const QByteArray &competencia);
// "1" when the quantity is 0 and the procedure is not.
QByteArray CodigoQuantidade(qint64 quantidade, qint64 procedimento);
bool CboObrigatorio(TRUX_Data_Module &dm, const EstadoTrabalho &estado, qint64 procedimento,
                    const QByteArray &competencia);
// Whether the procedure's line takes an age: no S_PA row, yes; both limits 999, no;
// else PA_IDEZOK "S" (the latest competence's row).
bool ProcedimentoExigeIdade(TRUX_Data_Module &dm, qint64 procedimento);

// The line checks of a save: the first repeated line or missing CBO, as the message
// to show; nullopt when the sheet may be saved.
std::optional<QString> ConfereLinhas(TRUX_Data_Module &dm, const EstadoTrabalho &estado, const Folha &f,
                                     const QByteArray &competencia);

// Writes the 20 lines of the sheet (a blank procedure deletes its stored row) inside a
// savepoint of the shared transaction and commits. On any error the savepoint is
// rolled back, nothing of the sheet stays pending, and the error passes on.
void GravaFolha(TRUX_Data_Module &dm, const ChaveFolha &chave, const Folha &f, const QByteArray &competenciaAtual);

// Re-reads the key with its rows locked: true while the sheet still has no stored row.
// Lock conflicts raise FolhaBloqueada.
bool FolhaAindaVazia(TRUX_Data_Module &dm, const ChaveFolha &chave);

// Deletes every line of the sheet and commits.
void ExcluiFolha(TRUX_Data_Module &dm, const ChaveFolha &chave);

}  // namespace zokc
