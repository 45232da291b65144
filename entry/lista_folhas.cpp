/*
 * Holds the per-bulletin definitions (origin, filter kinds, list and detail SQL) and runs them. A
 * ConsultaFolhas uses either queries it is given, which it keeps and rewrites, or queries it
 * creates itself. defineFiltro rewrites the list SQL and binds the search text. folhas() then
 * reads the list with the origin bound. linhas() fills the detail query's parameters from a chosen
 * sheet row by name. Every read opens, fetches all rows and closes, so no cursor stays open
 * between calls.
 */
#include "entry/lista_folhas.h"

#include "core/db/data_module.h"
#include "core/db/query.h"

namespace lista {

Definicao Consolidado() {
  Definicao d;
  d.origem = "ZOK";
  // tamanho 0 leaves the typed text uncut. largura is the column's width: 7 for CNES, 6 for the
  // competence and 3 for the sheet. The sheet filter matches anywhere in the number (CONTAINING),
  // the others only at its start.
  d.tipos = {{QStringLiteral("CNES"), " AND PRD_UID STARTING WITH :Filtro", Caracteres::Digitos, 0, 7},
             {QStringLiteral("COMPETENCIA"), " AND PRD_CMP STARTING WITH :Filtro", Caracteres::DigitosBarra, 0, 6},
             {QStringLiteral("FOLHA"), " AND PRD_FLH CONTAINING :Filtro", Caracteres::Digitos, 0, 3}};
  d.sqlFolhas = "SELECT DISTINCT PRD_UID, PRD_CMP, PRD_FLH FROM S_PRD WHERE PRD_ORG = :PRD_ORG";
  d.ordemFolhas = " ORDER BY PRD_UID, PRD_CMP, PRD_FLH";
  d.sqlDetalhe =
      "SELECT PRD_UID, PRD_CMP, PRD_CBO, PRD_FLH, PRD_SEQ, PRD_PA, PRD_IDADE, PRD_QT_P, PRD_FLPA, PRD_FLCBO, "
      "PRD_FLCA, PRD_FLIDA, PRD_FLQT, PRD_FLER, PRD_FLMUN, PRD_FLCID, PRD_RACA, PRD_ETNIA, PRD_NAC, PRD_CNPJ "
      "FROM S_PRD WHERE PRD_ORG = 'ZOK' AND PRD_UID = :PRD_UID AND PRD_CMP = :PRD_CMP AND PRD_FLH = :PRD_FLH "
      "ORDER BY PRD_SEQ";
  return d;
}

Definicao Individualizado() {
  Definicao d;
  d.origem = "ZKI";
  // Here the text is cut at the column's width.
  d.tipos = {
      {QStringLiteral("CNES"), " AND P.PRD_UID STARTING WITH :Filtro", Caracteres::Digitos, 7, 7},
      {QStringLiteral("COMPETENCIA"), " AND P.PRD_CMP STARTING WITH :Filtro", Caracteres::DigitosBarra, 6, 6},
      {QStringLiteral("CNS PROFISSIONAL"), " AND P.PRD_CNSMED STARTING WITH :Filtro", Caracteres::Digitos, 15, 15},
      {QStringLiteral("CBO"), " AND P.PRD_CBO STARTING WITH :Filtro", Caracteres::LetrasDigitos, 6, 6},
      {QStringLiteral("PROFISSIONAL"), " AND UPPER(C.CADMED_NOME) CONTAINING :Filtro", Caracteres::Nome, 25, 25}};
  // The LEFT JOIN keeps sheets whose professional is not registered, with an empty name. The team
  // is three columns joined into one.
  d.sqlFolhas =
      "SELECT DISTINCT P.PRD_UID, P.PRD_CMP, P.PRD_FLH, P.PRD_CNSMED, P.PRD_CBO, C.CADMED_NOME, "
      "CAST(P.PRD_EQP_AREA || P.PRD_EQP_SEQ || P.PRD_INE AS VARCHAR(22)) AS PRD_EQUIPE "
      "FROM S_PRD P LEFT JOIN CADMED C ON P.PRD_CNSMED = C.CADMED_CNS WHERE P.PRD_ORG = :PRD_ORG";
  // Positional order: UID, competence, professional's CNS, CBO, then sheet.
  d.ordemFolhas = " ORDER BY 1, 2, 4, 5, 3";
  d.sqlDetalhe =
      "SELECT PRD_SEQ, PRD_CNSPAC, PRD_SEXO, PRD_DTNASC, "
      "SUBSTRING(PRD_DTNASC FROM 7 FOR 2) || '/' || SUBSTRING(PRD_DTNASC FROM 5 FOR 2) || '/' || "
      "SUBSTRING(PRD_DTNASC FROM 1 FOR 4) AS DTNASC, PRD_IBGE, PRD_PA, PRD_QT_P, PRD_DTATEN, "
      "SUBSTRING(PRD_DTATEN FROM 7 FOR 2) || '/' || SUBSTRING(PRD_DTATEN FROM 5 FOR 2) || '/' || "
      "SUBSTRING(PRD_DTATEN FROM 1 FOR 4) AS DTATEN, PRD_NMPAC, PRD_CID, PRD_CATEN, PRD_NAUT, PRD_FLPA, PRD_FLCBO, "
      "PRD_FLCA, PRD_FLIDA, PRD_FLQT, PRD_FLER, PRD_FLMUN, PRD_FLCID, PRD_RACA, PRD_ETNIA, PRD_NAC, PRD_CNPJ "
      "FROM S_PRD WHERE PRD_ORG = 'ZKI' AND PRD_UID = :PRD_UID AND PRD_CMP = :PRD_CMP AND PRD_FLH = :PRD_FLH "
      "AND PRD_CNSMED = :PRD_CNSMED AND PRD_CBO = :PRD_CBO ORDER BY PRD_SEQ";
  return d;
}

// A query is created only when none is given, and is named after the origin, as in "QryLstZOK".
// def_ is declared before the query members, so the origin is already set when those names are
// built.
ConsultaFolhas::ConsultaFolhas(TRUX_Data_Module &dm, Definicao definicao, Query *lista, Query *detalhe)
    : def_(std::move(definicao)),
      listaPropria_(lista ? nullptr : std::make_unique<Query>(dm, QString::fromLatin1("QryLst" + def_.origem))),
      detalhePropria_(detalhe ? nullptr : std::make_unique<Query>(dm, QString::fromLatin1("QryDetalhe" + def_.origem))),
      lista_(lista ? *lista : *listaPropria_), detalhe_(detalhe ? *detalhe : *detalhePropria_) {
  // A query given by the caller may still be open from its last use, so it is closed before its
  // SQL changes.
  lista_.close();
  lista_.setSql(def_.sqlFolhas + def_.ordemFolhas);
  detalhe_.close();
  detalhe_.setSql(def_.sqlDetalhe);
}

ConsultaFolhas::~ConsultaFolhas() = default;

void ConsultaFolhas::defineFiltro(int tipo, const QByteArray &texto) {
  // Any index outside the table, such as -1, leaves the list unfiltered.
  const bool comFiltro = tipo >= 0 && tipo < static_cast<int>(def_.tipos.size());
  QByteArray sql = def_.sqlFolhas;
  // A text longer than its column cannot match, and the engine would refuse it as a
  // parameter of the column's type.
  const bool cabe = comFiltro && texto.size() <= def_.tipos[static_cast<size_t>(tipo)].largura;
  if (cabe) sql += def_.tipos[static_cast<size_t>(tipo)].condicao;
  // Example: a consolidated sheet search "1234" exceeds width 3, so " AND 1 = 0" yields an empty
  // list without binding the text.
  if (comFiltro && !cabe) sql += " AND 1 = 0";
  lista_.close();
  lista_.setSql(sql + def_.ordemFolhas);
  // The text is bound only when its condition is in the SQL.
  if (cabe) lista_.setParam("Filtro", texto);
}

RowSet ConsultaFolhas::folhas() {
  lista_.close();
  // The origin is bound at every read, after any SQL rewrite by defineFiltro.
  lista_.setParam("PRD_ORG", def_.origem);
  lista_.open();
  RowSet r = lista_.fetchAll();
  lista_.close();
  return r;
}

RowSet ConsultaFolhas::linhas(const std::function<QByteArray(const QByteArray &)> &coluna) {
  detalhe_.close();
  // The parameters are named after sheet-row columns: PRD_UID, PRD_CMP and PRD_FLH, plus
  // PRD_CNSMED and PRD_CBO for "ZKI".
  for (const QByteArray &p : detalhe_.paramNames()) detalhe_.setParam(p, coluna(p));
  detalhe_.open();
  RowSet r = detalhe_.fetchAll();
  detalhe_.close();
  return r;
}

}  // namespace lista
