#include "exchange/consiste.h"

#include <QDate>
#include <algorithm>
#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/db/chamada_longa.h"
#include "core/db/comando_em_lote.h"
#include "core/rules/cbo_201107.h"
#include "core/db/data_module.h"
#include "core/db/inicio_execucao.h"
#include "core/db/pedacos.h"
#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/rules/regras_paciente.h"
#include "core/rules/regras_procedimento.h"
#include "core/rules/regras_sql.h"
#include "core/base/texto.h"

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// Positions of the individualized walk at which the working set is trimmed.
constexpr std::array<int, 8> kMarcosMemoria = {50000, 100000, 130000, 150000, 160000, 170000, 180000, 190000};
bool marcoMemoria(int posicao) {
  return std::find(kMarcosMemoria.begin(), kMarcosMemoria.end(), posicao) != kMarcosMemoria.end();
}

// The trimmed text read as a whole number (an optional "-" and decimal digits); 0 when
// it is not one or does not fit.
int inteiroOuZero(const QByteArray &valor) {
  const QByteArray t = texto::Trim(valor);
  bool ok = false;
  const int n = t.toInt(&ok, 10);
  if (!ok) return 0;
  const int inicio = t.startsWith('-') ? 1 : 0;
  if (t.size() == inicio) return 0;
  for (int i = inicio; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return 0;
  return n;
}

// A number column (or a text of digits) as a whole number; 0 for NULL or anything else.
qint64 inteiroDoValor(const fb::Value &v) {
  switch (v.type()) {
    case fb::Value::Type::Integer:
    case fb::Value::Type::Double: {
      const double d = v.asDouble();
      if (!(d > -1e15 && d < 1e15)) return 0;
      return static_cast<qint64>(d);
    }
    case fb::Value::Type::Text: return inteiroOuZero(v.asText());
    case fb::Value::Type::Null: break;
  }
  return 0;
}

// An 8-character "AAAAMMDD" text of digits that forms a real day.
QDate data(const QByteArray &valor) {
  const QByteArray t = texto::Trim(valor);
  if (t.size() != 8 || !texto::SoAlgarismos(t)) return {};
  return QDate(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
}

template <size_t N>
bool umDe(const QByteArray &valor, const std::array<const char *, N> &lista) {
  return std::any_of(lista.begin(), lista.end(), [&](const char *item) { return valor == item; });
}

QByteArray chaveLista(const QByteArray &uid, const QByteArray &cmp, const QByteArray &pa) {
  return texto::Trim(uid) + '\x1f' + texto::Trim(cmp) + '\x1f' + texto::Trim(pa);
}

// The dataset: the lines of one origin with their reference rows, in a fixed order so
// that repeated runs give the same result and the rows of one line stay together.
const char *const kSqlConsiste[] = {
    "SELECT P.PRD_UID, P.PRD_CMP, P.PRD_CNSMED, P.PRD_CBO, P.PRD_FLH, P.PRD_SEQ, P.PRD_PA, P.PRD_CNSPAC,",
    "  P.PRD_NMPAC, P.PRD_DTNASC, P.PRD_SEXO, P.PRD_IBGE, P.PRD_DTATEN, P.PRD_CID, P.PRD_IDADE, P.PRD_QT_P,",
    "  P.PRD_CATEN, P.PRD_NAUT, P.PRD_ORG, P.PRD_MVM, P.PRD_FLPA, P.PRD_FLCBO, P.PRD_FLCA, P.PRD_FLIDA,",
    "  P.PRD_FLQT, P.PRD_FLER, P.PRD_FLMUN, P.PRD_FLCID, P.PRD_RACA, P.PRD_SERVICO, P.PRD_CLASSIFICACAO,",
    "  P.PRD_EQUIPE, P.PRD_ETNIA, P.PRD_NAC, P.PRD_ADVQT, P.PRD_CNPJ, P.PRD_EQP_AREA, P.PRD_EQP_SEQ,",
    "  P.PRD_LOGRAD_PCNTE, P.PRD_CEP_PCNTE, P.PRD_END_PCNTE, P.PRD_COMPL_PCNTE, P.PRD_NUM_PCNTE,",
    "  P.PRD_BAIRRO_PCNTE, P.PRD_INE, P.PRD_DDTEL_PCNTE, P.PRD_TEL_PCNTE, P.PRD_EMAIL_PCNTE, P.CHK_SUM,",
    "  PA.PA_CMP, PA.PA_ID, PA.PA_DV, PA.PA_TOTAL, PA.PA_DC, PA.PA_RUB, PA.PA_TPCC, PA.PA_AUX, PA.PA_CPX,",
    "  PA.PA_CTF, PA.PA_DOC, PA.PA_IDADEMX, PA.PA_IDADEMN, PA.PA_SEXO, PA.PA_QTDMAX, PA.PA_IDEZOK,",
    "  PA.PA_CNSPCN, PA.PA_CNRAC, PA.PA_EXIGCBO, PA.PA_6MESES,",
    "  T50.CDN_IT AS CBO, T54.CDN_IT AS RCA, T58.CDN_IT AS ETN, T31.CDN_IT AS NCI, T61.CDN_IT AS LOGRAD,",
    "  M.CODUF, M.CODMUNIC,",
    "  C.CD_COD AS CID, C.CD_DESCR, C.RESTRSEXO, C.SUBCAT, C.CMP_INI, C.CMP_FIM,",
    "  R.REG_CMP, R.REG_PA, R.REG_REGRA,",
    "  E.CO_CEP, E.CO_MUNICIPIO, P.RDB$DB_KEY AS PRD_CHAVE",
    "FROM S_PRD P",
    "  LEFT JOIN S_PA PA ON PA.PA_CMP = P.PRD_CMP AND PA.PA_ID = SUBSTRING(P.PRD_PA FROM 1 FOR 9)",
    "  LEFT JOIN S_CDN T50 ON T50.CDN_TB = '50' AND T50.CDN_IT = P.PRD_CBO",
    "  LEFT JOIN S_CDN T54 ON T54.CDN_TB = '54' AND T54.CDN_IT = P.PRD_RACA",
    "  LEFT JOIN S_CDN T58 ON T58.CDN_TB = '58' AND T58.CDN_IT = P.PRD_ETNIA",
    "  LEFT JOIN S_CDN T31 ON T31.CDN_TB = '31' AND T31.CDN_IT = P.PRD_NAC",
    "  LEFT JOIN S_CDN T61 ON T61.CDN_TB = '61' AND T61.CDN_IT = P.PRD_LOGRAD_PCNTE",
    // CODUF || CODMUNIC = PRD_IBGE, written so that the key of CADMUN serves it.
    "  LEFT JOIN CADMUN M ON M.CODUF = SUBSTRING(P.PRD_IBGE FROM 1 FOR 2)",
    "    AND M.CODMUNIC = SUBSTRING(P.PRD_IBGE FROM 3 FOR 4)",
    // A CID row without a first competence holds in every competence.
    "  LEFT JOIN S_CID C ON C.CD_COD = P.PRD_CID",
    "    AND ((C.CMP_INI <= P.PRD_CMP AND P.PRD_CMP <= C.CMP_FIM) OR TRIM(COALESCE(C.CMP_INI, '')) = '')",
    "  LEFT JOIN S_PAREGR R ON R.REG_CMP = P.PRD_CMP AND R.REG_PA = SUBSTRING(P.PRD_PA FROM 1 FOR 9)",
    "  LEFT JOIN S_CEP E ON E.CO_CEP = P.PRD_CEP_PCNTE",
    "WHERE P.PRD_ORG = :ORIGEM",
    "ORDER BY P.PRD_UID, P.PRD_CMP, P.PRD_FLH, P.PRD_CNSMED, P.PRD_CBO, P.PRD_SEQ, R.REG_REGRA",
};

const char *const kSqlExcluiAntigas = "DELETE FROM S_PRD WHERE PRD_CMP < :vCMP_POSSIVEL";
// The two normalisations (a zero attendance character made blank, a one-digit race
// padded) in one pass over the table; each column is left as it is where its own
// condition does not hold.
const char *const kSqlNormalizacoes[] = {
    "UPDATE S_PRD SET PRD_CATEN = CASE WHEN PRD_CATEN = '0' OR PRD_CATEN = '00' THEN '  ' ELSE PRD_CATEN END,"
    " PRD_RACA = CASE WHEN PRD_RACA IN ('1', '2', '3', '4', '5') THEN '0' || TRIM(PRD_RACA) ELSE PRD_RACA END"
    " WHERE PRD_CATEN = '0' OR PRD_CATEN = '00' OR PRD_RACA IN ('1', '2', '3', '4', '5')"};
const char *const kSqlConta = "SELECT COUNT(*) TOTAL FROM S_PRD";
const char *const kSqlDuplaGestao[] = {
    "SELECT DISTINCT P.PRD_UID, P.PRD_CMP, P.PRD_PA, P.PRD_ORG",
    "FROM S_PRD P",
    "  JOIN S_PA A ON A.PA_CMP = P.PRD_CMP AND A.PA_ID = SUBSTRING(P.PRD_PA FROM 1 FOR 9)",
    "WHERE A.PA_DOC IN ('B', 'C', 'D') AND P.PRD_ORG = :ORIGEM",
};

const char *const kSqlGravaZOK[] = {
    "UPDATE S_PRD SET PRD_FLPA = :PRD_FLPA, PRD_FLIDA = :PRD_FLIDA, PRD_FLQT = :PRD_FLQT,",
    "  PRD_FLCBO = :PRD_FLCBO, PRD_FLER = :PRD_FLER, PRD_FLMUN = '0', PRD_FLCID = '0', PRD_FLCA = '0'",
    "WHERE PRD_ORG = 'ZOK' AND PRD_UID = :PRD_UID AND PRD_CMP = :PRD_CMP AND PRD_FLH = :PRD_FLH",
    "  AND PRD_SEQ = :PRD_SEQ",
};

// The parameters of the two writes, typed as the columns they fill or compare with.
std::vector<ComandoEmLote::Parametro> parametrosDeColunas(std::initializer_list<const char *> colunas) {
  std::vector<ComandoEmLote::Parametro> p;
  for (const char *c : colunas) p.push_back({c, QByteArray("TYPE OF COLUMN S_PRD.") + c});
  return p;
}

const char *const kSqlGravaZKI[] = {
    "UPDATE S_PRD SET PRD_NAC = CASE WHEN :PREENCHE_NAC = 'S' THEN '010' ELSE PRD_NAC END,",
    "  PRD_FLPA = :PRD_FLPA, PRD_FLCA = :PRD_FLCA, PRD_FLQT = :PRD_FLQT, PRD_FLER = :PRD_FLER,",
    "  PRD_FLMUN = :PRD_FLMUN, PRD_FLCID = :PRD_FLCID, PRD_IDADE = :PRD_IDADE, PRD_FLCBO = :PRD_FLCBO,",
    "  PRD_FLIDA = :PRD_FLIDA, PRD_ADVQT = :PRD_ADVQT",
    "WHERE PRD_ORG = 'ZKI' AND PRD_UID = :PRD_UID AND PRD_CMP = :PRD_CMP AND PRD_FLH = :PRD_FLH",
    "  AND PRD_SEQ = :PRD_SEQ AND PRD_CNSMED = :PRD_CNSMED AND PRD_CBO = :PRD_CBO",
};

std::vector<ComandoEmLote::Parametro> parametrosZOK() {
  return parametrosDeColunas(
      {"PRD_FLPA", "PRD_FLIDA", "PRD_FLQT", "PRD_FLCBO", "PRD_FLER", "PRD_UID", "PRD_CMP", "PRD_FLH", "PRD_SEQ"});
}

std::vector<ComandoEmLote::Parametro> parametrosZKI() {
  std::vector<ComandoEmLote::Parametro> p = {{"PREENCHE_NAC", "CHAR(1)"}};
  for (ComandoEmLote::Parametro &c : parametrosDeColunas(
           {"PRD_FLPA", "PRD_FLCA", "PRD_FLQT", "PRD_FLER", "PRD_FLMUN", "PRD_FLCID", "PRD_IDADE", "PRD_FLCBO",
            "PRD_FLIDA", "PRD_ADVQT", "PRD_UID", "PRD_CMP", "PRD_FLH", "PRD_SEQ", "PRD_CNSMED", "PRD_CBO"}))
    p.push_back(std::move(c));
  return p;
}

void defineSql(Query &q, std::initializer_list<const char *> linhas) {
  q.close();
  q.clearSql();
  for (const char *l : linhas) q.addSql(l);
}

template <size_t N>
void defineSql(Query &q, const char *const (&linhas)[N]) {
  q.close();
  q.clearSql();
  for (const char *l : linhas) q.addSql(l);
}

// The text of a statement that runs once per line.
template <size_t N>
QByteArray junta(const char *const (&linhas)[N]) {
  QByteArray sql;
  for (const char *l : linhas) sql += (sql.isEmpty() ? QByteArray() : QByteArray("\n")) + l;
  return sql;
}

}  // namespace

// Column positions of CdsConsiste, found once per opening.
struct Consistencia::Colunas {
  int uid, cmp, cnsmed, cbo, flh, seq, pa, cnspac, dtnasc, sexo, ibge, dtaten, cid, idade, qt, caten, flpa, flcbo, flca,
      flqt, fler, flmun, flcid, flida, raca, servico, classificacao, etnia, nac, advqt, cnpj, lograd, cep, end, num,
      bairro;
  int paId, paDoc, paIdadeMx, paIdadeMn, paSexo, paQtdMax, paCnspcn, paTpcc;
  int tCbo, tRca, tEtn, tNci, tLograd, codUf, codMunic, cCid, cSubcat, cRestrSexo, cCmpIni, cCmpFim, regRegra, coCep;
  int chave;

  explicit Colunas(const RowSet &r) {
    auto c = [&r](const char *nome) {
      const int i = r.columnIndex(nome);
      if (i < 0) throw std::runtime_error(std::string("Coluna ausente na consistência: ") + nome);
      return i;
    };
    uid = c("PRD_UID"), cmp = c("PRD_CMP"), cnsmed = c("PRD_CNSMED"), cbo = c("PRD_CBO"), flh = c("PRD_FLH");
    seq = c("PRD_SEQ"), pa = c("PRD_PA"), cnspac = c("PRD_CNSPAC"), dtnasc = c("PRD_DTNASC"), sexo = c("PRD_SEXO");
    ibge = c("PRD_IBGE"), dtaten = c("PRD_DTATEN"), cid = c("PRD_CID"), idade = c("PRD_IDADE"), qt = c("PRD_QT_P");
    caten = c("PRD_CATEN"), flpa = c("PRD_FLPA"), flcbo = c("PRD_FLCBO"), flca = c("PRD_FLCA"), flqt = c("PRD_FLQT");
    fler = c("PRD_FLER"), flmun = c("PRD_FLMUN"), flcid = c("PRD_FLCID"), flida = c("PRD_FLIDA");
    raca = c("PRD_RACA");
    servico = c("PRD_SERVICO"), classificacao = c("PRD_CLASSIFICACAO"), etnia = c("PRD_ETNIA"), nac = c("PRD_NAC");
    advqt = c("PRD_ADVQT"), cnpj = c("PRD_CNPJ"), lograd = c("PRD_LOGRAD_PCNTE"), cep = c("PRD_CEP_PCNTE");
    end = c("PRD_END_PCNTE"), num = c("PRD_NUM_PCNTE"), bairro = c("PRD_BAIRRO_PCNTE");
    paId = c("PA_ID"), paDoc = c("PA_DOC"), paIdadeMx = c("PA_IDADEMX"), paIdadeMn = c("PA_IDADEMN");
    paSexo = c("PA_SEXO"), paQtdMax = c("PA_QTDMAX"), paCnspcn = c("PA_CNSPCN"), paTpcc = c("PA_TPCC");
    tCbo = c("CBO"), tRca = c("RCA"), tEtn = c("ETN"), tNci = c("NCI"), tLograd = c("LOGRAD");
    codUf = c("CODUF"), codMunic = c("CODMUNIC"), cCid = c("CID"), cSubcat = c("SUBCAT");
    cRestrSexo = c("RESTRSEXO"), cCmpIni = c("CMP_INI"), cCmpFim = c("CMP_FIM"), regRegra = c("REG_REGRA");
    coCep = c("CO_CEP"), chave = c("PRD_CHAVE");
  }
};

// Answers of the reference look-ups within one run: the tables do not change while it
// runs, and most lines share their procedure, competence and occupation.
struct Consistencia::Memoria {
  QHash<QByteArray, QByteArray> valores;

  template <class F>
  QByteArray obtem(char regra, std::initializer_list<QByteArray> partes, F &&calcula) {
    QByteArray chave(1, regra);
    for (const QByteArray &p : partes) {
      chave += '\x1f';
      chave += p;
    }
    auto it = valores.constFind(chave);
    if (it != valores.cend()) return *it;
    QByteArray v = calcula();
    valores.insert(chave, v);
    return v;
  }
  template <class F>
  bool verdade(char regra, std::initializer_list<QByteArray> partes, F &&calcula) {
    return obtem(regra, partes, [&] { return QByteArray(calcula() ? "1" : "0"); }) == "1";
  }
};

// The codes the consolidated walk gave its lines, kept until its end. A line's UPDATE
// sets every row of its key (UID, CMP, FLH, SEQ as the database compares them: trailing
// blanks do not count; a NULL part matches no row), so the key's last line decides what
// its rows hold: a key is written once, with those codes, unless every row of it holds
// them already.
struct Consistencia::GravacoesZOK {
  static constexpr int kCodigos = 5;  // FLPA, FLIDA, FLQT, FLCBO, FLER
  struct Linha {
    quint64 hash = 0;  // of the key
    std::array<char, kCodigos> codigos{};
    bool naChave = false;   // the key has no NULL part
    bool guardada = false;  // the row holds its codes already (FLMUN, FLCID and FLCA "0")
    bool curta = true;      // every code is one character (else it is in `longos`)
  };
  std::vector<Linha> linhas;  // by row of the dataset
  QHash<int, std::array<QByteArray, kCodigos>> longos;
};

Consistencia::Consistencia(TRUX_Data_Module &dm, QByteArray competenciaAtual, QByteArray versaoKit)
    : dm_(dm), competenciaAtual_(std::move(competenciaAtual)), versaoKit_(std::move(versaoKit)),
      memo_(std::make_unique<Memoria>()) {
  ZeraIndicadores();
}

Consistencia::~Consistencia() = default;

// ---------------------------------------------------------------------------- the run

Consistencia::Resultado Consistencia::ExecutaTela(AndamentoConsistencia &andamento) {
  const ParadaDaExecucao parada(*this, andamento);
  bool percurso = false;  // the preparation has ended: its errors have a message of their own
  try {
    const InicioDaExecucao inicio(dm_, parar_);
    excluiAntigas();
    normaliza();
    contaLinhas(andamento);
    percurso = true;
    executa(andamento, false);
  } catch (const Cancelado &) {
    return Resultado::Cancelada;
  } catch (const std::exception &e) {
    if (percurso)
      Mensagem(TipoMensagem::Personalizada, u("Erro na Consistência: ") + TextoDoErro(e));
    else
      MostraErroPadrao(e);
    return Resultado::Erro;
  }
  MostraInformacao(u("Consistência Concluida!"));
  return Resultado::Concluida;
}

void Consistencia::ExecutaExportacao(AndamentoConsistencia &andamento) {
  const ParadaDaExecucao parada(*this, andamento);
  posicao_ = 0;
  andamento.definePosicao(0);
  MostraInformacao(u("A Consistência é Obrigatória!"));
  const InicioDaExecucao inicio(dm_, parar_);
  excluiAntigas();
  contaLinhas(andamento);
  executa(andamento, true);
}

Consistencia::ParadaDaExecucao::ParadaDaExecucao(Consistencia &c, AndamentoConsistencia &andamento) : c_(c) {
  c_.parar_ = [&andamento] { return andamento.processaEventos(); };
}

Consistencia::ParadaDaExecucao::~ParadaDaExecucao() { c_.parar_ = {}; }

void Consistencia::longa(const QByteArray &descricao, const std::function<void()> &chamada) {
  ChamadaLonga(dm_.attachment(), parar_, descricao, chamada);
}

void Consistencia::commit() {
  longa("COMMIT", [this] { dm_.commit(); });
}

void Consistencia::excluiAntigas() {
  limite4_ = SomaMeses(competenciaAtual_, -4);
  limite5_ = SomaMeses(competenciaAtual_, -5);
  // In pieces: a stop in it then leaves the run's undo to the whole transaction's rollback.
  ExcluiEmPedacos(dm_, parar_, kSqlExcluiAntigas, "S_PRD", "PRD_CMP < :vCMP_POSSIVEL",
                  {{"vCMP_POSSIVEL", "TYPE OF COLUMN S_PRD.PRD_CMP", limite5_}});
}

void Consistencia::normaliza() {
  Query &q = dm_.QryAux;
  for (const char *sql : kSqlNormalizacoes) {
    defineSql(q, {sql});
    longa(sql, [&q] { q.execSql(); });
    commit();
  }
  q.clearSql();
}

void Consistencia::contaLinhas(AndamentoConsistencia &andamento) {
  maximo_ = 0;
  posicao_ = 0;
  andamento.defineMaximo(0);
  andamento.definePosicao(0);
  Query &q = dm_.QryAux;
  defineSql(q, {kSqlConta});
  longa(kSqlConta, [&q] { q.open(); });
  if (!q.eof()) maximo_ = static_cast<int>(q.field("TOTAL").asIntegerOr(0));
  q.close();
  q.clearSql();
  andamento.defineMaximo(maximo_);
}

void Consistencia::executa(AndamentoConsistencia &andamento, bool exportacao) {
  memo_ = std::make_unique<Memoria>();
  excesso_.reset();
  sozinhas_.clear();
  cartaoPorProcedimento_.clear();
  cartaoCarregado_ = false;
  longa("CarregaDuplaGestao", [this] { CarregaDuplaGestao(kOrigemConsolidado); });
  LiberaMemoria();
  // The classification correction comes before the individualized lines are read, so
  // that they are checked with the corrected value.
  longa("CorrigeClassificacaoServico", [this] { CorrigeClassificacaoServico(dm_); });
  // The reference tables do not change during the walks: each look-up of the rules runs once.
  regras::MemoriaDeLeituras leituras(dm_);
  AbreConsistencia(kOrigemIndividualizado);
  chavesDaListaIndividualizada();
  dm_.transaction();
  LiberaMemoria();
  if (exportacao) {
    longa("MarcaExcessoQtdPaciente", [this] { MarcaExcessoQtdPaciente(dm_); });
  } else {
    // The screen's walk rewrites the quantity advice of every individualized line it
    // writes, and it writes every line the marking marks: a line that its own UPDATE
    // reaches alone is left unmarked, and the walk weighs it as marked.
    longa("LeExcessoQtdPaciente",
          [this] { excesso_ = std::make_unique<ExcessoQtdPaciente>(LeExcessoQtdPaciente(dm_)); });
    const QSet<QByteArray> sozinhas = linhasSozinhas();
    longa("MarcaExcessoQtdPaciente", [&] { MarcaExcessoQtdPaciente(dm_, *excesso_, sozinhas); });
  }
  percorre(andamento, kOrigemIndividualizado, exportacao);
  excesso_.reset();
  sozinhas_.clear();
  commit();

  AbreConsistencia(kOrigemConsolidado);
  {
    // The procedure rows and rules the consolidated checks ask for, read per competence.
    const Colunas &c = *col_;
    std::vector<std::pair<QByteArray, QByteArray>> chaves;
    QSet<QByteArray> vistas;
    for (int r = 0; r < cds_.rowCount(); ++r) {
      const QByteArray pa = cds_.value(r, c.pa).asText(), cmp = cds_.value(r, c.cmp).asText();
      for (const QByteArray &k : {cmp, AplicaTetoKit(cmp, versaoKit_, TetoKit::UmMes)})
        if (!vistas.contains(pa + '\x1f' + k)) {
          vistas.insert(pa + '\x1f' + k);
          chaves.emplace_back(pa, k);
        }
    }
    longa("GuardaLeiturasDeProcedimentos", [&] { GuardaLeiturasDeProcedimentos(dm_, chaves); });
  }
  dm_.transaction();
  percorre(andamento, kOrigemConsolidado, exportacao);
  commit();
  cds_ = RowSet();
  col_.reset();
}

void Consistencia::percorre(AndamentoConsistencia &andamento, const QByteArray &origem, bool exportacao) {
  const bool individualizado = origem == kOrigemIndividualizado;
  // The lines' writes go many per round trip, in the walk's order, all before the commit
  // that follows the walk; a stop or an error forgets the ones still waiting.
  const std::unique_ptr<ComandoEmLote> lote = novoLote(individualizado);
  struct Guarda {
    Consistencia &c;
    ~Guarda() {
      c.lote_ = nullptr;
      c.gravacoesZok_.reset();
    }
  } guarda{*this};
  lote_ = lote.get();
  if (!individualizado) gravacoesZok_ = std::make_unique<GravacoesZOK>();
  linha_ = 0;
  while (linha_ < cds_.rowCount()) {
    ZeraIndicadores();
    if (individualizado && !exportacao && marcoMemoria(posicao_)) LiberaMemoria();
    posicao_ = std::min(posicao_ + 1, maximo_);
    andamento.definePosicao(posicao_);
    if (individualizado && exportacao && marcoMemoria(posicao_)) LiberaMemoria();
    if (andamento.processaEventos()) {
      lote->descarta();
      throw Cancelado();
    }
    if (individualizado) {
      const int n = linhasDoGrupo();
      Consiste_ZKI();
      linha_ += n;
    } else {
      Consiste_ZOK();
      ++linha_;
    }
  }
  if (!individualizado) gravaZOK(andamento, *lote);
  lote->descarrega();
}

// The cell's text without its trailing blanks, appended to `chave` (read in place).
void Consistencia::anexaSemBrancosFinais(QByteArray &chave, int linha, int coluna) const {
  QByteArrayView t;
  if (!cds_.textView(linha, coluna, &t)) {
    chave += texto::SemBrancosFinais(cds_.value(linha, coluna).asText());
    return;
  }
  qsizetype n = t.size();
  while (n > 0 && t[n - 1] == ' ') --n;
  chave.append(t.first(n));
}

QByteArray Consistencia::chaveZOK(int linha) const {
  const Colunas &c = *col_;
  QByteArray chave;
  for (int coluna : {c.uid, c.cmp, c.flh, c.seq}) {
    anexaSemBrancosFinais(chave, linha, coluna);
    chave += '\x1f';
  }
  return chave;
}

void Consistencia::gravaZOK(AndamentoConsistencia &andamento, ComandoEmLote &lote) {
  const Colunas &c = *col_;
  const GravacoesZOK &g = *gravacoesZok_;
  auto codigos = [&](int linha) {
    const GravacoesZOK::Linha &l = g.linhas[static_cast<size_t>(linha)];
    if (!l.curta) return g.longos.value(linha);
    std::array<QByteArray, GravacoesZOK::kCodigos> v;
    for (size_t i = 0; i < v.size(); ++i) v[i] = QByteArray(1, l.codigos[i]);
    return v;
  };
  // The rows of one key side by side: by the key's hash, then in the walk's order.
  std::vector<std::pair<quint64, int>> ordem;
  for (int r = 0; r < static_cast<int>(g.linhas.size()); ++r)
    if (g.linhas[static_cast<size_t>(r)].naChave) ordem.emplace_back(g.linhas[static_cast<size_t>(r)].hash, r);
  std::sort(ordem.begin(), ordem.end());
  std::vector<int> gravar;  // the rows whose codes are written
  for (size_t i = 0; i < ordem.size();) {
    size_t j = i + 1;
    while (j < ordem.size() && ordem[j].first == ordem[i].first) ++j;
    const QByteArray chave = chaveZOK(ordem[i].second);
    bool umaChave = true, guardada = true;
    const GravacoesZOK::Linha &ultima = g.linhas[static_cast<size_t>(ordem[j - 1].second)];
    for (size_t k = i; k < j; ++k) {
      const GravacoesZOK::Linha &l = g.linhas[static_cast<size_t>(ordem[k].second)];
      if (k > i && chaveZOK(ordem[k].second) != chave) umaChave = false;
      if (!l.guardada || !l.curta || !ultima.curta || l.codigos != ultima.codigos) guardada = false;
    }
    if (!umaChave) {
      // Two keys of one hash: every line written, as the walk found them.
      for (size_t k = i; k < j; ++k) gravar.push_back(ordem[k].second);
    } else if (!guardada) {
      gravar.push_back(ordem[j - 1].second);
    }
    i = j;
  }
  std::sort(gravar.begin(), gravar.end());
  const int fim = linha_;
  int n = 0;
  for (int r : gravar) {
    if (++n % 1000 == 0 && andamento.processaEventos()) {
      lote.descarta();
      throw Cancelado();
    }
    linha_ = r;
    const auto v = codigos(r);
    grava(false, {v[0], v[1], v[2], v[3], v[4], cds_.value(r, c.uid), cds_.value(r, c.cmp), cds_.value(r, c.flh),
                  cds_.value(r, c.seq)});
  }
  linha_ = fim;
}

std::unique_ptr<ComandoEmLote> Consistencia::novoLote(bool individualizado) {
  if (!individualizado) return std::make_unique<ComandoEmLote>(dm_, junta(kSqlGravaZOK), parametrosZOK());
  auto lote = std::make_unique<ComandoEmLote>(dm_, junta(kSqlGravaZKI), parametrosZKI());
  lote->falhaDaLinha = [this](int linha, const std::exception &e) { mostraFalhaZKI(linha, e); };
  return lote;
}

void Consistencia::grava(bool individualizado, std::vector<fb::Value> valores) {
  if (lote_) {
    lote_->adiciona(std::move(valores), linha_);
    return;
  }
  const std::unique_ptr<ComandoEmLote> lote = novoLote(individualizado);
  lote->adiciona(std::move(valores), linha_);
  lote->descarrega();
}

// ---------------------------------------------------------------------------- data

std::vector<TDuplaGestao> Consistencia::CarregaDuplaGestao(const QByteArray &origem) {
  Query &q = dm_.QryAux;
  defineSql(q, kSqlDuplaGestao);
  q.setParam("ORIGEM", origem);
  q.open();
  std::vector<TDuplaGestao> lista;
  for (; !q.eof(); q.next())
    lista.push_back({q.text("PRD_UID"), q.text("PRD_CMP"), q.text("PRD_PA"), q.text("PRD_ORG")});
  q.close();
  q.clearSql();
  if (origem == kOrigemIndividualizado) {
    listaZKI_ = lista;
    chavesZKI_.clear();
    for (const TDuplaGestao &d : listaZKI_) chavesZKI_.insert(chaveLista(d.uid, d.cmp, texto::Trim(d.pa).left(9)));
  } else {
    listaZOK_ = lista;
    chavesZOK_.clear();
    for (const TDuplaGestao &d : listaZOK_) chavesZOK_.insert(chaveLista(d.uid, d.cmp, d.pa));
  }
  return lista;
}

// The keys of the individualized list, from the individualized rows just read: each
// row joins its procedure row as the list's statement does.
void Consistencia::chavesDaListaIndividualizada() {
  const Colunas &c = *col_;
  chavesZKI_.clear();
  for (int r = 0; r < cds_.rowCount(); ++r) {
    const QByteArray doc = texto::SemBrancosFinais(cds_.value(r, c.paDoc).asText());
    if (doc != "B" && doc != "C" && doc != "D") continue;
    chavesZKI_.insert(chaveLista(cds_.value(r, c.uid).asText(), cds_.value(r, c.cmp).asText(),
                                 texto::Trim(cds_.value(r, c.pa).asText()).left(9)));
  }
}

QByteArray Consistencia::SqlConsistencia() { return junta(kSqlConsiste); }

std::vector<Consistencia::Comando> Consistencia::ComandosDaTela(const QByteArray &competenciaAtual) {
  std::vector<Comando> c;
  c.push_back({kSqlExcluiAntigas, {{"vCMP_POSSIVEL", SomaMeses(competenciaAtual, -5)}}, false});
  for (const char *sql : kSqlNormalizacoes) c.push_back({sql, {}, false});
  c.push_back({kSqlConta, {}, true});
  c.push_back({junta(kSqlDuplaGestao), {{"ORIGEM", kOrigemConsolidado}}, true});
  c.push_back({SqlCorrigeClassificacao(), ParametrosCorrigeClassificacao(), false});
  c.push_back({SqlGruposExcesso(), {}, true});
  c.push_back({SqlLinhasExcesso(), {}, true});
  for (const char *origem : {kOrigemIndividualizado, kOrigemConsolidado})
    c.push_back({junta(kSqlConsiste), {{"ORIGEM", origem}}, true});
  return c;
}

void Consistencia::AbreConsistencia(const QByteArray &origem) {
  // The previous origin's rows go first, so that two datasets are never held at once.
  cds_ = RowSet();
  col_.reset();
  Query &q = dm_.RUX_IBQuery_Consiste;
  defineSql(q, kSqlConsiste);
  q.setParam("ORIGEM", origem);
  // Read whole on the worker of a long call, the window's events going through meanwhile.
  longa("AbreConsistencia " + origem, [&] {
    q.open();
    cds_ = q.fetchAll();
  });
  col_ = std::make_unique<Colunas>(cds_);
  linha_ = 0;
}

void Consistencia::ZeraIndicadores() {
  ind_.flpa = ind_.flca = ind_.flqt = ind_.fler = ind_.flmun = ind_.flcid = ind_.flcbo = ind_.flida = "0";
  ind_.advqt = "00";
}

QByteArray Consistencia::cru(int coluna) const { return cds_.value(linha_, coluna).asText(); }
QByteArray Consistencia::texto(int coluna) const { return texto::Trim(cru(coluna)); }
bool Consistencia::presente(int coluna) const { return !cds_.value(linha_, coluna).isNull(); }

int Consistencia::linhasDoGrupo() const {
  const Colunas &c = *col_;
  const std::array<int, 6> chave = {c.uid, c.cmp, c.flh, c.seq, c.cnsmed, c.cbo};
  int n = 1;
  while (linha_ + n < cds_.rowCount()) {
    const int outra = linha_ + n;
    const bool mesma =
        std::all_of(chave.begin(), chave.end(), [&](int col) { return cds_.sameValue(linha_, outra, col); });
    if (!mesma) break;
    ++n;
  }
  return n;
}

// PA_CNSPCN of the procedure's row of the latest competence, read for all procedures at
// the first need (one pass over S_PA instead of one per procedure).
QByteArray Consistencia::exigeCartao(const QByteArray &pa9) {
  if (!cartaoCarregado_) {
    Query &q = dm_.QryAux;
    defineSql(q, {"SELECT PA_ID, PA_CNSPCN FROM S_PA ORDER BY PA_ID, PA_CMP DESC"});
    q.open();
    QByteArray id;
    for (; !q.eof(); q.next()) {
      q.fieldText(0, id);  // PA_ID
      id = texto::Trim(id);
      if (!cartaoPorProcedimento_.contains(id)) cartaoPorProcedimento_.insert(id, texto::Trim(q.field(1).asText()));
    }
    q.close();
    q.clearSql();
    cartaoCarregado_ = true;
  }
  return cartaoPorProcedimento_.value(pa9);
}

// ---------------------------------------------------------------------------- consolidated line

void Consistencia::Consiste_ZOK() {
  const Colunas &c = *col_;
  Memoria &m = *memo_;
  const QByteArray pa = cru(c.pa);
  const QByteArray pa9 = pa.left(9);
  const QByteArray cmp = cru(c.cmp);
  const QByteArray cbo = cru(c.cbo);

  const int idade = inteiroOuZero(cru(c.idade));
  const QByteArray cnspac = cru(c.cnspac);
  ind_.flpa = m.obtem('P', {pa, cmp, cnspac}, [&] {
    return ValidaProcedimento(dm_, pa, " ", " ", 0, kOrigemConsolidado, cmp, cnspac, versaoKit_, competenciaAtual_);
  });

  // Late lines: only procedures that may be recorded up to six months late keep their code.
  if (cmp < limite4_ && ind_.flpa != "2" && competenciaAtual_ >= "201107" && cmp >= limite5_ &&
      !m.verdade('6', {pa9, cmp}, [&] { return ExigeSeisMeses(dm_, pa, cmp); }))
    ind_.flpa = "2";

  const bool exigeCbo = m.verdade('E', {pa9, cmp}, [&] { return ExigeCBO(dm_, pa, cmp, versaoKit_); });
  if (!exigeCbo && Vazio(cbo))
    ind_.flcbo = "0";
  else
    ind_.flcbo = m.obtem('C', {cbo, pa9, cmp}, [&] { return ValidaCBO(dm_, cbo, pa9, cmp); });
  ind_.flcbo = CodigoCbo201107(cmp, cbo, ind_.flcbo);

  ind_.flida = m.obtem('I', {pa9, QByteArray::number(idade), cmp},
                       [&] { return ValidaIdade(dm_, pa9, idade, kOrigemConsolidado, cmp, versaoKit_); });

  ind_.flqt = inteiroDoValor(cds_.value(linha_, c.qt)) <= 0 ? "1" : "0";

  // Other checks: the procedure is already recorded for the establishment and month on
  // individualized lines. The list of those lines (built from the same rows just before
  // the walk) answers what ProcedimentoEmOutroInstrumento would read from S_PRD line by
  // line: an instrument B, C or D in the competence and a line of the other origin with
  // the same first 9 characters. A full read of S_PRD per procedure would not do for a
  // month of production.
  ind_.fler = "0";
  if (cmp >= "201401") {
    const bool regra0001 = m.obtem('R', {pa9, cmp}, [&] { return RegraProcedimento(dm_, pa, cmp); }) == "0001";
    const QByteArray doc = texto(c.paDoc);
    if (!regra0001 && (doc == "B" || doc == "C" || doc == "D") &&
        chavesZKI_.contains(chaveLista(cru(c.uid), cmp, texto::Trim(pa).left(9))))
      ind_.fler = "Q";
  }

  if (!gravacoesZok_) {
    grava(false, {ind_.flpa, ind_.flida, ind_.flqt, ind_.flcbo, ind_.fler, cds_.value(linha_, c.uid),
                  cds_.value(linha_, c.cmp), cds_.value(linha_, c.flh), cds_.value(linha_, c.seq)});
    return;
  }
  GravacoesZOK &g = *gravacoesZok_;
  if (g.linhas.size() < static_cast<size_t>(cds_.rowCount())) g.linhas.resize(static_cast<size_t>(cds_.rowCount()));
  GravacoesZOK::Linha &l = g.linhas[static_cast<size_t>(linha_)];
  l.naChave = presente(c.uid) && presente(c.cmp) && presente(c.flh) && presente(c.seq);
  if (!l.naChave) return;  // its UPDATE changes no row
  l.hash = qHash(chaveZOK(linha_), 0);
  const std::array<const QByteArray *, GravacoesZOK::kCodigos> codigos = {&ind_.flpa, &ind_.flida, &ind_.flqt,
                                                                          &ind_.flcbo, &ind_.fler};
  const std::array<int, GravacoesZOK::kCodigos> colunas = {c.flpa, c.flida, c.flqt, c.flcbo, c.fler};
  l.curta = true;
  l.guardada = cru(c.flmun) == "0" && cru(c.flcid) == "0" && cru(c.flca) == "0";
  for (size_t i = 0; i < codigos.size(); ++i) {
    if (codigos[i]->size() != 1) l.curta = false;
    l.codigos[i] = codigos[i]->isEmpty() ? '\0' : codigos[i]->at(0);
    if (l.guardada && cru(colunas[i]) != *codigos[i]) l.guardada = false;
  }
  if (!l.curta) g.longos.insert(linha_, {ind_.flpa, ind_.flida, ind_.flqt, ind_.flcbo, ind_.fler});
}

// ---------------------------------------------------------------------------- individualized line

void Consistencia::Consiste_ZKI() {
  const Colunas &c = *col_;
  Memoria &m = *memo_;
  const QByteArray cmp = texto(c.cmp);
  const QByteArray paLinha = texto(c.pa);
  const QByteArray pa9 = paLinha.left(9);
  const QByteArray cboLinha = texto(c.cbo);
  const QByteArray sexo = texto(c.sexo);

  // The conditioned rule of the line: "0001" when any of its rows holds it.
  QByteArray regra = texto(c.regRegra);
  const int linhas = linhasDoGrupo();
  for (int i = 1; i < linhas && regra != "0001"; ++i)
    if (texto::Trim(cds_.value(linha_ + i, c.regRegra).asText()) == "0001") regra = "0001";

  // 1-3. Window and the occupations of 201107.
  ind_.flcbo = "0";
  ind_.flpa = "0";
  if (cmp < limite4_ || cmp > competenciaAtual_) ind_.flpa = "2";
  ind_.flcbo = CodigoCbo201107(cmp, cboLinha, ind_.flcbo);

  // 4-5. Dates and the age they give.
  ind_.fler = QByteArray::number(ValidaDatas(cru(c.cmp), cru(c.dtnasc), cru(c.dtaten), cru(c.pa)));
  int idade = 0;
  {
    const QDate nascimento = data(cru(c.dtnasc));
    const QDate referencia = Vazio(cru(c.dtaten)) ? data(cmp + "01") : data(cru(c.dtaten));
    if (nascimento.isValid() && referencia.isValid())
      idade = static_cast<int>(std::clamp<qint64>(nascimento.daysTo(referencia) / 365, -99, 999));
  }
  const int idadeDasDatas = idade;

  // 6. The procedure row of the line's own competence, and the code's check digit.
  const QByteArray paId = texto(c.paId);
  if (paId.isEmpty() || pa9 != paId || VerificaDigitoProcedimento(paLinha) == "4") ind_.flpa = "4";

  // 7. The competence the kit can answer for.
  const QByteArray cmpTeto = AplicaTetoKit(cmp, versaoKit_, TetoKit::UmMes);

  // 8-13. Procedure checks, each only while nothing was found.
  const QByteArray doc = texto(c.paDoc);
  if (ind_.flpa == "0") {
    static constexpr std::array<const char *, 8> kInstrumentos{"1", "2", "7", "9", "B", "C", "D", "E"};
    if (!umDe(doc, kInstrumentos)) ind_.flpa = ConverteInstrumento(doc);
  }
  if (ind_.flpa == "0") ind_.flpa = ProcedimentoRestrito(pa9, cmpTeto, competenciaAtual_);
  if (ind_.flpa == "0") {
    const QByteArray paSexo = texto(c.paSexo);
    if (!(presente(c.paSexo) && sexo == paSexo)) ind_.flpa = "2";
    if (paSexo == "A") ind_.flpa = "0";
  }
  if (ind_.flpa == "0" && texto(c.paCnspcn) == "S" && texto(c.cnspac).isEmpty()) ind_.flpa = "Z";
  if (ind_.flpa == "0") {
    if (presente(c.tCbo) && cboLinha == texto(c.tCbo)) {
      ind_.flpa = m.obtem('C', {cboLinha, pa9, cmp}, [&] { return ValidaCBO(dm_, cboLinha, pa9, cmp); });
    } else {
      ind_.flcbo = "4";
      ind_.flpa = "5";
    }
  }
  if (ind_.flpa == "0") {
    const qint64 minima = inteiroDoValor(cds_.value(linha_, c.paIdadeMn));
    const qint64 maxima = inteiroDoValor(cds_.value(linha_, c.paIdadeMx));
    if (idade != 999 && minima != 999 && maxima != 999) ind_.flpa = idade < minima || idade > maxima ? "6" : "0";
  }

  // 14-17. Patient card, attendance date, race and ethnicity.
  const QByteArray cnspac = texto(c.cnspac);
  if (ind_.fler == "0") {
    if (!cnspac.isEmpty()) {
      ind_.fler = ValidaCNS(cnspac);
    } else if (texto(c.caten) != "02") {
      if (exigeCartao(pa9) == "S") ind_.fler = "8";
    }
  }
  if (ind_.fler == "0") {
    const QByteArray atendimento = texto(c.dtaten);
    if (!atendimento.isEmpty()) {
      if (atendimento.left(6) > competenciaAtual_ || atendimento < "20071001") ind_.fler = "9";
    } else if (!paLinha.startsWith("0302") && paLinha.left(6) != "080301") {
      ind_.fler = "9";
    }
  }
  const QByteArray raca = texto(c.raca);
  if (ind_.fler == "0") {
    if (!(presente(c.tRca) && raca == texto(c.tRca))) ind_.fler = "6";
    bool numero = false;
    if (raca.toInt(&numero) == 99 && numero) ind_.fler = "0";
  }
  const QByteArray nacionalidade = texto(c.nac);
  if (ind_.fler == "0" && raca == "05" && nacionalidade == "010" &&
      !(presente(c.tEtn) && texto(c.etnia) == texto(c.tEtn)))
    ind_.fler = "5";

  // 18. Conditioned rule, shared instrument, service and classification.
  const QByteArray servico = texto(c.servico);
  QByteArray classificacao = texto(c.classificacao);
  // Stored as "012" by the classification correction (the export reads its rows before it).
  if (servico == "103" && (cru(c.classificacao) == "12" || cru(c.classificacao) == " 12")) classificacao = "012";
  if (cmp >= "201208") {
    if (ind_.fler == "0") {
      if (regra == "0001") {
        if (servico != "114" || classificacao != "007") ind_.fler = "B";
      } else if ((doc == "B" || doc == "C" || doc == "D") && cmp >= "201401" &&
                 chavesZOK_.contains(chaveLista(cru(c.uid), cmp, paLinha))) {
        ind_.fler = "Q";
      }
    }
    if (ind_.fler == "0" && !servico.isEmpty())
      ind_.fler =
          m.obtem('S', {paLinha, cmp, servico}, [&] { return ValidaServico(dm_, paLinha, cmp, servico, versaoKit_); });
    if (ind_.fler == "0") {
      if (Vazio(classificacao) && !Vazio(servico))
        ind_.fler = "I";
      else if (!classificacao.isEmpty())
        ind_.fler = m.obtem('K', {servico, classificacao, pa9, cmp}, [&] {
          return ValidaServicoClassificacao(dm_, servico, classificacao, paLinha, cmp, versaoKit_);
        });
    }
  }

  // 19. Another error already: the line is written as it stands.
  bool preencheNacionalidade = false;
  bool terminou = ind_.fler != "0";

  if (!terminou) {
    // 20-22. Company tax id, address, nationality.
    if (cmp >= "201210" && texto(c.paTpcc) == "5" && !ValidaCNPJ(cru(c.cnpj))) ind_.fler = "J";
    if (cmp >= "201306") {
      if (ind_.fler == "0" && !(presente(c.coCep) && texto(c.cep) == texto(c.coCep))) ind_.fler = "M";
      if (ind_.fler == "0" && !(presente(c.tLograd) && texto(c.lograd) == texto(c.tLograd))) ind_.fler = "L";
      if (ind_.fler == "0" && Vazio(cru(c.end))) ind_.fler = "N";
      if (ind_.fler == "0" && Vazio(cru(c.num))) ind_.fler = "O";
      if (ind_.fler == "0" && Vazio(cru(c.bairro))) ind_.fler = "P";
    }
    if (ind_.fler == "0") {
      if (!nacionalidade.isEmpty()) {
        if (!(presente(c.tNci) && nacionalidade == texto(c.tNci))) ind_.fler = "G";
      } else {
        preencheNacionalidade = true;
      }
    }

    // 23. Municipality.
    if (!(presente(c.codUf) && texto(c.ibge) == texto::Trim(texto(c.codUf) + cru(c.codMunic)))) ind_.flmun = "1";

    // 24. CID: a code that is unknown, a category, out of its validity or not for the
    // patient's sex ends the checks.
    const QByteArray cid = texto(c.cid);
    if (!cid.isEmpty()) {
      const QByteArray cmpIni = texto(c.cCmpIni);
      const QByteArray restricao = texto(c.cRestrSexo);
      if (texto(c.cCid).isEmpty())
        ind_.flcid = "1";
      else if (texto(c.cSubcat) == "N")
        ind_.flcid = "5";
      else if (!cmpIni.isEmpty() && (cmpTeto < cmpIni || cmpTeto > texto(c.cCmpFim)))
        ind_.flcid = "7";
      else if ((restricao == "1" && sexo == "F") || (restricao == "3" && sexo == "M"))
        ind_.flcid = "3";
      terminou = ind_.flcid != "0";
    }
    if (!terminou) {
      ind_.flcid = m.obtem('D', {cid, pa9, cmpTeto}, [&] { return ValidaCidProcedimento(dm_, cid, pa9, cmpTeto); });

      // 25-27. Attendance character, professional card, quantity.
      static constexpr std::array<const char *, 6> kCaracteres{"01", "02", "03", "04", "05", "06"};
      if (umDe(texto(c.caten), kCaracteres))
        ind_.flca = "0";
      else
        ind_.flca = cmpTeto < "201204" ? "0" : "1";
      if (ind_.fler == "0" && !SoDigitos(texto(c.cnsmed))) ind_.fler = "2";
      const qint64 quantidade = inteiroDoValor(cds_.value(linha_, c.qt));
      const qint64 maxima = inteiroDoValor(cds_.value(linha_, c.paQtdMax));
      if (quantidade <= 0)
        ind_.flqt = "1";
      else
        ind_.flqt = quantidade > maxima && maxima != 0 ? "2" : "0";
      idade = std::clamp(inteiroOuZero(cru(c.idade)), -99, 999);
    }
  }
  if (terminou) idade = idadeDasDatas;

  // 28. Written only when a code changed. The screen's run read the lines before its
  // marking: a line it marks compares as holding the mark (those it left unmarked, see
  // linhasSozinhas, too).
  const bool marcada =
      excesso_ && excesso_->marca(cds_.value(linha_, c.cmp), cds_.value(linha_, c.pa), cds_.value(linha_, c.cnspac));
  const bool igual = ind_.flpa == texto(c.flpa) && ind_.flca == texto(c.flca) && ind_.flqt == texto(c.flqt) &&
                     ind_.fler == texto(c.fler) && ind_.flmun == texto(c.flmun) && ind_.flcid == texto(c.flcid) &&
                     ind_.flcbo == texto(c.flcbo) && ind_.advqt == (marcada ? QByteArray("04") : texto(c.advqt));
  if (igual && !preencheNacionalidade) return;
  const std::array<QByteArray, kCodigosZKI> codigos = codigosZKI(idade);
  // Such a line that holds every value already is left as it is: same end state.
  if (!preencheNacionalidade && sozinha(linha_)) {
    const std::array<int, kCodigosZKI> colunas = {c.flpa,  c.flca,  c.flqt,  c.fler,  c.flmun,
                                                  c.flcid, c.idade, c.flcbo, c.flida, c.advqt};
    bool guardada = true;
    for (size_t i = 0; i < colunas.size() && guardada; ++i)
      guardada = presente(colunas[i]) && cru(colunas[i]) == codigos[i];
    if (guardada) return;
  }
  gravaZKI(codigos, preencheNacionalidade);
}

std::array<QByteArray, Consistencia::kCodigosZKI> Consistencia::codigosZKI(int idade) const {
  return {ind_.flpa,
          ind_.flca,
          ind_.flqt,
          ind_.fler,
          ind_.flmun,
          ind_.flcid,
          idade < 1 ? QByteArray::number(idade) : ZerosEsquerda(idade, 3),
          ind_.flcbo,
          "0",
          ind_.advqt};
}

void Consistencia::gravaZKI(const std::array<QByteArray, kCodigosZKI> &codigos, bool preencheNacionalidade) {
  const Colunas &c = *col_;
  std::vector<fb::Value> valores;
  valores.reserve(kCodigosZKI + 7);
  valores.emplace_back(preencheNacionalidade ? "S" : "N");
  for (const QByteArray &v : codigos) valores.emplace_back(v);
  for (int coluna : {c.uid, c.cmp, c.flh, c.seq, c.cnsmed, c.cbo}) valores.push_back(cds_.value(linha_, coluna));
  grava(true, std::move(valores));
}

// The individualized lines that their own UPDATE reaches alone: no NULL in its key, one
// stored row (the rows of one line repeat it for several rules), and no other line of
// the same key as the database compares it (trailing blanks do not count). Their row keys.
QSet<QByteArray> Consistencia::linhasSozinhas() {
  const Colunas &c = *col_;
  sozinhas_.assign(static_cast<size_t>(cds_.rowCount()), false);
  const std::array<int, 6> chave = {c.uid, c.cmp, c.flh, c.seq, c.cnsmed, c.cbo};
  QHash<QByteArray, int> linhas;  // key -> first row of its only line, or -1
  const int guarda = linha_;
  for (linha_ = 0; linha_ < cds_.rowCount();) {
    const int n = linhasDoGrupo();
    bool uma = std::all_of(chave.begin(), chave.end(), [&](int col) { return presente(col); });
    for (int i = 1; i < n && uma; ++i) uma = cds_.sameValue(linha_ + i, linha_, c.chave);
    QByteArray k;
    for (int col : chave) {
      anexaSemBrancosFinais(k, linha_, col);
      k += '\x1f';
    }
    auto it = linhas.find(k);
    if (it != linhas.end())
      *it = -1;
    else
      linhas.insert(k, uma ? linha_ : -1);
    linha_ += n;
  }
  linha_ = guarda;
  QSet<QByteArray> chaves;
  for (int r : std::as_const(linhas)) {
    if (r < 0) continue;
    sozinhas_[static_cast<size_t>(r)] = true;
    chaves.insert(cds_.value(r, c.chave).asText());
  }
  return chaves;
}

bool Consistencia::sozinha(int linha) const {
  return static_cast<size_t>(linha) < sozinhas_.size() && sozinhas_[static_cast<size_t>(linha)];
}

void Consistencia::mostraFalhaZKI(int linha, const std::exception &e) {
  const Colunas &c = *col_;
  auto v = [&](int coluna) { return cds_.value(linha, coluna).asText(); };
  const QByteArray r = "\r";
  const QByteArray dados = "ZKI: UID:" + v(c.uid) + r + "CMP:" + v(c.cmp) + r + "FLH:" + v(c.flh) + r +
                           "SEQ:" + v(c.seq) + r + "CNSMED:" + v(c.cnsmed) + r + "CBO:" + v(c.cbo) + r +
                           "SERV:" + v(c.servico) + r + "CLASS:" + v(c.classificacao) + r;
  MostraErro(u("Atenção !! ocorreu o Seguinte erro ao salvar o registro: ") + u("\r") + texto::paraQString(dados) +
             TextoDoErro(e));
}
