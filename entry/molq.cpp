/*
 * Reads and writes an authorization: a header row in S_MOL and its procedure lines in S_PAP.
 * Screen fields map to header columns, and type-specific fields are packed into the fixed-width
 * text MOL_VARIA, whose layout depends on the two-character attendance type. CarregaAutorizacao
 * reads the header with the row locked, unpacks MOL_VARIA, resolves the type's label and loads the
 * lines. GravaAutorizacao locks the header, inserts or updates it, replaces every line inside a
 * savepoint, and commits. Helpers convert dates between dd/mm/yyyy and yyyymmdd, check a start of
 * validity, find repeated procedures, and look up procedures.
 */
#include "entry/molq.h"

#include <QDate>
#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"
#include "core/db/comando_em_lote.h"
#include "core/db/data_module.h"
#include "core/rules/regras_procedimento.h"
#include "core/session/sessao.h"

namespace molq {

namespace {

// The columns of the insert, in its order; the update sets all but the last.
const char *const kColunasGravadas[] = {
    "MOL_UID",    "MOL_EMISSA", "MOL_DTINIC", "MOL_DTFIM",  "MOL_TPATEN", "MOL_TPMOLQ", "MOL_NMPCN",
    "MOL_UFPCN",  "MOL_MAEPCN", "MOL_LOGPCN", "MOL_NUMPCN", "MOL_CPLPCN", "MOL_CEPPCN", "MOL_MUNPCN",
    "MOL_DTNASC", "MOL_SEXPCN", "MOL_VARIA",  "MOL_CPFRES", "MOL_NMRES",  "MOL_MOTCOB", "MOL_DTOBAL",
    "MOL_CPFDIR", "MOL_NMDIR",  "MOL_CMP",    "MOL_FLER",   "MOL_INERPP", "MOL_PRIPAL", "MOL_SMTRD",
    "MOL_CNSPCT", "MOL_CNSRES", "MOL_CNSDIR", "MOL_CIDCA",  "MOL_NPRONT", "MOL_CODSOL", "MOL_DTSOL",
    "MOL_DTAUT",  "MOL_CODEMI", "MOL_CATEND", "MOL_MOLQAN", "MOL_RACA",   "MOL_NOMERE", "MOL_NUM",
};
// SqlAltera relies on MOL_NUM being last and sets only the first kQuantasGravadas - 1 columns.
constexpr int kQuantasGravadas = static_cast<int>(std::size(kColunasGravadas));
// Written empty, never read.
const char *const kColunasVazias[] = {"MOL_EMISSA", "MOL_FLER", "MOL_INERPP", "MOL_SMTRD"};

// The order must match the values passed to ComandoEmLote::adiciona in GravaAutorizacao.
const char *const kColunasLinha[] = {"PAP_NUM",  "PAP_SEQ",   "PAP_PA",     "PAP_CBO",   "PAP_IDADE", "PAP_QT_P",
                                     "PAP_QT_A", "PAP_FLPA",  "PAP_FLEMA",  "PAP_FLCBO", "PAP_FLQT",  "PAP_FLER",
                                     "PAP_CNPJ", "PAP_NFISC", "PAP_CIDPRI", "PAP_CIDSEC"};

constexpr const char *kSavepoint = "ZOK_GRAVA_MOLQ";

bool vazia(const char *coluna) {
  // A linear search by text, since the columns are plain C strings.
  return std::any_of(std::begin(kColunasVazias), std::end(kColunasVazias),
                     [&](const char *c) { return qstrcmp(c, coluna) == 0; });
}

QByteArray SqlCarrega() {
  QByteArray cols;
  for (const char *c : kColunasGravadas) {
    // MOL_NUM is the key the read is made by, so it is not read back.
    if (vazia(c) || qstrcmp(c, "MOL_NUM") == 0) continue;
    if (!cols.isEmpty()) cols += ", ";
    cols += c;
  }
  // WITH LOCK locks the row it reads. A second workstation reading the same row then gets a lock
  // conflict, which becomes MolqBloqueada.
  return "SELECT " + cols + " FROM S_MOL WHERE MOL_NUM = :Paremetro0 FOR UPDATE WITH LOCK";
}

QByteArray SqlInclui() {
  QByteArray cols, vals;
  for (const char *c : kColunasGravadas) {
    if (!cols.isEmpty()) {
      cols += ", ";
      vals += ", ";
    }
    cols += c;
    // Parameters are named ":v" plus the column, as in ":vMOL_UID".
    vals += QByteArray(":v") + c;
  }
  return "INSERT INTO S_MOL (" + cols + ") VALUES (" + vals + ")";
}

QByteArray SqlAltera() {
  QByteArray sets;
  for (int i = 0; i < kQuantasGravadas - 1; ++i) {
    if (!sets.isEmpty()) sets += ", ";
    sets += QByteArray(kColunasGravadas[i]) + " = :v" + kColunasGravadas[i];
  }
  // MOL_NUM, skipped in the SET list, is bound here as the key.
  return "UPDATE S_MOL SET " + sets + " WHERE MOL_NUM = :vMOL_NUM";
}

QByteArray SqlInsereLinha() {
  QByteArray cols, vals;
  for (const char *c : kColunasLinha) {
    if (!cols.isEmpty()) {
      cols += ", ";
      vals += ", ";
    }
    cols += c;
    vals += QByteArray(":v") + c;
  }
  return "INSERT INTO S_PAP (" + cols + ") VALUES (" + vals + ")";
}

// Locks the header for the whole save as well, not only for the read.
constexpr const char *kSqlExiste = "SELECT MOL_UID FROM S_MOL WHERE MOL_NUM = :Paremetro0 FOR UPDATE WITH LOCK";
constexpr const char *kSqlApagaLinhas = "DELETE FROM S_PAP WHERE PAP_NUM = :Paremetro0";
constexpr const char *kSqlLaudo = "SELECT CDN_DSCR FROM S_CDN WHERE cdn_tb = :CINQUENTAEDOIS AND cdn_it = :CLAUDO";
constexpr const char *kSqlLinhas =
    "SELECT PAP_SEQ, PAP_PA, PAP_CBO, PAP_QT_P, PAP_FLPA, PAP_FLEMA, PAP_FLCBO, PAP_FLQT, PAP_FLER, PAP_CNPJ, "
    "PAP_NFISC, PAP_CIDPRI, PAP_CIDSEC, (SELECT FIRST 1 PA_DC FROM S_PA WHERE PA_ID = SUBSTRING(PAP_PA FROM 1 FOR 9) "
    "ORDER BY PA_CMP DESC) AS PA_DC FROM S_PAP WHERE PAP_NUM = :Paremetro0 ORDER BY PAP_SEQ";
// Kits keep a row per competence of each procedure: the latest one speaks for it (a
// plain join would repeat the line once per competence).
constexpr const char *kSqlProcedimento =
    "SELECT PA_DC, PA_DOC, PA_LAUDO, CDN_DSCR FROM S_PA LEFT JOIN S_CDN ON cdn_tb = '52' AND cdn_it = PA_LAUDO "
    "WHERE PA_ID = :Paremetro0 ORDER BY PA_CMP DESC";

using P = PosicaoVariavel;
// The oncology block of types "03" and "04", then the type's own fields.
std::vector<P> ComBlocoOncologia(std::initializer_list<P> proprios) {
  // The oncology block covers positions 2 to 62, so each type's own fields start at 63. Position 1
  // holds the type's mark.
  std::vector<P> v = {{"CID10TOP_Edit", 2, 4, 0, false},        {"LINFONODOS_Edit", 6, 1, 0, false},
                      {"ESTADIO_Edit", 7, 1, 0, false},         {"GRAUHISTO_Edit", 8, 2, 0, false},
                      {"DTDIAGHISTO_MaskEdit", 10, 8, 0, true}, {"CONTTRAT_Edit", 18, 1, 0, false},
                      {"CID1TRATA_Edit", 19, 4, 0, false},      {"DT1TRATA_MaskEdit", 23, 8, 0, true},
                      {"CID2TRATA_Edit", 31, 4, 0, false},      {"DT2TRATA_MaskEdit", 35, 8, 0, true},
                      {"CID3TRATA_Edit", 43, 4, 0, false},      {"DT3TRATA_MaskEdit", 47, 8, 0, true},
                      {"DTINITRAT_MaskEdit", 55, 8, 0, true}};
  v.insert(v.end(), proprios);
  return v;
}

const std::vector<P> kTipo01 = {{"PESO_Edit", 2, 3, 0, false},
                                {"ALTURA_Edit", 5, 3, 0, false},
                                {"TRANSPLANTADO_Edit", 8, 1, 0, false},
                                {"QTD_Edit", 9, 2, 0, false},
                                {"GESTANTE_Edit", 11, 1, 0, false}};
// Positions 26 to 32 belong to no field and are written as spaces.
const std::vector<P> kTipo02 = {
    {"DTPRIDIALISE_MaskEdi", 2, 8, 0, true}, {"ALTURA_Edit", 10, 3, 0, false},   {"PESO_Edit", 13, 3, 0, false},
    {"DIURESE_Edit", 16, 4, 0, false},       {"GLICOSE_Edit", 20, 4, 0, false},  {"ACESSO_Edit", 24, 1, 0, false},
    {"ULTRAABDOM_Edit", 25, 1, 0, false},    {"ALBUMINA_Edit", 33, 2, 0, false}, {"HCV_Edit", 35, 1, 0, false},
    {"HBSAG_Edit", 36, 1, 0, false},         {"HIV_Edit", 37, 1, 0, false},      {"HB_Edit", 38, 2, 0, false},
    {"CIDPRI_Edit", 40, 4, 0, false},        {"CIDSECUN_Edit", 44, 4, 0, false}};
// ESQUEMA_Edit spans two areas: its first 5 characters go at 63, and the rest from offset 5 goes
// at 82, 10 characters wide.
const std::vector<P> kTipo03 =
    ComBlocoOncologia({P{"ESQUEMA_Edit", 63, 5, 0, false}, P{"TOTMESESPLAN_Edit", 68, 3, 0, false},
                       P{"NUMMESESAUT_Edit", 71, 3, 0, false}, P{"CIDPRI_Edit", 74, 4, 0, false},
                       P{"CIDSECUN_Edit", 78, 4, 0, false}, P{"ESQUEMA_Edit", 82, 10, 5, false}});
const std::vector<P> kTipo04 = ComBlocoOncologia(
    {P{"FINALIDADE_Edit", 63, 1, 0, false}, P{"CIDAREA1_Edit", 64, 4, 0, false}, P{"CIDAREA2_Edit", 68, 4, 0, false},
     P{"CIDAREA3_Edit", 72, 4, 0, false}, P{"NUMCAMPOS1_Edit", 76, 3, 0, false}, P{"DTINI1_MaskEdit", 79, 8, 0, true},
     P{"DTINI2_MaskEdit", 87, 8, 0, true}, P{"DTINI3_MaskEdit", 95, 8, 0, true}, P{"DTFIM1_MaskEdit", 103, 8, 0, true},
     P{"DTFIM2_MaskEdit", 111, 8, 0, true}, P{"DTFIM3_MaskEdit", 119, 8, 0, true}, P{"CIDPRI_Edit", 127, 4, 0, false},
     P{"CIDSECUN_Edit", 131, 4, 0, false}, P{"NUMCAMPOS2_Edit", 135, 3, 0, false},
     P{"NUMCAMPOS3_Edit", 138, 3, 0, false}});
// The empty layout used for any other type.
const std::vector<P> kSemLeiaute;

// The first byte of MOL_VARIA. A 0 tells MontaVariavel that the type has no variable part.
char MarcaDoTipo(const QByteArray &tipo) {
  if (tipo == "01") return '3';
  if (tipo == "02") return 'N';
  if (tipo == "03") return 'Q';
  if (tipo == "04") return 'R';
  return 0;
}

bool CidDoTipo02(const char *campo) {
  return qstrcmp(campo, "CIDPRI_Edit") == 0 || qstrcmp(campo, "CIDSECUN_Edit") == 0;
}

// A field missing from the map reads as empty.
QByteArray valor(const Campos &c, const QByteArray &nome) {
  const auto it = c.find(nome);
  return it == c.end() ? QByteArray() : it->second;
}

}  // namespace

const std::vector<ColunaCampo> &ColunasDosCampos() {
  // The bool marks date fields, shown as dd/mm/yyyy and stored as yyyymmdd.
  static const std::vector<ColunaCampo> c = {
      {"MOL_UID", "CNESEXEC_Edit", false},       {"MOL_DTINIC", "DTINIVAL_MaskEdit", true},
      {"MOL_DTFIM", "DTFIMVAL_MaskEdit", true},  {"MOL_TPMOLQ", "TPMOLQ_Edit", false},
      {"MOL_NMPCN", "NOMEPAC_Edit", false},      {"MOL_MAEPCN", "NOMEMAE_Edit", false},
      {"MOL_NOMERE", "NOMERES_Edit", false},     {"MOL_UFPCN", "NAC_Edit", false},
      {"MOL_LOGPCN", "ENDERECO_Edit", false},    {"MOL_NUMPCN", "NUEMRO_Edit", false},
      {"MOL_CPLPCN", "COMPLEMENTO_Edit", false}, {"MOL_CEPPCN", "CEP_Edit", false},
      {"MOL_MUNPCN", "MUNICIPIO_Edit", false},   {"MOL_DTNASC", "DTNASC_MaskEdit", true},
      {"MOL_SEXPCN", "Sexo_Edit", false},        {"MOL_CPFRES", "CPFRESP_Edit", false},
      {"MOL_NMRES", "NOMERESP_Edit", false},     {"MOL_CNSRES", "CNSRESP_Edit", false},
      {"MOL_MOTCOB", "MOTCOB_Edit", false},      {"MOL_DTOBAL", "DTOBAL_MaskEdit", true},
      {"MOL_CPFDIR", "CPFAUTOR_Edit", false},    {"MOL_NMDIR", "NOMEAUTOR_Edit", false},
      {"MOL_CNSDIR", "CNSAUTOR_Edit", false},    {"MOL_CNSPCT", "CNSUSUARIO_Edit", false},
      {"MOL_CIDCA", "CIDCAS_Edit", false},       {"MOL_NPRONT", "NUMPRONT_Edit", false},
      {"MOL_CODSOL", "CNESSOLIC_Edit", false},   {"MOL_DTSOL", "DTSOLICT_MaskEdit", true},
      {"MOL_DTAUT", "DTAUTORIZ_MaskEdit", true}, {"MOL_CODEMI", "ORGEMISS_Edit", false},
      {"MOL_CATEND", "CARATEN_Edit", false},     {"MOL_MOLQAN", "NUMMOLQANT_Edit", false},
  };
  return c;
}

const std::vector<PosicaoVariavel> &LeiauteVariavel(const QByteArray &tipo) {
  if (tipo == "01") return kTipo01;
  if (tipo == "02") return kTipo02;
  if (tipo == "03") return kTipo03;
  if (tipo == "04") return kTipo04;
  return kSemLeiaute;
}

// The widest use of a field across all four layouts. Dates take 10 for their typed form. Example:
// ESQUEMA_Edit gives max(5, 5 + 10) = 15.
int LarguraComplemento(const QByteArray &campo) {
  int largura = 0;
  for (const auto *l : {&kTipo01, &kTipo02, &kTipo03, &kTipo04})
    for (const P &p : *l)
      if (campo == p.campo) largura = std::max(largura, p.data ? 10 : p.deslocamento + p.largura);
  if (campo == "CIDCAS_Edit") largura = 4;
  return largura;
}

QByteArray MontaVariavel(const QByteArray &tipo, const Campos &campos) {
  const char marca = MarcaDoTipo(tipo);
  if (!marca) return {};
  const std::vector<P> &leiaute = LeiauteVariavel(tipo);
  int fim = 1;
  // Positions are 1-based. Example: type "01" ends at GESTANTE, 11 + 1 - 1 = 11, so the text is 11
  // bytes long.
  for (const P &p : leiaute) fim = std::max(fim, p.inicio + p.largura - 1);
  QByteArray v(fim, ' ');
  v[0] = marca;
  for (const P &p : leiaute) {
    QByteArray t = valor(campos, p.campo);
    // Dates are converted before the cut, so their offsets refer to yyyymmdd.
    if (p.data) t = DataParaBanco(t);
    // The field is cut at its offset for this area, then padded with spaces to the area's width.
    t = CompletaDireita(t.mid(p.deslocamento), p.largura, " ");
    v.replace(p.inicio - 1, p.largura, t);
  }
  return v;
}

Campos LeVariavel(const QByteArray &tipo, const QByteArray &variavel, bool nefrologia) {
  // Padding to kTamanhoVariavel keeps every mid() within a shorter stored text.
  const QByteArray v = CompletaDireita(variavel, kTamanhoVariavel, " ");
  Campos brutos;
  std::vector<const P *> ordem;
  for (const P &p : LeiauteVariavel(tipo)) {
    // For type "02" outside nephrology, only the two CID fields are read.
    if (tipo == "02" && !nefrologia && !CidDoTipo02(p.campo)) continue;
    ordem.push_back(&p);
  }
  // The stable sort by offset joins a split field's areas in order. For ESQUEMA_Edit, 63–67 comes
  // before 82–91.
  std::stable_sort(ordem.begin(), ordem.end(),
                   [](const P *a, const P *b) { return a->deslocamento < b->deslocamento; });
  for (const P *p : ordem) brutos[p->campo] += v.mid(p->inicio - 1, p->largura);
  Campos c;
  for (const P *p : ordem) {
    // Trimming comes after the join, so blanks inside a split field survive.
    const QByteArray t = texto::TrimRight(brutos[p->campo]);
    c[p->campo] = p->data ? DataDoBanco(t) : t;
  }
  return c;
}

QByteArray DataParaBanco(const QByteArray &data) {
  const QByteArray d = CompletaDireita(data, 10, " ");
  // Example: "15/03/2014" gives "20140315". Text shorter than 10 is padded with spaces first.
  const QByteArray r = d.mid(6, 4) + d.mid(3, 2) + d.mid(0, 2);
  // When Vazio finds the result empty, as for a blank mask, an empty value is stored.
  return Vazio(r) ? QByteArray() : r;
}

QByteArray DataDoBanco(const QByteArray &data) {
  if (Vazio(data)) return {};
  const QByteArray d = CompletaDireita(data, 8, " ");
  // The reverse: "20140315" gives "15/03/2014".
  return d.mid(6, 2) + "/" + d.mid(4, 2) + "/" + d.mid(0, 4);
}

QByteArray TipoDoRotulo(const QByteArray &rotulo) { return rotulo.left(2); }

std::vector<QByteArray> PaineisDoTipo(const QByteArray &tipo) {
  if (tipo == "00") return {"CID_PRI_SEC_Panel", "CID_CAS_Panel"};
  if (tipo == "01") return {"CID_CAS_Panel", "Peso_altura_Panel", "Medicamentos_Panel"};
  if (tipo == "02") return {"CID_PRI_SEC_Panel", "CID_CAS_Panel", "Peso_altura_Panel", "Nefrologia_Panel"};
  if (tipo == "03") return {"CID_PRI_SEC_Panel", "CID_CAS_Panel", "Oncologia_Panel", "Quimioterapia_Panel"};
  if (tipo == "04") return {"CID_PRI_SEC_Panel", "CID_CAS_Panel", "Oncologia_Panel", "Radioterapia_Panel"};
  return {};
}

Validade ConfereInicioValidade(const QByteArray &data, const QByteArray &competenciaAtual) {
  const QDate d = QDate::fromString(QString::fromLatin1(data), QStringLiteral("dd/MM/yyyy"));
  // An unreadable date counts as before the start, just like one before 01/10/2007.
  if (!d.isValid() || d < QDate(2007, 10, 1)) return Validade::AntesDoInicio;
  // Year and month are compared as text with the yyyymm competence. Example: "15/03/2014" gives
  // "201403", which is after "201402".
  if (data.mid(6, 4) + data.mid(3, 2) > competenciaAtual) return Validade::AposCompetencia;
  return Validade::Aceita;
}

// Lines are numbered from 1, and the selected line is skipped. The result is the first other line
// with the same procedure, or 0.
int LinhaRepetida(const std::vector<Linha> &linhas, int selecionada, const QByteArray &texto) {
  for (int i = 1; i <= static_cast<int>(linhas.size()); ++i)
    if (i != selecionada && linhas[static_cast<size_t>(i - 1)].procedimento == texto) return i;
  return 0;
}

qint64 Inteiro(const QByteArray &t) {
  const QByteArray s = texto::Trim(t);
  if (!texto::SoAlgarismos(s)) return 0;
  bool ok = false;
  const qint64 v = s.toLongLong(&ok);
  return ok ? v : 0;
}

std::optional<Procedimento> LeProcedimento(TRUX_Data_Module &dm, const QByteArray &procedimento) {
  Query &q = dm.consultaPreparada(kSqlProcedimento);
  // Looked up by its first nine characters. Only the first row, the latest competence, is read.
  q.setParam("Paremetro0", procedimento.left(9));
  q.open();
  std::optional<Procedimento> p;
  if (!q.eof())
    p = Procedimento{q.text("PA_DC"), texto::Trim(q.text("PA_LAUDO")), texto::TrimRight(q.text("CDN_DSCR"))};
  q.close();
  return p;
}

QByteArray CodigoProcedimento(TRUX_Data_Module &dm, const EstadoTrabalho &estado, const QByteArray &procedimento10,
                              const QByteArray &sexo) {
  return ValidaProcedimento(dm, procedimento10, sexo, {}, 0, kOrigemAutorizacao, estado.CompetenciaAtual, {},
                            estado.VersaoKit, estado.CompetenciaAtual);
}

// Example: laudo "03" with its description gives "03 - <description>".
QByteArray RotuloDoLaudo(const Procedimento &p) { return p.laudo + " - " + p.descricaoLaudo; }

QString MensagemBloqueio1() {
  return QString::fromUtf8(
      "A Produção desse estabelecimento está sendo alterada por outro usuário!\r\r"
      "               Enquanto isso esta MOLQ ficará BLOQUEADA.");
}

QString MensagemBloqueio2() { return QString::fromUtf8("Por favor, clique em OK e selecione outra MOLQ"); }

std::optional<Autorizacao> CarregaAutorizacao(TRUX_Data_Module &dm, const QByteArray &numero) {
  std::map<QByteArray, QByteArray> linha;
  // Set once the query exists, so the error path closes only a query that was obtained.
  Query *consulta = nullptr;
  try {
    Query &q = dm.consultaPreparada(SqlCarrega());
    consulta = &q;
    q.setParam("Paremetro0", numero);
    q.open();
    if (!q.eof())
      for (const char *c : kColunasGravadas)
        if (!vazia(c) && qstrcmp(c, "MOL_NUM") != 0) linha[c] = q.text(c);
    q.close();
  } catch (const fb::Error &e) {
    if (consulta) consulta->close();
    if (e.isLockConflict()) throw MolqBloqueada();
    throw;
  }
  if (linha.empty()) return std::nullopt;

  Autorizacao a;
  for (const ColunaCampo &c : ColunasDosCampos()) {
    // operator[] gives an empty value for a column that was not read.
    const QByteArray v = texto::TrimRight(linha[c.coluna]);
    a.campos[c.campo] = c.data ? DataDoBanco(v) : v;
  }
  a.tipo = linha["MOL_TPATEN"].left(2);
  // The fallback label "<type> - " is used when table 52 has no description for the type.
  a.rotulo = linha["MOL_TPATEN"] + " - ";
  a.raca = texto::TrimRight(linha["MOL_RACA"]);
  // Nephrology is assumed when the start of validity falls in the stored competence. Example:
  // MOL_DTINIC "20140301" and MOL_CMP "201403" give true.
  const bool nefrologia = linha["MOL_DTINIC"].left(6) == linha["MOL_CMP"];
  // Fields from MOL_VARIA overwrite any same-named field set above.
  for (const auto &[campo, v] : LeVariavel(a.tipo, linha["MOL_VARIA"], nefrologia)) a.campos[campo] = v;

  Query &l = dm.consultaPreparada(kSqlLaudo);
  l.setParam("CINQUENTAEDOIS", "52");
  l.setParam("CLAUDO", a.tipo);
  l.open();
  if (!l.eof()) a.rotulo = a.tipo + " - " + texto::TrimRight(l.text("CDN_DSCR"));
  l.close();

  Query &p = dm.consultaPreparada(kSqlLinhas);
  p.setParam("Paremetro0", numero);
  for (p.open(); !p.eof(); p.next()) {
    Linha x;
    x.procedimento = texto::TrimRight(p.text("PAP_PA"));
    x.descricao = texto::TrimRight(p.text("PA_DC"));
    x.cbo = texto::TrimRight(p.text("PAP_CBO"));
    x.quantidade = p.text("PAP_QT_P");
    x.cidPrincipal = texto::TrimRight(p.text("PAP_CIDPRI"));
    x.cidSecundario = texto::TrimRight(p.text("PAP_CIDSEC"));
    x.cnpj = texto::TrimRight(p.text("PAP_CNPJ"));
    x.notaFiscal = texto::TrimRight(p.text("PAP_NFISC"));
    a.linhas.push_back(std::move(x));
  }
  p.close();
  return a;
}

namespace {

void GravaCabecalho(TRUX_Data_Module &dm, const QByteArray &numero, const Autorizacao &a,
                    const QByteArray &competenciaAtual, bool nova) {
  Query &e = dm.consultaPreparada(kSqlExiste);
  bool existe = false;
  try {
    e.setParam("Paremetro0", numero);
    e.open();
    existe = !e.eof();
    e.close();
  } catch (const fb::Error &err) {
    e.close();
    if (err.isLockConflict()) throw MolqBloqueada();
    throw;
  }
  // A number meant to be new that already exists was saved elsewhere in the meantime, so it is
  // refused as if it were locked.
  if (existe && nova) throw MolqBloqueada();

  std::map<QByteArray, QByteArray> v;
  for (const ColunaCampo &c : ColunasDosCampos()) {
    const QByteArray t = valor(a.campos, c.campo);
    v[c.coluna] = c.data ? DataParaBanco(t) : t;
  }
  for (const char *c : kColunasVazias) v[c] = "";
  v["MOL_TPATEN"] = a.tipo.left(2);
  v["MOL_VARIA"] = MontaVariavel(a.tipo, a.campos);
  v["MOL_CMP"] = competenciaAtual;
  // The first line's procedure is taken even if that line is empty, since it is cut to 9
  // characters without a check.
  v["MOL_PRIPAL"] = a.linhas.empty() ? QByteArray() : a.linhas.front().procedimento.left(9);
  v["MOL_RACA"] = a.raca.left(2);
  v["MOL_NUM"] = numero;

  Query &q = dm.consultaPreparada(existe ? SqlAltera() : SqlInclui());
  // Every column is bound for both statements. In the update, :vMOL_NUM serves the WHERE clause.
  for (const char *c : kColunasGravadas) q.setParam(QByteArray("v") + c, v[c]);
  q.execSql();
}

}  // namespace

void GravaAutorizacao(TRUX_Data_Module &dm, const QByteArray &numero, const Autorizacao &a,
                      const QByteArray &competenciaAtual, bool nova) {
  dm.savepoint(kSavepoint);
  try {
    GravaCabecalho(dm, numero, a, competenciaAtual, nova);
    // All stored lines are deleted and the current ones inserted again, so lines removed on screen
    // disappear too.
    dm.exec(kSqlApagaLinhas, {{"Paremetro0", numero}});
    std::vector<ComandoEmLote::Parametro> params;
    for (const char *c : kColunasLinha)
      params.push_back({QByteArray("v") + c, QByteArray("TYPE OF COLUMN S_PAP.") + c});
    ComandoEmLote insere(dm, SqlInsereLinha(), params);
    for (int i = 1; i <= static_cast<int>(a.linhas.size()); ++i) {
      const Linha &l = a.linhas[static_cast<size_t>(i - 1)];
      if (Vazio(l.procedimento)) continue;
      const QByteArray vazio("");
      // The values follow kColunasLinha. Age and approved quantity are written as 0, and the flags
      // are written empty.
      insere.adiciona({numero, ZerosEsquerda(i, 2), l.procedimento, l.cbo, 0, Inteiro(l.quantidade), 0, vazio, vazio,
                       vazio, vazio, vazio, l.cnpj, l.notaFiscal, l.cidPrincipal, l.cidSecundario});
    }
    // Pending batched rows are sent before the savepoint is released, so their errors still roll
    // back.
    insere.descarrega();
    dm.releaseSavepoint(kSavepoint);
  } catch (...) {
    dm.rollbackToSavepoint(kSavepoint);
    throw;
  }
  // The commit happens only after every step inside the savepoint succeeded.
  dm.commit();
}

}  // namespace molq
