/*
 * Reads, checks and stores the individualized bulletin's sheets in S_PRD under origin "ZKI". A
 * sheet is keyed by establishment, competence, sheet number, professional CNS and CBO, and holds
 * up to 20 patient lines. Data moves between the database and a Grade of text cells: CarregaFolha
 * turns stored values into display texts (dates, race, padded codes), and GravaLinha turns them
 * back, so each pair of converters must stay symmetric. The INSERT and UPDATE texts are built from
 * the same column lists whose parameters GravaLinha binds. The remaining functions look up
 * descriptions, services and classifications in S_PA, S_CDN and S_PASRV, register patients and
 * professionals, and commit where they write.
 */
#include "entry/zok_individualizado.h"

#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"
#include "core/db/data_module.h"
#include "core/rules/embaralha.h"
#include "core/rules/regras_procedimento.h"
#include "core/rules/regras_sql.h"
#include "registers/profissional.h"

namespace zki {

using folha::NumeroInteiro;
using regras::Par;

namespace {

// One title per grid column, indexed by column number and read through TituloColuna.
const char *const kTitulos[kColunas] = {"Seq",
                                        "CNS Usuário",
                                        "Nome ",
                                        "Dt.Nasc",
                                        "Sexo",
                                        "Munic.Residencia",
                                        "Dt.Atendimento",
                                        "Procedimento",
                                        "QTD.",
                                        "CID",
                                        "Car.Atend.",
                                        "Num.Autorização",
                                        "Raça/Cor",
                                        "Etnia",
                                        "Nacionalidade",
                                        "Serviço",
                                        "Classificação",
                                        "CNPJ",
                                        "CEP",
                                        "Cod. Logradouro",
                                        "Endereço",
                                        "Complemento",
                                        "Numero",
                                        "Bairro",
                                        "DDD",
                                        "Telefone",
                                        "Email"};

// The origin written to, and filtered on, in every S_PRD row of this bulletin.
const QByteArray kOrigem = "ZKI";

// The columns of a loaded line; CarregaFolha reads each one by name.
constexpr const char *kColunasCarga =
    "PRD_SEQ, PRD_CNSPAC, PRD_SEXO, PRD_DTNASC, PRD_IBGE, PRD_PA, PRD_QT_P, PRD_DTATEN, PRD_NMPAC, PRD_CID, "
    "PRD_CATEN, PRD_NAUT, PRD_FLPA, PRD_FLQT, PRD_FLER, PRD_FLCA, PRD_FLMUN, PRD_FLCID, PRD_RACA, PRD_ETNIA, "
    "PRD_NAC, PRD_ADVQT, PRD_SERVICO, PRD_CLASSIFICACAO, PRD_CNPJ, PRD_CEP_PCNTE, PRD_LOGRAD_PCNTE, "
    "PRD_END_PCNTE, PRD_COMPL_PCNTE, PRD_NUM_PCNTE, PRD_BAIRRO_PCNTE, PRD_DDTEL_PCNTE, PRD_TEL_PCNTE, "
    "PRD_EMAIL_PCNTE, CHK_SUM";

// The sheet's seven-column key (every working month).
constexpr const char *kCondicaoChave =
    " WHERE PRD_ORG = :Paremetro0 AND PRD_UID = :Paremetro1 AND PRD_CMP = :Paremetro2 AND PRD_FLH = :Paremetro3 "
    "AND PRD_CNSMED = :Paremetro4 AND PRD_CBO = :Paremetro5";

// Rows come in SEQ order and are locked as they are fetched, so this text runs only inside
// folha::ComBloqueio.
QByteArray SqlCarga() {
  return QByteArray("SELECT ") + kColunasCarga + " FROM S_PRD" + kCondicaoChave +
         " ORDER BY PRD_SEQ FOR UPDATE WITH LOCK";
}

// The 41 non-key columns of a written line.
const char *const kColunasValores[] = {
    "PRD_PA",        "PRD_MVM",           "PRD_CNSPAC",    "PRD_NMPAC",        "PRD_DTNASC",
    "PRD_SEXO",      "PRD_IBGE",          "PRD_DTATEN",    "PRD_QT_P",         "PRD_CID",
    "PRD_CATEN",     "PRD_NAUT",          "PRD_RACA",      "PRD_ETNIA",        "PRD_NAC",
    "PRD_SERVICO",   "PRD_CLASSIFICACAO", "PRD_CNPJ",      "PRD_CEP_PCNTE",    "PRD_LOGRAD_PCNTE",
    "PRD_END_PCNTE", "PRD_COMPL_PCNTE",   "PRD_NUM_PCNTE", "PRD_BAIRRO_PCNTE", "PRD_DDTEL_PCNTE",
    "PRD_TEL_PCNTE", "PRD_EMAIL_PCNTE",   "PRD_IDADE",     "PRD_EQP_AREA",     "PRD_EQP_SEQ",
    "PRD_INE",       "PRD_FLPA",          "PRD_FLCA",      "PRD_FLQT",         "PRD_FLER",
    "PRD_FLMUN",     "PRD_FLCID",         "PRD_ADVQT",     "PRD_FLCBO",        "PRD_FLIDA",
    "CHK_SUM"};
const char *const kColunasChave[] = {"PRD_ORG", "PRD_UID", "PRD_CMP", "PRD_FLH", "PRD_SEQ", "PRD_CNSMED", "PRD_CBO"};

// Key columns come first, then the 41 value columns, and each column c is bound as :vc. The text
// starts "INSERT INTO S_PRD (PRD_ORG, PRD_UID, ..." with values ":vPRD_ORG, :vPRD_UID, ...".
QByteArray SqlInclui() {
  QByteArray cols, vals;
  for (const char *c : kColunasChave) {
    cols += QByteArray(cols.isEmpty() ? "" : ", ") + c;
    vals += QByteArray(vals.isEmpty() ? "" : ", ") + ":v" + c;
  }
  for (const char *c : kColunasValores) {
    cols += QByteArray(", ") + c;
    vals += QByteArray(", :v") + c;
  }
  return "INSERT INTO S_PRD (" + cols + ") VALUES (" + vals + ")";
}

// Sets the 41 value columns and matches all seven key columns, PRD_SEQ included, using the same :v
// names as SqlInclui, so one set of bindings serves both texts.
QByteArray SqlAltera() {
  QByteArray sets;
  for (const char *c : kColunasValores) sets += QByteArray(sets.isEmpty() ? "" : ", ") + c + " = :v" + c;
  QByteArray where;
  for (const char *c : kColunasChave) where += QByteArray(where.isEmpty() ? "" : " AND ") + c + " = :v" + c;
  return "UPDATE S_PRD SET " + sets + " WHERE " + where;
}

// Binds the six parameters of kCondicaoChave; statements that address a single line add Paremetro6
// for the SEQ.
void ChaveNaConsulta(Query &q, const ChaveFolha &c) {
  q.setParam("Paremetro0", kOrigem);
  q.setParam("Paremetro1", c.unidade);
  q.setParam("Paremetro2", c.competencia);
  q.setParam("Paremetro3", c.folha);
  q.setParam("Paremetro4", c.cnsmed);
  q.setParam("Paremetro5", c.cbo);
}

QByteArray Aparado(const Query &q, const char *coluna) { return texto::Trim(q.text(coluna)); }

// A blank text gives "0"; any other text is trimmed.
QByteArray ZeroSeVazio(const QByteArray &t) { return Vazio(t) ? QByteArray("0") : texto::Trim(t); }

// A flag code as stored, without the padding of a CHAR column; NULL gives a null text,
// which CodigoParaGravar writes back as NULL.
QByteArray CodigoGuardado(const Query &q, const char *coluna) {
  const fb::Value v = q.field(coluna);
  return v.isNull() ? QByteArray() : texto::TrimRight(v.asText());
}
fb::Value CodigoParaGravar(const QByteArray &codigo) { return codigo.isNull() ? fb::Value::null() : codigo; }

}  // namespace

// A column out of range gives an empty title.
const char *TituloColuna(int coluna) { return coluna >= 0 && coluna < kColunas ? kTitulos[coluna] : ""; }

// A line counts as empty when both CNS and name are blank, whatever its other cells hold.
bool LinhaGrade::vazia() const { return Vazio((*this)[ColCns]) && Vazio((*this)[ColNome]); }

// Rows are addressed 1 to 20; returns the first empty one, or nullopt when every row is in use.
std::optional<int> ProximaLinhaLivre(const Grade &g) {
  for (int r = 1; r <= kLinhasFolha; ++r)
    if (g[r].vazia()) return r;
  return std::nullopt;
}

// ---- dates ----

QDate LeData(const QByteArray &t) {
  // Only "dd/mm/aaaa" is read, after trimming; any other shape gives an invalid date. QDate also
  // gives an invalid date for a day that does not exist, such as 31/02.
  const QByteArray s = texto::Trim(t);
  if (s.size() != 10 || s[2] != '/' || s[5] != '/') return {};
  const QByteArray d = s.left(2), m = s.mid(3, 2), a = s.mid(6, 4);
  if (!texto::SoAlgarismos(d) || !texto::SoAlgarismos(m) || !texto::SoAlgarismos(a)) return {};
  return QDate(a.toInt(), m.toInt(), d.toInt());
}

QByteArray DataParaGravar(const QByteArray &t) {
  QByteArray semBarras = t;
  // Slashes are removed before the emptiness test, so an empty date mask is written as an empty
  // text.
  semBarras.replace('/', "");
  if (Vazio(semBarras)) return "";
  // Slices the original text, not semBarras: "25/12/2010" becomes "20101225".
  return t.mid(6, 4) + t.mid(3, 2) + t.left(2);
}

QByteArray DataParaMostrar(const QByteArray &t) {
  // A blank stored date shows as ten spaces, the width of a date.
  if (Vazio(t)) return QByteArray(10, ' ');
  // Stored "20101225" shows as "25/12/2010".
  return t.mid(6, 2) + "/" + t.mid(4, 2) + "/" + t.left(4);
}

int IdadeEntre(const QDate &nascimento, const QDate &fim) {
  if (!nascimento.isValid() || !fim.isValid()) return 0;
  // Whole days divided by 365: born 2000-01-01 and ending 2010-01-01 gives 3653 / 365 = 10. An end
  // before the birth gives a negative age, and an invalid date on either side gives 0.
  return static_cast<int>(nascimento.daysTo(fim) / 365);
}

QDate PrimeiroDia(const QByteArray &c) {
  // Competence "201507" gives 2015-07-01; any other shape gives an invalid date.
  if (c.size() != 6 || !texto::SoAlgarismos(c)) return {};
  return QDate(c.left(4).toInt(), c.mid(4, 2).toInt(), 1);
}

// ---- cells ----

QByteArray TextoRacaGravada(const QByteArray &raca) {
  // The code is left-padded with zeros to two digits: "1" becomes "01" and shows as "01 Branca".
  // An unknown code shows as its padded digits.
  const QByteArray c = PreencheEsquerda(texto::Trim(raca), "0", 2);
  static const std::pair<const char *, const char *> kTextos[] = {{"01", "01 Branca"},   {"02", "02 Preta"},
                                                                  {"03", "03 Parda"},    {"04", "04 Amarela"},
                                                                  {"05", "05 Indígena"}, {"99", "99 Sem informação"}};
  for (const auto &[cod, txt] : kTextos)
    if (c == cod) return texto::cp(txt);
  return c;
}

QByteArray CaraterParaGravar(const QByteArray &celula) {
  const QByteArray t = texto::Trim(celula);
  // Blank, "0" and "00" are all stored as empty; "1" is stored as "01".
  if (t.isEmpty() || t == "0" || t == "00") return "";
  return PreencheEsquerda(t, "0", 2);
}

QByteArray SoDigitosCnpj(const QByteArray &m) {
  QByteArray s;
  for (char c : m)
    if (c >= '0' && c <= '9') s += c;
  return s;
}

QByteArray MascaraCnpj(const QByteArray &d) {
  // Only 14 digits get the mask: "12345678000190" shows as "12.345.678/0001-90". Any other text is
  // returned unchanged.
  if (d.size() != 14) return d;
  return d.left(2) + "." + d.mid(2, 3) + "." + d.mid(5, 3) + "/" + d.mid(8, 4) + "-" + d.mid(12, 2);
}

// ---- team ----

bool EquipeValida(const QByteArray &codigo) {
  const QByteArray t = texto::Trim(codigo);
  // A blank code is accepted and means no team.
  return t.isEmpty() || texto::SoAlgarismos(t);
}

Equipe DivideEquipe(const QByteArray &codigo, const QByteArray &c, const QByteArray &atual) {
  const QByteArray t = EquipeValida(codigo) ? texto::Trim(codigo) : QByteArray();
  Equipe e;
  // From competence 201508 on, the code is an INE of up to 10 characters. Before that, it is split
  // into area and sequence only when the working competence is past 201507: "12345678" gives area
  // "1234" and seq "5678". Otherwise all three stay empty, and an invalid code leaves them empty
  // too.
  if (c > QByteArray("201507")) {
    e.ine = t.left(10);
  } else if (atual > QByteArray("201507") && !t.isEmpty()) {
    e.area = t.left(4);
    e.seq = t.mid(4, 8);
  }
  return e;
}

// ---- header ----

JanelaCabecalho JanelaCompetencia(const QByteArray &c, const QByteArray &atual) {
  // Normal runs from three months before the working competence up to it; a later competence is
  // never Normal.
  if (SomaMeses(atual, -3) <= c && c <= atual) return JanelaCabecalho::Normal;
  // Outside that window, only "201501" gets a result of its own.
  if (c == "201501") return JanelaCabecalho::Domrak;
  return JanelaCabecalho::Recusada;
}

// One month wider than the header window: with atual "201510", competences "201506" through
// "201510" may be written.
bool JanelaGravacao(const QByteArray &c, const QByteArray &atual) { return SomaMeses(atual, -4) <= c && c <= atual; }

// A trimmed CBO shorter than six characters keys the sheet as "000000"; a longer one is kept as
// given, untrimmed.
QByteArray CboChave(const QByteArray &cbo) { return texto::Trim(cbo).size() < 6 ? QByteArray("000000") : cbo; }

// Returns nullopt when no CADMED row has that CNS; otherwise the trimmed name from the first row.
std::optional<QByteArray> NomeProfissional(TRUX_Data_Module &dm, const QByteArray &cns) {
  Query &q = dm.consultaPreparada("SELECT CADMED_NOME FROM CADMED WHERE CADMED_CNS = " + Par("cns"));
  q.setParam("cns", cns);
  q.open();
  std::optional<QByteArray> nome;
  if (!q.eof()) nome = texto::Trim(q.text("CADMED_NOME"));
  q.close();
  return nome;
}

// ---- loading ----

FolhaCarregada CarregaFolha(TRUX_Data_Module &dm, const ChaveFolha &chave) {
  Query &q = dm.consultaPreparada(SqlCarga());
  return folha::ComBloqueio(q, [&] {
    FolhaCarregada f;
    ChaveNaConsulta(q, chave);
    q.open();
    for (; !q.eof(); q.next()) {
      const QByteArray seq = q.text("PRD_SEQ");
      // Skipped: any SEQ that is not two digits, and "00".
      if (seq.size() != 2 || !texto::SoAlgarismos(seq) || seq == "00") continue;
      // After 20 valid rows, the rest are only recorded in excedeu and are not loaded.
      if (f.lidas == kLinhasFolha) {
        f.excedeu = true;
        continue;  // still fetched, so locked as well
      }
      ++f.lidas;
      LinhaGrade l;
      l[ColCns] = q.text("PRD_CNSPAC");
      l[ColNome] = q.text("PRD_NMPAC");
      l[ColDtNasc] = DataParaMostrar(q.text("PRD_DTNASC"));
      l[ColSexo] = q.text("PRD_SEXO");
      l[ColMunicipio] = q.text("PRD_IBGE");
      l[ColDtAtendimento] = DataParaMostrar(q.text("PRD_DTATEN"));
      l[ColProcedimento] = q.text("PRD_PA");
      const fb::Value qt = q.field("PRD_QT_P");
      // A NULL quantity shows as "0".
      l[ColQtd] = qt.isNull() ? QByteArray("0") : QByteArray::number(qt.asInteger());
      l[ColCid] = q.text("PRD_CID");
      l[ColCarater] = q.text("PRD_CATEN");
      l[ColAutorizacao] = q.text("PRD_NAUT");
      l[ColRaca] = TextoRacaGravada(q.text("PRD_RACA"));
      l[ColEtnia] = q.text("PRD_ETNIA");
      l[ColNacionalidade] = q.text("PRD_NAC");
      // Service and classification are trimmed, then right-aligned in three characters.
      l[ColServico] = PreencheEsquerda(Aparado(q, "PRD_SERVICO"), " ", 3);
      l[ColClassificacao] = PreencheEsquerda(Aparado(q, "PRD_CLASSIFICACAO"), " ", 3);
      l[ColCnpj] = q.text("PRD_CNPJ");
      l[ColCep] = q.text("PRD_CEP_PCNTE");
      l[ColLogradouro] = q.text("PRD_LOGRAD_PCNTE");
      l[ColEndereco] = q.text("PRD_END_PCNTE");
      l[ColComplemento] = q.text("PRD_COMPL_PCNTE");
      l[ColNumero] = q.text("PRD_NUM_PCNTE");
      l[ColBairro] = q.text("PRD_BAIRRO_PCNTE");
      l[ColDdd] = q.text("PRD_DDTEL_PCNTE");
      l[ColTelefone] = q.text("PRD_TEL_PCNTE");
      l[ColEmail] = q.text("PRD_EMAIL_PCNTE");
      // CHAR columns come back blank-padded.
      for (int c : {ColEtnia, ColNacionalidade, ColCep, ColLogradouro, ColEndereco, ColComplemento, ColNumero,
                    ColBairro, ColDdd, ColTelefone, ColEmail})
        l[c] = texto::TrimRight(l[c]);
      // The codes as stored: a blank or NULL one is a check that never ran (an imported
      // line) and is saved back as it was, not as clean. Only FLER's blank reads "0".
      l.valores.FLPA = CodigoGuardado(q, "PRD_FLPA");
      l.valores.FLCA = CodigoGuardado(q, "PRD_FLCA");
      l.valores.FLQT = CodigoGuardado(q, "PRD_FLQT");
      l.valores.ADVQT = CodigoGuardado(q, "PRD_ADVQT");
      l.valores.FLER = ZeroSeVazio(q.text("PRD_FLER"));
      l.valores.FLMUN = CodigoGuardado(q, "PRD_FLMUN");
      l.valores.FLCID = CodigoGuardado(q, "PRD_FLCID");
      l.valores.ChkSum = q.text("CHK_SUM");
      // Each line keeps its SEQ number, so gaps between stored SEQs are preserved.
      f.linhas.emplace_back(seq.toInt(), std::move(l));
    }
    q.close();
    return f;
  });
}

bool FolhaAindaVazia(TRUX_Data_Module &dm, const ChaveFolha &chave) {
  Query &q = dm.consultaPreparada(SqlCarga());
  // Uses the same locked query as the load; no row under the key means the sheet is still empty.
  return folha::ComBloqueio(q, [&] {
    ChaveNaConsulta(q, chave);
    q.open();
    const bool vazia = q.eof();
    q.close();
    return vazia;
  });
}

std::optional<qint64> ProximaFolha(TRUX_Data_Module &dm, const QByteArray &unidade, const QByteArray &competencia,
                                   const QByteArray &cnsmed, const QByteArray &cbo, bool comOrigem) {
  // Professional and CBO are part of the filter, so numbering runs separately for each
  // professional and CBO within the establishment and competence.
  QByteArray sql = "SELECT MAX(PRD_FLH) AS PRD_FLH FROM S_PRD WHERE PRD_UID = " + Par("PRD_UID") +
                   " AND PRD_CMP = " + Par("PRD_CMP") + " AND PRD_CNSMED = " + Par("PRD_CNSMED") +
                   " AND PRD_CBO = " + Par("PRD_CBO");
  std::vector<std::pair<QByteArray, fb::Value>> params{
      {"PRD_UID", unidade}, {"PRD_CMP", competencia}, {"PRD_CNSMED", cnsmed}, {"PRD_CBO", cbo}};
  // Without comOrigem, rows of every origin count toward the maximum.
  if (comOrigem) {
    sql += " AND PRD_ORG = :PRD_ORG";
    params.emplace_back("PRD_ORG", kOrigem);
  }
  return folha::MaiorFolhaMaisUm(dm, sql, params);
}

// ---- saving ----

int IdadeGravacao(const LinhaGrade &l, const QByteArray &competencia) {
  // A line that will not be written gets age 0.
  if (Vazio(l[ColProcedimento])) return 0;
  const QDate nasc = LeData(l[ColDtNasc]);
  // Without an attendance date, the age is taken at the first day of the sheet's competence.
  if (Vazio(DataParaGravar(l[ColDtAtendimento]))) return IdadeEntre(nasc, PrimeiroDia(competencia));
  return IdadeEntre(nasc, LeData(l[ColDtAtendimento]));
}

std::optional<int> LinhaIdadeInvalida(const Grade &g) {
  for (int r = 1; r <= kLinhasFolha; ++r) {
    if (Vazio(g[r][ColProcedimento])) continue;
    // Only the attendance date is used here. When either date is unreadable, IdadeEntre gives 0
    // and the line passes. The first line whose age falls outside 0 to 999 is returned.
    const int idade = IdadeEntre(LeData(g[r][ColDtNasc]), LeData(g[r][ColDtAtendimento]));
    if (idade < 0 || idade > 999) return r;
  }
  return std::nullopt;
}

namespace {

void GravaLinha(TRUX_Data_Module &dm, const ChaveFolha &chave, int r, const LinhaGrade &l, const Equipe &equipe,
                const QByteArray &atual) {
  // Row 3 becomes SEQ "03".
  const QByteArray seq = ZerosEsquerda(r, 2);
  auto chaveDaLinha = [&](Query &q) {
    ChaveNaConsulta(q, chave);
    q.setParam("Paremetro6", seq);
  };
  const QByteArray condicao = QByteArray(kCondicaoChave) + " AND PRD_SEQ = :Paremetro6";
  // A blank procedure deletes the stored row with that SEQ; if no such row exists, nothing is
  // deleted.
  if (Vazio(l[ColProcedimento])) {
    Query &q = dm.consultaPreparada("DELETE FROM S_PRD" + condicao);
    chaveDaLinha(q);
    q.execSql();
    return;
  }
  Query &existe = dm.consultaPreparada("SELECT PRD_PA FROM S_PRD" + condicao);
  chaveDaLinha(existe);
  existe.open();
  const bool achou = !existe.eof();
  existe.close();
  // Both texts are built once, on first use, and reused by every later save.
  static const QByteArray kInclui = SqlInclui(), kAltera = SqlAltera();
  Query &q = dm.consultaPreparada(achou ? kAltera : kInclui);
  auto p = [&](const char *coluna, const fb::Value &v) { q.setParam(QByteArray("v") + coluna, v); };
  p("PRD_ORG", kOrigem);
  p("PRD_UID", chave.unidade);
  p("PRD_CMP", chave.competencia);
  p("PRD_FLH", chave.folha);
  p("PRD_SEQ", seq);
  p("PRD_CNSMED", chave.cnsmed);
  p("PRD_CBO", chave.cbo);
  p("PRD_MVM", atual);
  p("PRD_PA", l[ColProcedimento]);
  p("PRD_CNSPAC", l[ColCns]);
  // The patient name is stored without accents.
  p("PRD_NMPAC", RemoveAcentos(l[ColNome]));
  p("PRD_DTNASC", DataParaGravar(l[ColDtNasc]));
  p("PRD_SEXO", l[ColSexo]);
  p("PRD_IBGE", l[ColMunicipio]);
  p("PRD_DTATEN", DataParaGravar(l[ColDtAtendimento]));
  p("PRD_QT_P", NumeroInteiro(l[ColQtd]));
  p("PRD_CID", l[ColCid]);
  p("PRD_CATEN", CaraterParaGravar(l[ColCarater]));
  p("PRD_NAUT", l[ColAutorizacao]);
  p("PRD_RACA", CodigoRaca(l[ColRaca]));
  p("PRD_ETNIA", texto::Trim(l[ColEtnia]));
  p("PRD_NAC", l[ColNacionalidade]);
  // Cut to three characters, then right-aligned in three.
  p("PRD_SERVICO", PreencheEsquerda(l[ColServico].left(3), " ", 3));
  p("PRD_CLASSIFICACAO", PreencheEsquerda(l[ColClassificacao].left(3), " ", 3));
  p("PRD_CNPJ", l[ColCnpj]);
  p("PRD_CEP_PCNTE", l[ColCep]);
  p("PRD_LOGRAD_PCNTE", l[ColLogradouro]);
  p("PRD_END_PCNTE", l[ColEndereco]);
  p("PRD_COMPL_PCNTE", l[ColComplemento]);
  p("PRD_NUM_PCNTE", l[ColNumero]);
  p("PRD_BAIRRO_PCNTE", l[ColBairro]);
  p("PRD_DDTEL_PCNTE", l[ColDdd]);
  p("PRD_TEL_PCNTE", l[ColTelefone]);
  p("PRD_EMAIL_PCNTE", l[ColEmail]);
  // The age is written as three digits: 45 gives "045".
  p("PRD_IDADE", ZerosEsquerda(IdadeGravacao(l, chave.competencia), 3));
  p("PRD_EQP_AREA", equipe.area);
  p("PRD_EQP_SEQ", equipe.seq);
  p("PRD_INE", equipe.ine);
  p("PRD_FLPA", CodigoParaGravar(l.valores.FLPA));
  p("PRD_FLCA", CodigoParaGravar(l.valores.FLCA));
  p("PRD_FLQT", CodigoParaGravar(l.valores.FLQT));
  // FLER is written as it was loaded (a blank read as "0"), without the NULL passthrough the other
  // codes get.
  p("PRD_FLER", l.valores.FLER);
  p("PRD_FLMUN", CodigoParaGravar(l.valores.FLMUN));
  p("PRD_FLCID", CodigoParaGravar(l.valores.FLCID));
  p("PRD_ADVQT", CodigoParaGravar(l.valores.ADVQT));
  // FLCBO and FLIDA are always written as "0" for this bulletin.
  p("PRD_FLCBO", QByteArray("0"));
  p("PRD_FLIDA", QByteArray("0"));
  p("CHK_SUM", l.valores.ChkSum);
  q.execSql();
}

}  // namespace

void GravaFolha(TRUX_Data_Module &dm, const ChaveFolha &chave, const QByteArray &nomeProfissional, const Equipe &equipe,
                const Grade &g, const QByteArray &atual) {
  // All 20 rows and the professional's registration are written in one savepoint, so a failure in
  // any of them drops the whole save.
  folha::GravaEmSavepoint(dm, "ZKI_GRAVA_FOLHA", [&] {
    for (int r = 1; r <= kLinhasFolha; ++r) GravaLinha(dm, chave, r, g[r], equipe, atual);
    // The registration follows the lines, with a final argument of true; GravaProfissional passes
    // false.
    profissional::RegistraProfissional(dm, chave.cnsmed, nomeProfissional, chave.cbo, chave.unidade, true);
  });
}

void ExcluiFolha(TRUX_Data_Module &dm, const ChaveFolha &chave) {
  // Removes every SEQ of the sheet, for this professional and CBO only, then commits.
  dm.exec(QByteArray("DELETE FROM S_PRD") + kCondicaoChave, {{"Paremetro0", kOrigem},
                                                             {"Paremetro1", chave.unidade},
                                                             {"Paremetro2", chave.competencia},
                                                             {"Paremetro3", chave.folha},
                                                             {"Paremetro4", chave.cnsmed},
                                                             {"Paremetro5", chave.cbo}});
  dm.commit();
}

void GravaProfissional(TRUX_Data_Module &dm, const QByteArray &cns, const QByteArray &nome, const QByteArray &cbo,
                       const QByteArray &cnes) {
  // Outside any savepoint, the registration is committed at once.
  profissional::RegistraProfissional(dm, cns, nome, cbo, cnes, false);
  dm.commit();
}

// ---- patient ----

void RegistraPaciente(TRUX_Data_Module &dm, const Paciente &p) {
  std::optional<Paciente> achado;
  // The patient is looked up by CNS when there is one, otherwise by name and birth date. With
  // neither, no lookup runs and a new patient is inserted.
  if (!Vazio(p.CNS))
    achado = LePacientePorCns(dm, p.CNS);
  else if (!Vazio(p.NOME))
    achado = LePacientePorNome(dm, p.NOME, p.DTNASC);
  if (achado) {
    Paciente alterado = p;
    // The stored patient's ID is kept, so the update addresses that record.
    alterado.ID_CADCNS = achado->ID_CADCNS;
    AlteraPaciente(dm, alterado);
  } else {
    IncluiPaciente(dm, p);
  }
  // The commit covers both the insert path and the update path.
  dm.commit();
}

QByteArray MarcaDoPaciente(const Paciente &p) {
  // The birth date is turned from its stored form into "dd/mm/aaaa", and the race goes through
  // CodigoRaca, before the mark is built.
  return MarcaPaciente(texto::Trim(p.CNS), texto::Trim(DataParaMostrar(p.DTNASC)), texto::Trim(p.SEXO),
                       texto::Trim(p.NACIONALIDADE), CodigoRaca(p.RACA), texto::Trim(p.ETNIA));
}

// ---- procedure ----

bool AceitaDataEmBranco(const QByteArray &p) {
  const QByteArray t = texto::Trim(p);
  // A blank procedure, or one starting with "0302" or "080301", may go without a date.
  return t.isEmpty() || t.startsWith("0302") || t.startsWith("080301");
}

bool ProcedimentoDomrak(const QByteArray &p) {
  static const char *const kLista[] = {"020403003", "020301004", "020302006", "020302007", "020403018",
                                       "020301001", "020302008", "020301007", "020301008", "020302002"};
  // The code is zero-padded to ten characters and compared by its first nine.
  const QByteArray p9 = PreencheEsquerda(texto::Trim(p), "0", 10).left(9);
  for (const char *c : kLista)
    if (p9 == c) return true;
  return false;
}

namespace {
QByteArray PrimeiroTexto(TRUX_Data_Module &dm, const QByteArray &sql,
                         const std::vector<std::pair<QByteArray, fb::Value>> &params) {
  Query &q = dm.consultaPreparada(sql);
  for (const auto &[n, v] : params) q.setParam(n, v);
  q.open();
  QByteArray t;
  // Reads the first column of the first row, trimmed; the result is empty when there is no row.
  if (!q.eof()) t = texto::Trim(q.field(0).asText());
  q.close();
  return t;
}
// Zero-pads to ten characters and keeps nine: "0301010072" gives "030101007", and "1" gives
// "000000000".
QByteArray P9(const QByteArray &p) { return PreencheEsquerda(texto::Trim(p), "0", 10).left(9); }
}  // namespace

QByteArray DescricaoProcedimento(TRUX_Data_Module &dm, const QByteArray &p, const QByteArray &c) {
  return PrimeiroTexto(dm, "SELECT PA_DC FROM S_PA WHERE PA_ID = " + Par("pa") + " AND PA_CMP = " + Par("cmp"),
                       {{"pa", P9(p)}, {"cmp", c}});
}

bool ExigeCnsPaciente(TRUX_Data_Module &dm, const QByteArray &p) {
  // Reads only the latest competence's row; no row gives an empty text, which reads as not
  // required.
  return PrimeiroTexto(dm, "SELECT PA_CNSPCN FROM S_PA WHERE PA_ID = " + Par("pa") + " ORDER BY PA_CMP DESC",
                       {{"pa", P9(p)}}) == "S";
}

std::optional<std::pair<QByteArray, QByteArray>> BuscaServico(TRUX_Data_Module &dm, const QByteArray &p,
                                                              const QByteArray &c) {
  Query &q = dm.consultaPreparada(
      "SELECT CDN_IT, UPPER(CDN_DSCR) AS CDN_DSCR FROM S_CDN JOIN S_PASRV ON CDN_IT = PASRV_SRV WHERE CDN_TB = '05' "
      "AND PASRV_PA = " +
      Par("pa") + " AND PASRV_CMP = " + Par("cmp") + " ORDER BY CDN_IT");
  q.setParam("pa", P9(p));
  q.setParam("cmp", c);
  q.open();
  std::vector<std::pair<QByteArray, QByteArray>> linhas;
  // At most two rows are read, which is enough to tell a single service from several.
  for (; !q.eof() && linhas.size() < 2; q.next())
    linhas.emplace_back(texto::Trim(q.text("CDN_IT")).left(3), texto::Trim(q.text("CDN_DSCR")));
  q.close();
  // No service, or more than one, gives nullopt, so a service is filled in only when it is
  // unambiguous.
  if (linhas.size() != 1) return std::nullopt;
  return linhas.front();
}

std::optional<QByteArray> BuscaClassificacao(TRUX_Data_Module &dm, const QByteArray &servico, const QByteArray &p,
                                             const QByteArray &c) {
  Query &q = dm.consultaPreparada("SELECT DISTINCT PASRV_CSF FROM S_PASRV WHERE PASRV_SRV = " + Par("srv") +
                                  " AND PASRV_CMP = " + Par("cmp") + " AND PASRV_PA = " + Par("pa"));
  q.setParam("srv", texto::Trim(servico));
  q.setParam("cmp", c);
  q.setParam("pa", P9(p));
  q.open();
  std::vector<QByteArray> linhas;
  for (; !q.eof() && linhas.size() < 2; q.next()) linhas.push_back(texto::Trim(q.text("PASRV_CSF")));
  q.close();
  if (linhas.size() != 1) return std::nullopt;
  // A single classification is returned cut to three characters and right-aligned in three.
  return PreencheEsquerda(linhas.front().left(3), " ", 3);
}

QByteArray DescricaoServico(TRUX_Data_Module &dm, const QByteArray &servico, const QByteArray &p, const QByteArray &c) {
  const QByteArray d = PrimeiroTexto(
      dm,
      "SELECT UPPER(CDN_DSCR) FROM S_CDN JOIN S_PASRV ON CDN_IT = PASRV_SRV WHERE CDN_TB = '05' AND CDN_IT = " +
          Par("srv") + " AND PASRV_PA = " + Par("pa") + " AND PASRV_CMP = " + Par("cmp"),
      {{"srv", servico}, {"pa", P9(p)}, {"cmp", c}});
  // When the service is not tied to this procedure and competence, the general description from
  // table "05" is used.
  if (!d.isEmpty()) return d;
  return ::DescricaoTabela(dm, "05", texto::Trim(servico));
}

QByteArray DescricaoClassificacao(TRUX_Data_Module &dm, const QByteArray &servico, const QByteArray &cl) {
  // The key is the service followed by the classification, both trimmed: "001" and "002" give
  // "001002".
  return PrimeiroTexto(dm, "SELECT UPPER(CDN_DSCR) FROM S_CDN WHERE CDN_TB = '06' AND CDN_IT = " + Par("it"),
                       {{"it", texto::Trim(servico) + texto::Trim(cl)}});
}

QByteArray DescricaoCid(TRUX_Data_Module &dm, const QByteArray &cid) {
  return PrimeiroTexto(dm, "SELECT CD_DESCR FROM S_CID WHERE CD_COD = " + Par("cid"), {{"cid", texto::Trim(cid)}});
}

bool VerificaQtdPaciente(TRUX_Data_Module &dm, const Grade &g, int linha, const QByteArray &cns,
                         const QByteArray &procedimento, qint64 quantidade, const QByteArray &c) {
  // Without a patient CNS there is nothing to add up.
  if (Vazio(cns)) return true;
  qint64 soma = quantidade;
  bool ok = true;
  for (int r = 1; r <= kLinhasFolha; ++r) {
    // Other lines match only when their CNS and procedure texts are exactly equal, with no
    // trimming.
    if (r == linha || g[r][ColCns] != cns || g[r][ColProcedimento] != procedimento) continue;
    soma += NumeroInteiro(g[r][ColQtd]);
    // Each matching line adds to a running total, which is checked after every addition and capped
    // at 999999999 to fit an int. For example, quantity 2 with matching lines of 3 and 4 checks 5,
    // then 9. If no line matches, no check runs and the result is true.
    const int s = soma > 999999999 ? 999999999 : static_cast<int>(soma);
    if (ValidaQuantidade(dm, P9(procedimento), s, c) != "0") ok = false;
  }
  return ok;
}

bool VerificaProcedimentoSecundario(TRUX_Data_Module &dm, const Grade &g, int linha, const QByteArray &cns,
                                    const QByteArray &procedimento, const QByteArray &c) {
  // Without a patient CNS the line is never treated as secondary.
  if (Vazio(cns)) return false;
  Query &q = dm.consultaPreparada("SELECT PAPA_PRINC FROM S_PAPA WHERE PAPA_SECUN = " + Par("pa") +
                                  " AND PAPA_CMP = " + Par("cmp") + " AND PAPA_TRAT = '97'");
  q.setParam("pa", P9(procedimento));
  q.setParam("cmp", c);
  q.open();
  std::vector<QByteArray> principais;
  // The principal procedures for which this one is secondary (PAPA_TRAT '97') at the competence.
  for (; !q.eof(); q.next()) principais.push_back(texto::Trim(q.text("PAPA_PRINC")));
  q.close();
  for (int r = 1; r <= kLinhasFolha; ++r) {
    if (r == linha || g[r][ColCns] != cns) continue;
    const QByteArray p9 = P9(g[r][ColProcedimento]);
    for (const QByteArray &pr : principais)
      if (!pr.isEmpty() && p9 == pr) return true;
  }
  return false;
}

}  // namespace zki
