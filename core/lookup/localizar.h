#pragma once
// Row sources of the two look-up screens: the F1 look-up dialog (TFrm_Localizar,
// modes 0..12) and the code-table browse (TFrmLstConsulta, modes 0..10). Each mode
// names its caption, its grid columns and a source whose SQL is built only from the
// constant fragments below; the text the operator types is always the bound
// parameter :TEXTO, so quotes, "%" and "_" in it match themselves.
//
// A code search keeps the rows whose code starts with the text (STARTING WITH); a
// description or modality search the rows whose text contains it, without regard
// to case (CONTAINING). With an empty text the mode's plain order applies, whatever
// the choice; with a text, code order for a code search, description order for a
// description search and modality order for a modality search.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/db/rowset.h"

class Query;
class TRUX_Data_Module;

namespace localizar {

// The search choice: the item index 0, 1, 2 of the choice box gives 0, 1, 3.
enum class Escolha { Codigo = 0, Descricao = 1, Modalidade = 3 };
Escolha EscolhaDoItem(int item);

// A query whose rows a mode lists: SELECT <selecao> FROM <origem> [WHERE <condicao>]
// [AND <search>] ORDER BY <order>. Every member is a constant of the program; the
// named parameters they may hold are those of Parametros below.
struct Fonte {
  const char *selecao;
  const char *origem;
  const char *condicao;    // nullptr: no fixed condition
  const char *codigo;      // the code expression searched
  const char *descricao;   // the description expression searched
  const char *modalidade;  // nullptr: no modality search
  const char *ordemCodigo;
  const char *ordemDescricao;
  const char *ordemModalidade;  // nullptr when there is no modality search
  const char *ordemSemTexto;    // nullptr: the code order
  bool codigoContem = false;    // the code search is CONTAINING instead of STARTING WITH
};

// The SQL text of a source for a choice; `comTexto` false gives the whole list in
// the plain order. A modality choice on a source without modality searches by code.
QByteArray MontaSql(const Fonte &fonte, Escolha escolha, bool comTexto);

// Values of the named parameters a source may declare. Only those the statement
// declares are bound.
struct Parametros {
  QByteArray CMP;         // the working competence
  QByteArray CMP_INI;     // four months before it
  QByteArray CMP_FILTRO;  // the competence of the services and classifications
  QByteArray CNES;        // establishment of the health teams
  QByteArray PA;          // the procedure (9 characters)
  QByteArray SRV;         // the service of the classifications
};

// Runs the source on `q` (closing it first) and returns its rows.
RowSet Lista(Query &q, const Fonte &fonte, Escolha escolha, const QByteArray &texto, const Parametros &p);

// A grid column: the row-set field it shows and its title.
struct Coluna {
  QByteArray campo;
  QString titulo;
};

// The six fixed rows of the character of attendance (fields ID_CODIGO, DS_DESCRICAO).
RowSet CaraterAtendimento();

// ---------------------------------------------------------------------------
// The F1 look-up dialog

enum ModoLocalizar {
  LocCid = 0,
  LocCaraterAtendimento = 1,
  LocCbo = 2,
  LocProcedimento = 3,
  LocMunicipio = 4,
  LocEtnia = 5,
  LocNacionalidade = 6,
  LocProfissional = 7,
  LocUsuario = 8,
  LocEquipe = 9,
  LocServico = 10,
  LocClassificacao = 11,
  LocLogradouro = 12,
};
inline constexpr int kModosLocalizar = 13;

// What the caller sets before the mode is defined, with the working state it reads.
struct FiltrosLocalizar {
  QByteArray CompetenciaAtual;
  QByteArray VersaoKit;
  QByteArray ProcedimentoFiltro;
  QByteArray CompetenciaFiltro;
  QByteArray ServicoFiltro;
  QByteArray CnesFiltro;
  int subTipo = 2;  // mode 3 only: 1 consolidated, 0 individualized, other: all
};

struct ModoLocalizarDef {
  QString titulo;
  QStringList escolhas;              // items of the choice box
  std::vector<Coluna> colunas;       // code, description[, modality]
  QByteArray campoRetorno;           // CodigoRetorno
  QByteArray campoDescricaoRetorno;  // DescricaoRetorno; empty when the mode gives none
  bool pesquisa = true;              // false: choice and search text are disabled
  bool filtraTexto = true;           // false: the typed text does not narrow the list
};

// The definition of a mode; raises std::out_of_range outside 0..12.
const ModoLocalizarDef &DefinicaoLocalizar(int modo);

// The source of a database mode (nullptr for modes 1 and 11). Mode 3 depends on the
// sub-kind, mode 9 on the working competence.
const Fonte *FonteLocalizar(int modo, const FiltrosLocalizar &f);

// The competence of modes 10 and 11: CompetenciaFiltro, or the kit competence (first
// six characters of VersaoKit) when it is later than that (a blank kit caps nothing).
QByteArray CompetenciaServico(const FiltrosLocalizar &f);

// The classifications of mode 11 (fields ID_CODIGO, DS_DESCRICAO): one row per
// distinct classification of the procedure, competence and service; its description
// read through the data module's RUX_IBQuery2.
RowSet Classificacoes(Query &q, TRUX_Data_Module &dm, const FiltrosLocalizar &f);

// The rows of a mode for a choice and a search text, read on `q` (the dialog's own
// query). Database errors reach the caller.
RowSet PesquisaLocalizar(Query &q, TRUX_Data_Module &dm, int modo, const FiltrosLocalizar &f, Escolha escolha,
                         const QByteArray &texto);

// ---------------------------------------------------------------------------
// The code-table browse

enum ModoConsulta {
  ConCid = 0,
  ConCaraterAtendimento = 1,
  ConCbo = 2,
  ConProcedimento = 3,
  ConMunicipio = 4,
  ConEtnia = 5,
  ConNacionalidade = 6,
  ConProfissional = 7,
  ConUsuario = 8,
  ConComplexidade = 9,
  ConFinanciamento = 10,
};
inline constexpr int kModosConsulta = 11;

struct ModoConsultaDef {
  QString titulo;
  QStringList escolhas;
  std::vector<Coluna> colunas;  // code, description, then the extra columns of the mode
  const Fonte *fonte;           // nullptr: the fixed rows of mode 1
};

// The definition of a browse mode; raises std::out_of_range outside 0..10.
const ModoConsultaDef &DefinicaoConsulta(int modo);

// The rows of a browse mode, read on `q` (the data module's QryConsultaAux).
RowSet PesquisaConsulta(Query &q, int modo, const QByteArray &competenciaAtual, Escolha escolha,
                        const QByteArray &texto);

}  // namespace localizar
