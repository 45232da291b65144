/*
 * Builds and runs the row queries of the two look-up screens from constant Fonte fragments.
 * MontaSql puts a Fonte, a search choice and the presence of a search text together into one
 * SELECT. Lista prepares that SELECT on the caller's query, and bind fills each parameter the
 * statement declares from Parametros and the search text. PesquisaLocalizar and PesquisaConsulta
 * pick a mode's source and its parameter values. The two modes without a source are answered
 * without MontaSql: character of attendance comes from fixed rows, and classifications are read
 * row by row through the data module's second query.
 */
#include "core/lookup/localizar.h"

#include <stdexcept>

#include "core/db/data_module.h"
#include "core/base/funcoes_padrao.h"
#include "core/db/query.h"
#include "core/rules/regras_procedimento.h"
#include "core/base/texto.h"

namespace localizar {

namespace {

// Turns the UTF-8 literals below, which carry accented letters, into QString.
QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// ---------------------------------------------------------------------------
// Sources shared by both screens

// A table of S_CDN listed as code and description.
#define ZOK_FONTE_CDN(tabela)                                                                                     \
  Fonte {                                                                                                         \
    "CDN_IT AS CODIGO, UPPER(CDN_DSCR) AS NOME", "S_CDN", "CDN_TB = '" tabela "'", "CDN_IT", "CDN_DSCR", nullptr, \
        "CDN_IT, CDN_DSCR", "2", nullptr, nullptr                                                                 \
  }

// The macro pastes its argument into the condition by literal concatenation, so it takes only a
// string literal. With text the order is "2", the second selected column (the description).
// Without text it is the code order "CDN_IT, CDN_DSCR".
const Fonte kCdnEtnia = ZOK_FONTE_CDN("58");
const Fonte kCdnNacionalidade = ZOK_FONTE_CDN("31");
const Fonte kCdnLogradouro = ZOK_FONTE_CDN("61");
const Fonte kCdnComplexidade = ZOK_FONTE_CDN("45");
const Fonte kCdnFinanciamento = ZOK_FONTE_CDN("46");
#undef ZOK_FONTE_CDN

// The code is the state code joined to the municipality code. Searching by code therefore compares
// against that joined text, so a code search can start from the state digits.
const Fonte kMunicipio{"CODUF || CODMUNIC AS CODIGO, UPPER(NOME) AS NOME",
                       "CADMUN",
                       nullptr,
                       "CODUF || CODMUNIC",
                       "NOME",
                       nullptr,
                       "CODUF, CODMUNIC",
                       "2",
                       nullptr,
                       nullptr};
const Fonte kProfissional{"CADMED_CNS AS CODIGO, UPPER(CADMED_NOME) AS NOME",
                          "CADMED",
                          nullptr,
                          "CADMED_CNS",
                          "CADMED_NOME",
                          nullptr,
                          "CADMED_CNS, CADMED_NOME",
                          "2",
                          nullptr,
                          nullptr};
const Fonte kUsuario{"CNS AS CODIGO, UPPER(NOME) AS NOME",
                     "CADCNS",
                     nullptr,
                     "CNS",
                     "NOME",
                     nullptr,
                     "CNS, NOME",
                     "2",
                     nullptr,
                     nullptr};

// ---------------------------------------------------------------------------
// F1 sources

const Fonte kLocCid{"CD_COD, UPPER(CD_DESCR) AS CD_DESCR",
                    "S_CID",
                    nullptr,
                    "CD_COD",
                    "CD_DESCR",
                    nullptr,
                    "CD_COD",
                    "2",
                    nullptr,
                    nullptr};

// DISTINCT is needed because one CBO can appear in many S_PACBO rows of the window. The window
// runs from :CMP_INI to :CMP, both bound by PesquisaLocalizar for this mode only. The code order
// "1" sorts by the first selected column.
const Fonte kLocCbo{"DISTINCT C.CDN_IT, UPPER(C.CDN_DSCR) AS CDN_DSCR, C.CDN_AUX",
                    "S_PACBO P LEFT JOIN S_CDN C ON C.CDN_TB = '50' AND C.CDN_IT = P.PACBO_CBO",
                    "P.PACBO_CMP >= :CMP_INI AND P.PACBO_CMP <= :CMP",
                    "C.CDN_IT",
                    "C.CDN_DSCR",
                    nullptr,
                    "1",
                    "2",
                    nullptr,
                    nullptr};

// The macro appends `filtro` to "P.PA_CMP = :CMP" by literal concatenation, so it must be a
// literal that begins with " AND " or is empty. RETORNO is the code without the dash, and it is
// the field mode 3 hands back.
#define ZOK_FONTE_PA(filtro)                                                                                        \
  Fonte {                                                                                                           \
    "P.PA_ID || '-' || P.PA_DV AS CODIGO, UPPER(P.PA_DC) AS PA_DC, C.CDN_DSCR AS MODALIDADE, "                      \
    "P.PA_ID || P.PA_DV AS RETORNO",                                                                                \
        "S_PA P LEFT JOIN S_CDN C ON C.CDN_TB = '51' AND C.CDN_IT = P.PA_DOC", "P.PA_CMP = :CMP" filtro, "P.PA_ID", \
        "P.PA_DC", "C.CDN_DSCR", "P.PA_ID, P.PA_DV", "2", "3", nullptr                                              \
  }
// The instruments a consolidated (1) or an individualized (0) bulletin may carry.
const Fonte kLocPaConsolidado = ZOK_FONTE_PA(" AND P.PA_DOC IN ('0', '4', '6', 'B', 'C', 'D', 'E')");
// Chosen when the filter's subTipo is 0. The consolidated list above is chosen when subTipo is 1.
const Fonte kLocPaIndividualizado = ZOK_FONTE_PA(" AND P.PA_DOC IN ('1', '2', '7', '9', 'B', 'C', 'D', 'E')");
// The empty filter leaves only the competence condition, listing every procedure of :CMP.
const Fonte kLocPaTodos = ZOK_FONTE_PA("");
#undef ZOK_FONTE_PA

// Teams valid over the window, of the establishment: by INE from 2015-08 on, by area
// and sequence before.
const Fonte kLocEquipeIne{"ESF_INE AS CODIGO, UPPER(ESF_NOME) AS DESCRICAO, ESF_TIPO",
                          "S_EQESF",
                          "ESF_DT_VIGENCIA_INICIAL <= :CMP_INI AND ESF_DT_VIGENCIA_FINAL >= :CMP AND ESF_CNES = :CNES",
                          "ESF_INE",
                          "ESF_NOME",
                          nullptr,
                          "ESF_INE",
                          "2",
                          nullptr,
                          "ESF_NOME",
                          true};
// Used up to competence 201507. This source keeps the default STARTING WITH for code searches,
// while the INE source above searches the code with CONTAINING. Both sources order by ESF_NOME
// when there is no text.
const Fonte kLocEquipeArea{"ESF_AREA || ESF_SEQ AS CODIGO, UPPER(ESF_NOME) AS DESCRICAO, ESF_TIPO",
                           "S_EQESF",
                           "ESF_DT_VIGENCIA_INICIAL <= :CMP_INI AND ESF_DT_VIGENCIA_FINAL >= :CMP AND ESF_CNES = :CNES",
                           "ESF_SEQ || ESF_AREA",
                           "ESF_NOME",
                           nullptr,
                           "ESF_SEQ || ESF_AREA",
                           "2",
                           nullptr,
                           "ESF_NOME"};

// The code shown is the first three characters of the service code. DISTINCT folds services
// sharing those three characters only when their descriptions and full codes also match. The code
// order "3" sorts by the full CDN_IT, the third selected column.
const Fonte kLocServico{"DISTINCT SUBSTRING(C.CDN_IT FROM 1 FOR 3) AS CODIGO, UPPER(C.CDN_DSCR) AS CDN_DSCR, C.CDN_IT",
                        "S_CDN C",
                        "C.CDN_TB = '05' AND C.CDN_IT IN (SELECT S.PASRV_SRV FROM S_PASRV S "
                        "WHERE S.PASRV_PA = :PA AND S.PASRV_CMP = :CMP_FILTRO)",
                        "SUBSTRING(C.CDN_IT FROM 1 FOR 3)",
                        "C.CDN_DSCR",
                        nullptr,
                        "3",
                        "2",
                        nullptr,
                        nullptr};

// ---------------------------------------------------------------------------
// Browse sources

const Fonte kConCid{"CD_COD, UPPER(CD_DESCR) AS CD_DESCR, SUBCAT, RESTRSEXO",
                    "S_CID",
                    nullptr,
                    "CD_COD",
                    "CD_DESCR",
                    nullptr,
                    "CD_COD",
                    "2",
                    nullptr,
                    nullptr};
// Lists every CBO of S_CDN table '50', with no competence window, unlike the F1 source kLocCbo.
const Fonte kConCbo{"CDN_IT, UPPER(CDN_DSCR) AS CDN_DSCR, CDN_AUX",
                    "S_CDN",
                    "CDN_TB = '50'",
                    "CDN_IT",
                    "CDN_DSCR",
                    nullptr,
                    "CDN_IT",
                    "2",
                    nullptr,
                    nullptr};
// Adds the value column, so the modality is the fourth selected column. That is why the modality
// order here is "4", while the F1 procedure sources use "3".
const Fonte kConPa{"P.PA_ID || '-' || P.PA_DV AS CODIGO, UPPER(P.PA_DC) AS PA_DC, P.PA_TOTAL, C.CDN_DSCR AS MODALIDADE",
                   "S_PA P LEFT JOIN S_CDN C ON C.CDN_TB = '51' AND C.CDN_IT = P.PA_DOC",
                   "P.PA_CMP = :CMP",
                   "P.PA_ID",
                   "P.PA_DC",
                   "C.CDN_DSCR",
                   "P.PA_ID, P.PA_DV",
                   "2",
                   "4",
                   nullptr};
// The extra CONDICAO column joins the condition and DTHABIL with a dash.
const Fonte kConMunicipio{"CODUF || CODMUNIC AS CODIGO, UPPER(NOME) AS NOME, CONDIC || '-' || DTHABIL AS CONDICAO",
                          "CADMUN",
                          nullptr,
                          "CODUF || CODMUNIC",
                          "NOME",
                          nullptr,
                          "CODUF, CODMUNIC",
                          "2",
                          nullptr,
                          nullptr};

// ---------------------------------------------------------------------------

const QStringList kEscolhas{u("Código"), u("Descrição")};
// The third item lets the choice box reach Escolha::Modalidade, through item 2 of EscolhaDoItem.
const QStringList kEscolhasModalidade{u("Código"), u("Descrição"), u("Modalidade")};
// Its two items are used as both choice-box items and column titles of the person modes.
const QStringList kEscolhasCns{u("CNS"), u("Nome")};

// Builds the two-column grid of code and description. `titulos` must hold at least two items.
std::vector<Coluna> colunas(const char *codigo, const char *descricao, const QStringList &titulos = kEscolhas) {
  return {{codigo, titulos[0]}, {descricao, titulos[1]}};
}

// The position of each entry is its mode number, since DefinicaoLocalizar reads it with at(modo).
// The 13 entries follow ModoLocalizar from LocCid through LocLogradouro, and a new mode must be
// inserted at its enum value. Character of attendance turns searching off. Classificação keeps
// searching but sets filtraTexto false.
const std::vector<ModoLocalizarDef> &modosLocalizar() {
  static const std::vector<ModoLocalizarDef> modos = {
      {u("Localizar CID."), kEscolhas, colunas("CD_COD", "CD_DESCR"), "CD_COD", {}},
      {u("Localizar Carater de Atendimento."), kEscolhas, colunas("ID_CODIGO", "DS_DESCRICAO"), "ID_CODIGO", {}, false},
      {u("Localizar CBO."), kEscolhas, colunas("CDN_IT", "CDN_DSCR"), "CDN_IT", {}},
      {u("Localizar Procedimento."),
       kEscolhasModalidade,
       {{"CODIGO", u("Código")}, {"PA_DC", u("Descrição")}, {"MODALIDADE", u("Modalidade")}},
       "RETORNO",
       {}},
      {u("Localizar Municipio."), kEscolhas, colunas("CODIGO", "NOME"), "CODIGO", {}},
      {u("Localizar Etnia."), kEscolhas, colunas("CODIGO", "NOME"), "CODIGO", {}},
      {u("Localizar Nacionalidade."), kEscolhas, colunas("CODIGO", "NOME"), "CODIGO", {}},
      {u("Localizar Profissional"), kEscolhasCns, colunas("CODIGO", "NOME", kEscolhasCns), "CODIGO", {}},
      {u("Localizar Usuário"), kEscolhasCns, colunas("CODIGO", "NOME", kEscolhasCns), "CODIGO", "NOME"},
      {u("Localizar Equipe."), kEscolhas, colunas("CODIGO", "DESCRICAO"), "CODIGO", {}},
      {u("Localizar Serviço."), kEscolhas, colunas("CODIGO", "CDN_DSCR"), "CDN_IT", "CDN_DSCR"},
      {u("Localizar Classificação."), kEscolhas, colunas("ID_CODIGO", "DS_DESCRICAO"), "ID_CODIGO", "DS_DESCRICAO",
       true, false},
      {u("Localizar Logradouro."), kEscolhas, colunas("CODIGO", "NOME"), "CODIGO", {}},
  };
  // Built once on first call; the reference stays valid for the run.
  return modos;
}

// The 11 entries are indexed by ModoConsulta in the same way. Only character of attendance has a
// null source and is served from the fixed rows. Complexity and financing, absent from the F1
// dialog, reuse the S_CDN sources.
const std::vector<ModoConsultaDef> &modosConsulta() {
  static const std::vector<ModoConsultaDef> modos = {
      {u("Localizar CID."),
       kEscolhas,
       {{"CD_COD", u("Código")},
        {"CD_DESCR", u("Descrição")},
        {"SUBCAT", u("Sub Categoria")},
        {"RESTRSEXO", u("Sexo")}},
       &kConCid},
      {u("Localizar Carater de Atendimento."), kEscolhas, colunas("ID_CODIGO", "DS_DESCRICAO"), nullptr},
      {u("Localizar CBO."), kEscolhas, colunas("CDN_IT", "CDN_DSCR"), &kConCbo},
      {u("Localizar Procedimento."),
       kEscolhasModalidade,
       {{"CODIGO", u("Código")}, {"PA_DC", u("Descrição")}, {"PA_TOTAL", u("Valor")}, {"MODALIDADE", u("Modalidade")}},
       &kConPa},
      {u("Localizar Municipio."),
       kEscolhas,
       {{"CODIGO", u("Código")}, {"NOME", u("Descrição")}, {"CONDICAO", u("Condição")}},
       &kConMunicipio},
      {u("Localizar Etnia."), kEscolhas, colunas("CODIGO", "NOME"), &kCdnEtnia},
      {u("Localizar Nacionalidade."), kEscolhas, colunas("CODIGO", "NOME"), &kCdnNacionalidade},
      {u("Localizar Profissional"), kEscolhasCns, colunas("CODIGO", "NOME", kEscolhasCns), &kProfissional},
      {u("Localizar Usuário"), kEscolhasCns, colunas("CODIGO", "NOME", kEscolhasCns), &kUsuario},
      {u("Localizar Complexidade."), kEscolhas, colunas("CODIGO", "NOME"), &kCdnComplexidade},
      {u("Localizar Tipo de Financiamento."), kEscolhas, colunas("CODIGO", "NOME"), &kCdnFinanciamento},
  };
  return modos;
}

// The search text reaches the engine as a text of its own length, not the compared
// column's: a text longer than the column then finds nothing instead of failing with
// "string right truncation". Every column searched here is shorter than kTamanhoTexto
// bytes (the longest holds 200), so a longer text cut to it still matches nothing; and
// the key built from it stays within the engine's index key limit.
constexpr qsizetype kTamanhoTexto = 255;
// The width in the cast must stay equal to kTamanhoTexto. Otherwise the cut text and the declared
// type would differ.
constexpr const char *kTexto = "CAST(:TEXTO AS VARCHAR(255))";

// Binds only the parameters the prepared statement declares, matched without regard to case. A
// statement with no :TEXTO therefore ignores the search text, and any unset Parametros member
// binds as an empty value. A name outside the seven known ones throws std::logic_error before the
// query opens.
void bind(Query &q, const QByteArray &textoBusca, const Parametros &p) {
  // Cuts to 255 bytes. A longer text then still binds and, as noted above, matches no row.
  const QByteArray texto = textoBusca.left(kTamanhoTexto);
  for (const QByteArray &nome : q.paramNames()) {
    const QByteArray n = texto::Maiuscula(nome);
    const QByteArray *v = n == "TEXTO"        ? &texto
                          : n == "CMP"        ? &p.CMP
                          : n == "CMP_INI"    ? &p.CMP_INI
                          : n == "CMP_FILTRO" ? &p.CMP_FILTRO
                          : n == "CNES"       ? &p.CNES
                          : n == "PA"         ? &p.PA
                          : n == "SRV"        ? &p.SRV
                                              : nullptr;
    if (!v) throw std::logic_error("unknown look-up parameter " + nome.toStdString());
    q.setParam(nome, *v);
  }
}

}  // namespace

// The enum value is not the item index: item 2 gives Modalidade (3). Item 0 and any out-of-range
// index, such as -1 or 3, give Codigo.
Escolha EscolhaDoItem(int item) {
  switch (item) {
    case 1: return Escolha::Descricao;
    case 2: return Escolha::Modalidade;
    default: return Escolha::Codigo;
  }
}

// As a worked example, kCdnEtnia searched by description with a text gives "SELECT CDN_IT AS
// CODIGO, UPPER(CDN_DSCR) AS NOME FROM S_CDN WHERE CDN_TB = '58' AND CDN_DSCR CONTAINING
// CAST(:TEXTO AS VARCHAR(255)) ORDER BY 2". Without a text it gives no search clause and "ORDER BY
// CDN_IT, CDN_DSCR".
QByteArray MontaSql(const Fonte &f, Escolha escolha, bool comTexto) {
  // This fallback runs before the switch so that a null `modalidade` is never concatenated below.
  if (escolha == Escolha::Modalidade && !f.modalidade) escolha = Escolha::Codigo;
  QByteArray sql = QByteArray("SELECT ") + f.selecao + " FROM " + f.origem;
  QByteArray filtro;
  // The plain order is used when there is no text, whatever the choice.
  const char *ordem = f.ordemSemTexto ? f.ordemSemTexto : f.ordemCodigo;
  if (comTexto) {
    switch (escolha) {
      case Escolha::Codigo:
        // Only the code search can be switched between STARTING WITH and CONTAINING, and only the
        // INE team source sets it.
        filtro = QByteArray(f.codigo) + (f.codigoContem ? " CONTAINING " : " STARTING WITH ") + kTexto;
        ordem = f.ordemCodigo;
        break;
      case Escolha::Descricao:
        filtro = QByteArray(f.descricao) + " CONTAINING " + kTexto;
        ordem = f.ordemDescricao;
        break;
      case Escolha::Modalidade:
        filtro = QByteArray(f.modalidade) + " CONTAINING " + kTexto;
        // Every source with a modality expression also sets ordemModalidade, so this never holds
        // null once the fallback above has run.
        ordem = f.ordemModalidade;
        break;
    }
  }
  if (f.condicao) sql += QByteArray(" WHERE ") + f.condicao;
  // The search becomes the only WHERE clause when the source has no fixed condition, and is ANDed
  // to that condition otherwise.
  if (!filtro.isEmpty()) sql += (f.condicao ? " AND " : " WHERE ") + filtro;
  return sql + " ORDER BY " + ordem;
}

// Closing first lets the same query be reused between searches. An empty text builds SQL without
// :TEXTO, so bind has nothing to give the text to.
RowSet Lista(Query &q, const Fonte &fonte, Escolha escolha, const QByteArray &texto, const Parametros &p) {
  q.close();
  q.setSql(MontaSql(fonte, escolha, !texto.isEmpty()));
  bind(q, texto, p);
  q.open();
  return q.fetchAll();
}

// The rows are rebuilt on every call from the fixed pairs. Each description passes through
// texto::cp, while the codes are stored as they stand.
RowSet CaraterAtendimento() {
  static const char *const kLinhas[][2] = {
      {"01", "ELETIVO"},
      {"02", "URGÊNCIA"},
      {"03", "ACIDENTE NO LOCAL DE TRABALHO OU A SERVIÇO DA EMPRESA"},
      {"04", "ACIDENTE NO TRAJETO PARA O TRABALHO"},
      {"05", "OUTROS TIPOS DE ACIDENTE DE TRÂNSITO"},
      {"06", "OUTROS TIPOS DE LESÕES E ENVEN.POR AGENTES QUÍMICOS OU FÍSICOS"},
  };
  // The field names match the columns that modes 1 and ConCaraterAtendimento show.
  RowSet rs({"ID_CODIGO", "DS_DESCRICAO"});
  for (const auto &l : kLinhas) rs.appendRow({fb::Value(l[0]), fb::Value(texto::cp(l[1]))});
  return rs;
}

// ---------------------------------------------------------------------------

const ModoLocalizarDef &DefinicaoLocalizar(int modo) { return modosLocalizar().at(static_cast<size_t>(modo)); }

// Returns nullptr for mode 1, mode 11 and any number outside 0..12. PesquisaLocalizar handles
// modes 1 and 11 before calling here.
const Fonte *FonteLocalizar(int modo, const FiltrosLocalizar &f) {
  switch (modo) {
    case LocCid: return &kLocCid;
    case LocCbo: return &kLocCbo;
    case LocProcedimento:
      // Only 1 and 0 narrow the instruments; the default 2, or any other value, lists all
      // procedures.
      return f.subTipo == 1 ? &kLocPaConsolidado : f.subTipo == 0 ? &kLocPaIndividualizado : &kLocPaTodos;
    case LocMunicipio: return &kMunicipio;
    case LocEtnia: return &kCdnEtnia;
    case LocNacionalidade: return &kCdnNacionalidade;
    case LocProfissional: return &kProfissional;
    case LocUsuario: return &kUsuario;
    // Compares the texts byte by byte. "201508" is greater than "201507" and picks the INE source,
    // while "201507" itself and earlier competences pick the area-and-sequence source.
    case LocEquipe: return f.CompetenciaAtual > QByteArray("201507") ? &kLocEquipeIne : &kLocEquipeArea;
    case LocServico: return &kLocServico;
    case LocLogradouro: return &kCdnLogradouro;
    default: return nullptr;
  }
}

// Passes the filter competence and the kit version to AplicaTetoKit with
// TetoKit::QualquerPosterior, and returns its result unchanged.
QByteArray CompetenciaServico(const FiltrosLocalizar &f) {
  return AplicaTetoKit(f.CompetenciaFiltro, f.VersaoKit, TetoKit::QualquerPosterior);
}

// Reads the distinct classifications on `q`, then looks up each description one by one on
// RUX_IBQuery2. That is one extra round trip per classification. The text filter is not used here,
// matching filtraTexto false for this mode.
RowSet Classificacoes(Query &q, TRUX_Data_Module &dm, const FiltrosLocalizar &f) {
  q.close();
  q.setSql(
      "SELECT DISTINCT PASRV_CSF FROM S_PASRV WHERE PASRV_PA = :PA AND PASRV_CMP = :CMP_FILTRO AND PASRV_SRV = :SRV "
      "ORDER BY PASRV_CSF");
  // The trimmed service is both the :SRV filter and the prefix of each description key below.
  const QByteArray servico = texto::Trim(f.ServicoFiltro);
  Parametros p;
  p.PA = f.ProcedimentoFiltro.left(9);
  p.CMP_FILTRO = CompetenciaServico(f);
  p.SRV = servico;
  // The statement declares no :TEXTO, so an empty text is passed. bind binds only :PA, :CMP_FILTRO
  // and :SRV.
  bind(q, {}, p);
  q.open();
  RowSet csf = q.fetchAll();

  RowSet rs({"ID_CODIGO", "DS_DESCRICAO"});
  Query &d = dm.RUX_IBQuery2;
  for (int i = 0; i < csf.rowCount(); ++i) {
    // Each classification is trimmed and then passed through CompletaEsquerda with width 3 and a
    // blank. The result is the row's code and, after the service, the rest of the S_CDN key.
    const QByteArray codigo = CompletaEsquerda(texto::Trim(csf.value(i, 0).asText()), 3, " ");
    d.close();
    // clearSql followed by addSql replaces whatever text RUX_IBQuery2 held from its other uses.
    d.clearSql();
    d.addSql("SELECT UPPER(CDN_DSCR) AS CDN_DSCR FROM S_CDN WHERE CDN_TB = '06' AND CDN_IT = :CDN_IT ORDER BY 1");
    d.setParam("CDN_IT", servico + codigo);
    d.open();
    // A classification without an S_CDN '06' row still gets a row, with an empty description.
    const QByteArray descricao = d.eof() ? QByteArray() : texto::Trim(d.text("CDN_DSCR"));
    // Closes RUX_IBQuery2 again so it is left closed for its next user.
    d.close();
    rs.appendRow({fb::Value(codigo), fb::Value(descricao)});
  }
  return rs;
}

// The two modes without a source are answered first. Any other mode without a source, meaning a
// number outside 0..12, throws std::out_of_range.
RowSet PesquisaLocalizar(Query &q, TRUX_Data_Module &dm, int modo, const FiltrosLocalizar &f, Escolha escolha,
                         const QByteArray &texto) {
  if (modo == LocCaraterAtendimento) return CaraterAtendimento();
  if (modo == LocClassificacao) return Classificacoes(q, dm, f);
  const Fonte *fonte = FonteLocalizar(modo, f);
  if (!fonte) throw std::out_of_range("look-up mode " + std::to_string(modo));
  Parametros p;
  p.CMP = f.CompetenciaAtual;
  // Only CBO and team sources declare :CMP_INI, which is four months before the working
  // competence. Other modes leave it empty and never bind it.
  if (modo == LocCbo || modo == LocEquipe) p.CMP_INI = SomaMeses(f.CompetenciaAtual, -4);
  p.CNES = f.CnesFiltro;
  p.PA = f.ProcedimentoFiltro.left(9);
  // :PA and :CMP_FILTRO are filled for every mode, but only the service source declares them.
  p.CMP_FILTRO = CompetenciaServico(f);
  return Lista(q, *fonte, escolha, texto, p);
}

// ---------------------------------------------------------------------------

const ModoConsultaDef &DefinicaoConsulta(int modo) { return modosConsulta().at(static_cast<size_t>(modo)); }

// Only :CMP is filled, which is what the procedure source kConPa declares. The other browse
// sources declare no parameter besides the search text.
RowSet PesquisaConsulta(Query &q, int modo, const QByteArray &competenciaAtual, Escolha escolha,
                        const QByteArray &texto) {
  const ModoConsultaDef &def = DefinicaoConsulta(modo);
  if (!def.fonte) return CaraterAtendimento();
  Parametros p;
  p.CMP = competenciaAtual;
  return Lista(q, *def.fonte, escolha, texto, p);
}

}  // namespace localizar
