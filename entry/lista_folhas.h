#pragma once
// The stored sheets of a bulletin as its list screen reads them: the sheet list of
// every competence, optionally narrowed by one filter kind (the search text is a
// bound parameter), and the lines of one sheet. The deletion of a whole sheet is
// zokc::ExcluiFolha / zki::ExcluiFolha. Nothing is locked here. Texts are
// Windows-1252 bytes.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/db/rowset.h"

class TRUX_Data_Module;
class Query;

namespace lista {

// The characters a filter kind accepts in the search text.
enum class Caracteres { Digitos, DigitosBarra, LetrasDigitos, Nome };

struct TipoFiltro {
  QString nome;
  QByteArray condicao;  // appended to the list's SQL; the text is :Filtro
  Caracteres caracteres;
  int tamanho;  // the search text's maximum length; 0 keeps it as it is
  int largura;  // the searched column's width: a longer text matches no sheet
};

struct Definicao {
  QByteArray origem;  // PRD_ORG of the bulletin
  std::vector<TipoFiltro> tipos;
  QByteArray sqlFolhas, ordemFolhas;  // the unfiltered list (origin as :PRD_ORG) and its order
  QByteArray sqlDetalhe;              // its parameters take the same-named columns of the sheet row
};

// The consolidated bulletin's list (origin "ZOK") and the individualized one's ("ZKI").
Definicao Consolidado();
Definicao Individualizado();

class ConsultaFolhas {
 public:
  // `lista`, `detalhe`: queries that outlive the screen (the data module's), whose SQL
  // text then stays as the last search left it; null for queries of this object.
  ConsultaFolhas(TRUX_Data_Module &dm, Definicao definicao, Query *lista = nullptr, Query *detalhe = nullptr);
  ~ConsultaFolhas();
  ConsultaFolhas(const ConsultaFolhas &) = delete;
  ConsultaFolhas &operator=(const ConsultaFolhas &) = delete;

  const Definicao &definicao() const { return def_; }

  // Rewrites the list's SQL: unfiltered for a kind outside the list (-1), else with
  // that kind's condition and `texto` as its parameter. The text stays in force for
  // every later read until the next call.
  void defineFiltro(int tipo, const QByteArray &texto = {});
  // The sheets, through the SQL in force.
  RowSet folhas();
  // The lines of one sheet: each parameter of the detail takes what `coluna` gives for
  // its name (the sheet row's column of that name).
  RowSet linhas(const std::function<QByteArray(const QByteArray &)> &coluna);

 private:
  Definicao def_;
  std::unique_ptr<Query> listaPropria_, detalhePropria_;
  Query &lista_;
  Query &detalhe_;
};

}  // namespace lista
