#pragma once
// The authorization of high-complexity procedures (MOLQ): one header row in S_MOL, keyed
// by the 13-digit number, and its procedure lines in S_PAP (line 1 the principal
// procedure). The clinical data that depend on the report type of the principal
// procedure travel in one text column, MOL_VARIA, at fixed positions. No window is
// opened here: the screen shows what the results call for. Texts are Windows-1252
// bytes; the screen's fields are named by their object names.
#include <QByteArray>
#include <QString>
#include <exception>
#include <map>
#include <optional>
#include <vector>

class TRUX_Data_Module;
struct EstadoTrabalho;

namespace molq {

inline constexpr int kTamanhoVariavel = 141;
// PAP_SEQ holds two digits.
inline constexpr int kLinhasMaximas = 99;

// The text of each field by its object name; dates as the screen shows them
// ("dd/mm/yyyy", blank when empty).
using Campos = std::map<QByteArray, QByteArray>;

// A header column and the field it is written from and loaded into.
struct ColunaCampo {
  const char *coluna;
  const char *campo;
  bool data;  // stored as "AAAAMMDD", shown as "dd/mm/yyyy"
};
// Every S_MOL column that is a plain field of the screen (the report type, the
// variable part, the race, the competence and the principal procedure aside).
const std::vector<ColunaCampo> &ColunasDosCampos();

// One field (or one piece of it) in the variable part: 1-based start and width, the
// offset of the piece in the field's text.
struct PosicaoVariavel {
  const char *campo;
  int inicio;
  int largura;
  int deslocamento;
  bool data;
};
// The layout of a report type ("01" to "04"), after its mark at position 1; empty for
// any other type (which writes an empty variable part).
const std::vector<PosicaoVariavel> &LeiauteVariavel(const QByteArray &tipo);
// Every field of the complementary data with its width in the variable part (the scheme
// 15, dates 10 as typed).
int LarguraComplemento(const QByteArray &campo);

// The variable part of the report type from the fields: the type's mark, then each
// field left-aligned and blank-padded to its width (dates as "AAAAMMDD").
QByteArray MontaVariavel(const QByteArray &tipo, const Campos &campos);
// The fields of the report type read back from a stored variable part (padded to 141
// first; values trimmed on the right). For type "02" with `nefrologia` false only the
// principal and secondary CIDs are read.
Campos LeVariavel(const QByteArray &tipo, const QByteArray &variavel, bool nefrologia);

// "dd/mm/yyyy" -> characters 7-10, 4-5 and 1-2; a blank date gives "".
QByteArray DataParaBanco(const QByteArray &data);
// "AAAAMMDD" -> "dd/mm/yyyy"; a blank text gives "".
QByteArray DataDoBanco(const QByteArray &data);

// The report type of the type label: its first two characters.
QByteArray TipoDoRotulo(const QByteArray &rotulo);
// The panels of "Dados Complementares" shown for the report type, top to bottom.
std::vector<QByteArray> PaineisDoTipo(const QByteArray &tipo);

enum class Validade { Aceita, AntesDoInicio, AposCompetencia };
// The start of the validity: a text that is not a date counts as the earliest date;
// before 01/10/2007 it is refused, and so is a year and month after the working one.
Validade ConfereInicioValidade(const QByteArray &data, const QByteArray &competenciaAtual);

// One line of the procedure grid (columns 1 to 8).
struct Linha {
  QByteArray procedimento, descricao, cbo, quantidade, cidPrincipal, cidSecundario, cnpj, notaFiscal;
  bool operator==(const Linha &) const = default;
};

// The row (1-based) other than `selecionada` whose procedure equals `texto` exactly;
// 0 when there is none.
int LinhaRepetida(const std::vector<Linha> &linhas, int selecionada, const QByteArray &texto);

// The trimmed text read as a whole number, 0 when it is not one.
qint64 Inteiro(const QByteArray &texto);

// What the line dialog knows of a procedure: its description and its report type.
struct Procedimento {
  QByteArray descricao;
  QByteArray laudo;           // PA_LAUDO
  QByteArray descricaoLaudo;  // the S_CDN table 52 description of PA_LAUDO
};
// The procedure's row of the latest competence (first 9 characters); nullopt without one.
std::optional<Procedimento> LeProcedimento(TRUX_Data_Module &dm, const QByteArray &procedimento);
// The code of the procedure check (ValidaProcedimento with the patient's sex, no CBO,
// age 0 and origin "MOLQ" in the working competence).
QByteArray CodigoProcedimento(TRUX_Data_Module &dm, const EstadoTrabalho &estado, const QByteArray &procedimento10,
                              const QByteArray &sexo);
// The type label of a procedure: PA_LAUDO + " - " + its description; a procedure
// without a report type gives " - ", which names no type and so shows no panel.
QByteArray RotuloDoLaudo(const Procedimento &p);

// Raised when another workstation holds the authorization.
class MolqBloqueada : public std::exception {
 public:
  const char *what() const noexcept override { return "MolqBloqueada"; }
};
QString MensagemBloqueio1();
QString MensagemBloqueio2();

// One authorization as the screen shows it.
struct Autorizacao {
  Campos campos;      // header and complementary fields
  QByteArray tipo;    // the report type (2 characters)
  QByteArray rotulo;  // the type label: type + " - " + its S_CDN table 52 description
  QByteArray raca;    // the race code (2 characters)
  std::vector<Linha> linhas;
};

// Reads the authorization with its header row locked until the shared transaction's
// next commit; nullopt when none is stored. A lock held by another workstation raises
// MolqBloqueada; every other error (a missing table) passes on with its own text.
std::optional<Autorizacao> CarregaAutorizacao(TRUX_Data_Module &dm, const QByteArray &numero);

// Writes the header (insert or update) and replaces the lines (those with a procedure,
// numbered by their row) inside a savepoint, then commits. `nova`: no row was stored
// when the number was accepted; a row found now belongs to another workstation and,
// like a lock held by another one, raises MolqBloqueada. On any error nothing of it
// stays pending and the error passes on.
void GravaAutorizacao(TRUX_Data_Module &dm, const QByteArray &numero, const Autorizacao &a,
                      const QByteArray &competenciaAtual, bool nova);

}  // namespace molq
