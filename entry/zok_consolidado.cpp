/*
 * Stores and checks the consolidated bulletin's sheets in S_PRD under origin kOrigemConsolidado.
 * The SQL constants run through the data module's prepared queries, and ChaveNaConsulta binds the
 * four-part sheet key to each statement that addresses one sheet. CarregaFolha and FolhaAindaVazia
 * read inside folha::ComBloqueio, so the fetched rows stay locked. The Codigo* functions and
 * ConfereLinhas check a typed Folha. GravaFolha then writes each of the 20 lines inside a
 * savepoint, choosing delete, update or insert for each line, and ExcluiFolha removes a whole
 * sheet and commits.
 */
#include "entry/zok_consolidado.h"

#include <algorithm>

#include "core/rules/cbo_201107.h"
#include "core/db/data_module.h"
#include "core/base/funcoes_padrao.h"
#include "core/rules/regras_procedimento.h"
#include "core/session/sessao.h"
#include "core/base/texto.h"

namespace zokc {

namespace {

// FOR UPDATE WITH LOCK locks each fetched row, which is why this query runs only inside
// folha::ComBloqueio.
constexpr const char *kSqlCarrega =
    "SELECT PRD_SEQ, PRD_PA, PRD_CBO, PRD_IDADE, PRD_QT_P, PRD_FLPA, PRD_FLCBO, PRD_FLIDA, PRD_FLQT FROM S_PRD "
    "WHERE PRD_ORG = :Paremetro0 AND PRD_UID = :Paremetro1 AND PRD_CMP = :Paremetro2 AND PRD_FLH = :Paremetro3 "
    "FOR UPDATE WITH LOCK";

constexpr const char *kSqlApaga =
    "DELETE FROM S_PRD WHERE PRD_ORG = :Paremetro0 AND PRD_UID = :Paremetro1 AND PRD_CMP = :Paremetro2 "
    "AND PRD_FLH = :Paremetro3 AND PRD_SEQ = :Paremetro4";

// Only whether a row exists is used; the answer chooses between kSqlAltera and kSqlInclui.
constexpr const char *kSqlExiste =
    "SELECT PRD_PA FROM S_PRD WHERE PRD_ORG = :Paremetro0 AND PRD_UID = :Paremetro1 AND PRD_CMP = :Paremetro2 "
    "AND PRD_FLH = :Paremetro3 AND PRD_SEQ = :Paremetro4";

// Every column is bound, including the ones a consolidated line leaves blank, so the same bindings
// also serve kSqlAltera.
constexpr const char *kSqlInclui =
    "INSERT INTO S_PRD (PRD_CNSMED, PRD_CBO, PRD_DTATEN, PRD_PA, PRD_CNSPAC, PRD_SEXO, PRD_IBGE, PRD_CID, "
    "PRD_IDADE, PRD_QT_P, PRD_CATEN, PRD_NAUT, PRD_MVM, PRD_FLPA, PRD_FLCBO, PRD_FLCA, PRD_FLIDA, PRD_FLQT, "
    "PRD_FLER, PRD_FLMUN, PRD_FLCID, PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ) VALUES (:vPRD_CNSMED, "
    ":vPRD_CBO, :vPRD_DTATEN, :vPRD_PA, :vPRD_CNSPAC, :vPRD_SEXO, :vPRD_IBGE, :vPRD_CID, :vPRD_IDADE, "
    ":vPRD_QT_P, :vPRD_CATEN, :vPRD_NAUT, :vPRD_MVM, :vPRD_FLPA, :vPRD_FLCBO, :vPRD_FLCA, :vPRD_FLIDA, "
    ":vPRD_FLQT, :vPRD_FLER, :vPRD_FLMUN, :vPRD_FLCID, :vPRD_ORG, :vPRD_UID, :vPRD_CMP, :vPRD_FLH, :vPRD_SEQ)";

constexpr const char *kSqlAltera =
    "UPDATE S_PRD SET PRD_CNSMED = :vPRD_CNSMED, PRD_CBO = :vPRD_CBO, PRD_DTATEN = :vPRD_DTATEN, "
    "PRD_PA = :vPRD_PA, PRD_CNSPAC = :vPRD_CNSPAC, PRD_SEXO = :vPRD_SEXO, PRD_IBGE = :vPRD_IBGE, "
    "PRD_CID = :vPRD_CID, PRD_IDADE = :vPRD_IDADE, PRD_QT_P = :vPRD_QT_P, PRD_CATEN = :vPRD_CATEN, "
    "PRD_NAUT = :vPRD_NAUT, PRD_MVM = :vPRD_MVM, PRD_FLPA = :vPRD_FLPA, PRD_FLCBO = :vPRD_FLCBO, "
    "PRD_FLCA = :vPRD_FLCA, PRD_FLIDA = :vPRD_FLIDA, PRD_FLQT = :vPRD_FLQT, PRD_FLER = :vPRD_FLER, "
    "PRD_FLMUN = :vPRD_FLMUN, PRD_FLCID = :vPRD_FLCID WHERE PRD_ORG = :vPRD_ORG AND PRD_UID = :vPRD_UID "
    "AND PRD_CMP = :vPRD_CMP AND PRD_FLH = :vPRD_FLH AND PRD_SEQ = :vPRD_SEQ";

// No working month is filtered, so the next number comes after every sheet of the establishment
// and competence.
constexpr const char *kSqlProxima =
    "SELECT MAX(PRD_FLH) AS PRD_FLH FROM S_PRD WHERE PRD_UID = :PRD_UID AND PRD_CMP = :PRD_CMP "
    "AND PRD_ORG = :PRD_ORG";

// Rows come latest competence first, and ProcedimentoExigeIdade reads only the first row.
constexpr const char *kSqlIdade =
    "SELECT PA_IDADEMX, PA_IDADEMN, PA_IDEZOK FROM S_PA WHERE PA_ID = :Paremetro0 ORDER BY PA_CMP DESC";

constexpr const char *kSqlExcluiFolha =
    "DELETE FROM S_PRD WHERE PRD_ORG = :Paremetro0 AND PRD_UID = :Paremetro1 AND PRD_CMP = :Paremetro2 "
    "AND PRD_FLH = :Paremetro3";

constexpr const char *kSavepoint = "ZOK_GRAVA_FOLHA";

// Binds the four key parts; statements that address a single line add Paremetro4 for PRD_SEQ.
void ChaveNaConsulta(Query &q, const ChaveFolha &chave) {
  q.setParam("Paremetro0", kOrigemConsolidado);
  q.setParam("Paremetro1", chave.unidade);
  q.setParam("Paremetro2", chave.competencia);
  q.setParam("Paremetro3", chave.folha);
}

// Zero-pads a procedure number to 10 digits; callers that need the 9-digit code take left(9).
QByteArray Procedimento10(qint64 p) { return ZerosEsquerda(p, 10); }

}  // namespace

// Competences are compared as "AAAAMM" bytes, which orders them by date. With atual "201110":
// "201108" is Normal, "201106" is Atrasada (the window starts at "201105"), "201104" is Recusada,
// and "201111" is Recusada because it is later.
Janela JanelaCompetencia(const QByteArray &c, const QByteArray &atual) {
  if (c > atual) return Janela::Recusada;
  if (SomaMeses(atual, -3) <= c) return Janela::Normal;
  // Before 201107 there is no late window, so anything older than three months is refused.
  if (atual < QByteArray("201107")) return Janela::Recusada;
  if (SomaMeses(atual, -5) <= c) return Janela::Atrasada;
  return Janela::Recusada;
}

std::vector<LinhaGravada> CarregaFolha(TRUX_Data_Module &dm, const ChaveFolha &chave) {
  Query &q = dm.consultaPreparada(kSqlCarrega);
  return folha::ComBloqueio(q, [&] {
    std::vector<LinhaGravada> linhas;
    ChaveNaConsulta(q, chave);
    q.open();
    for (; !q.eof(); q.next()) {
      const QByteArray seq = q.text("PRD_SEQ");
      // Only "00" to "29" pass this test; the range check below narrows it to 1 to 20, so "00",
      // "21" and "5" are skipped.
      if (seq.size() != 2 || seq[0] < '0' || seq[0] > '2' || seq[1] < '0' || seq[1] > '9') continue;
      const int n = (seq[0] - '0') * 10 + (seq[1] - '0');
      if (n < 1 || n > kLinhasFolha) continue;
      LinhaGravada l;
      l.linha = n;
      l.procedimento = q.text("PRD_PA");
      l.cbo = q.text("PRD_CBO");
      l.idade = q.text("PRD_IDADE");
      // A NULL quantity loads as 0.
      l.quantidade = q.field("PRD_QT_P").asIntegerOr(0);
      l.flpa = q.text("PRD_FLPA");
      l.flcbo = q.text("PRD_FLCBO");
      l.flida = q.text("PRD_FLIDA");
      l.flqt = q.text("PRD_FLQT");
      linhas.push_back(std::move(l));
    }
    q.close();
    // The query has no ORDER BY, so the lines are sorted here; stable_sort keeps rows with the
    // same SEQ in the order they were fetched.
    std::stable_sort(linhas.begin(), linhas.end(),
                     [](const LinhaGravada &x, const LinhaGravada &y) { return x.linha < y.linha; });
    return linhas;
  });
}

std::optional<qint64> ProximaFolha(TRUX_Data_Module &dm, const QByteArray &unidade, const QByteArray &competencia) {
  return folha::MaiorFolhaMaisUm(dm, kSqlProxima,
                                 {{"PRD_UID", unidade}, {"PRD_CMP", competencia}, {"PRD_ORG", kOrigemConsolidado}});
}

qint64 CodigoProcedimentoLinha(const Folha &f, int n) {
  // A line number out of range gives 0, which reads like a blank procedure.
  if (n < 1 || n > kLinhasFolha) return 0;
  return NumeroInteiro(f[static_cast<size_t>(n - 1)].procedimento);
}

QByteArray CboLinha(const Folha &f, int n) {
  if (n < 1 || n > kLinhasFolha) return {};
  return f[static_cast<size_t>(n - 1)].cbo;
}

int Duplicidade(const Folha &f, int n) {
  const qint64 p = CodigoProcedimentoLinha(f, n);
  // A line without a procedure or without a CBO never counts as a duplicate.
  if (p == 0) return 0;
  const QByteArray b = CboLinha(f, n);
  if (b.isEmpty()) return 0;
  auto idade = [&](int k) {
    const LinhaTela &l = f[static_cast<size_t>(k - 1)];
    // A line whose age is disabled compares as 9999, so two such lines match on procedure and CBO
    // alone.
    return l.idadeHabilitada ? NumeroInteiro(l.idade) : 9999;
  };
  int achada = 0;
  for (int k = 1; k < n; ++k)
    if (CodigoProcedimentoLinha(f, k) == p && CboLinha(f, k) == b && idade(k) == idade(n)) achada = k;
  return achada;
}

qint64 SomaQuantidades(const Folha &f) {
  qint64 s = 0;
  for (const LinhaTela &l : f)
    if (!Vazio(l.procedimento)) s += NumeroInteiro(l.quantidade);
  return s;
}

QByteArray CodigoProcedimento(TRUX_Data_Module &dm, const EstadoTrabalho &estado, const QByteArray &campo,
                              const QByteArray &competencia) {
  // A field shorter than 10 characters gives "4" without a database lookup.
  if (campo.size() < 10) return "4";
  return ValidaProcedimento(dm, Procedimento10(NumeroInteiro(campo)), " ", " ", 0, kOrigemConsolidado, competencia, {},
                            estado.VersaoKit, estado.CompetenciaAtual);
}

QByteArray CodigoCbo(TRUX_Data_Module &dm, const QByteArray &cbo, qint64 procedimento, const QByteArray &competencia) {
  const QByteArray codigo = ValidaCBO(dm, cbo, Procedimento10(procedimento).left(9), competencia);
  // ValidaCBO's code is then passed through the 201107 rule for the competence.
  return CodigoCbo201107(competencia, cbo, codigo);
}

QByteArray CodigoIdade(TRUX_Data_Module &dm, const EstadoTrabalho &estado, qint64 procedimento, qint64 idade,
                       const QByteArray &competencia) {
  return ValidaIdade(dm, Procedimento10(procedimento).left(9), static_cast<int>(idade), kOrigemConsolidado, competencia,
                     estado.VersaoKit);
}

QByteArray CodigoQuantidade(qint64 quantidade, qint64 procedimento) {
  // Quantity 0 with procedure 0 gives "0", so an empty line is not an error.
  return quantidade == 0 && procedimento != 0 ? "1" : "0";
}

bool CboObrigatorio(TRUX_Data_Module &dm, const EstadoTrabalho &estado, qint64 procedimento,
                    const QByteArray &competencia) {
  return ExigeCBO(dm, Procedimento10(procedimento), competencia, estado.VersaoKit);
}

bool ProcedimentoExigeIdade(TRUX_Data_Module &dm, qint64 procedimento) {
  Query &q = dm.consultaPreparada(kSqlIdade);
  q.setParam("Paremetro0", Procedimento10(procedimento).left(9));
  q.open();
  // When S_PA has no row for the procedure, the age is required.
  bool exige = true;
  if (!q.eof()) {
    const qint64 mx = q.field("PA_IDADEMX").asIntegerOr(0);
    const qint64 mn = q.field("PA_IDADEMN").asIntegerOr(0);
    // If both limits are 999, no age is taken, whatever PA_IDEZOK holds; otherwise only "S"
    // requires an age.
    exige = !(mx == 999 && mn == 999) && texto::Trim(q.text("PA_IDEZOK")) == "S";
  }
  q.close();
  return exige;
}

std::optional<QString> ConfereLinhas(TRUX_Data_Module &dm, const EstadoTrabalho &estado, const Folha &f,
                                     const QByteArray &competencia) {
  // Lines are checked in order. For each line the duplicate test runs before the CBO test, and
  // only the first failure found is reported.
  for (int n = 1; n <= kLinhasFolha; ++n) {
    if (n >= 2) {
      const int d = Duplicidade(f, n);
      if (d > 0)
        return QString::fromUtf8("Produção Repetida nas linhas ") + QString::number(d) + QStringLiteral(" e ") +
               QString::number(n);
    }
    const qint64 p = CodigoProcedimentoLinha(f, n);
    if (p != 0 && CboObrigatorio(dm, estado, p, competencia) && Vazio(CboLinha(f, n)))
      return QString::fromUtf8("O CBO é Obrigatorio na linha ") + QString::number(n);
  }
  return std::nullopt;
}

namespace {

void GravaLinha(TRUX_Data_Module &dm, const ChaveFolha &chave, int n, const LinhaTela &l,
                const QByteArray &competenciaAtual) {
  const QByteArray seq = ZerosEsquerda(n, 2);
  // A blank procedure deletes any stored row with that SEQ, so clearing a line on screen removes
  // it from the sheet.
  if (Vazio(l.procedimento)) {
    Query &q = dm.consultaPreparada(kSqlApaga);
    ChaveNaConsulta(q, chave);
    q.setParam("Paremetro4", seq);
    q.execSql();
    return;
  }
  Query &existe = dm.consultaPreparada(kSqlExiste);
  ChaveNaConsulta(existe, chave);
  existe.setParam("Paremetro4", seq);
  existe.open();
  const bool achou = !existe.eof();
  existe.close();
  Query &q = dm.consultaPreparada(achou ? kSqlAltera : kSqlInclui);
  // The consolidated sheet has no field for these patient-level columns, so they are written as
  // empty text.
  const QByteArray vazio("");
  for (const char *c :
       {"vPRD_CNSMED", "vPRD_DTATEN", "vPRD_CNSPAC", "vPRD_SEXO", "vPRD_IBGE", "vPRD_CID", "vPRD_CATEN", "vPRD_NAUT"})
    q.setParam(c, vazio);
  q.setParam("vPRD_CBO", texto::Maiuscula(l.cbo));
  q.setParam("vPRD_PA", l.procedimento);
  // The age is stored as three digits: 7 becomes "007".
  q.setParam("vPRD_IDADE", ZerosEsquerda(NumeroInteiro(l.idade), 3));
  q.setParam("vPRD_QT_P", NumeroInteiro(l.quantidade));
  q.setParam("vPRD_MVM", competenciaAtual);
  q.setParam("vPRD_FLPA", l.flpa);
  q.setParam("vPRD_FLCBO", l.flcbo);
  q.setParam("vPRD_FLIDA", l.flida);
  q.setParam("vPRD_FLQT", l.flqt);
  // These four flags are not checked for a consolidated line and are written as "0".
  for (const char *c : {"vPRD_FLCA", "vPRD_FLER", "vPRD_FLMUN", "vPRD_FLCID"}) q.setParam(c, "0");
  q.setParam("vPRD_ORG", kOrigemConsolidado);
  q.setParam("vPRD_UID", chave.unidade);
  q.setParam("vPRD_CMP", chave.competencia);
  q.setParam("vPRD_FLH", chave.folha);
  q.setParam("vPRD_SEQ", seq);
  q.execSql();
}

}  // namespace

void GravaFolha(TRUX_Data_Module &dm, const ChaveFolha &chave, const Folha &f, const QByteArray &competenciaAtual) {
  // All 20 lines are written in order, filled or not, so stored rows of lines now blank are
  // removed within the same savepoint.
  folha::GravaEmSavepoint(dm, kSavepoint, [&] {
    for (int n = 1; n <= kLinhasFolha; ++n) GravaLinha(dm, chave, n, f[static_cast<size_t>(n - 1)], competenciaAtual);
  });
}

bool FolhaAindaVazia(TRUX_Data_Module &dm, const ChaveFolha &chave) {
  Query &q = dm.consultaPreparada(kSqlCarrega);
  return folha::ComBloqueio(q, [&] {
    ChaveNaConsulta(q, chave);
    q.open();
    // If the locked query finds no row under the key, nothing has been stored yet.
    const bool vazia = q.eof();
    q.close();
    return vazia;
  });
}

void ExcluiFolha(TRUX_Data_Module &dm, const ChaveFolha &chave) {
  // One statement removes every SEQ of the sheet, then the shared transaction is committed.
  dm.exec(kSqlExcluiFolha, {{"Paremetro0", kOrigemConsolidado},
                            {"Paremetro1", chave.unidade},
                            {"Paremetro2", chave.competencia},
                            {"Paremetro3", chave.folha}});
  dm.commit();
}

}  // namespace zokc
