/*
 * Runs the reference-table kit import and its batched inserts. ExecutaImportacao calls each
 * Importa_ step in a fixed order, committing after each group of steps. Each step describes itself
 * as a Passo and hands it to executaPasso. executaPasso opens the DBF, empties the table, drops
 * and later rebuilds its load index, and feeds every record to the step's callback. The callback
 * turns fields into a row and passes it through inclui to the InsercaoEmLote that lote_ points to
 * only while that loop runs. Cancel checks and message pumping come from testaParada and
 * atendeEventos.
 */
#include "core/kit/importa_kit.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "core/db/chamada_longa.h"
#include "core/db/comando_em_lote.h"
#include "core/db/data_module.h"
#include "core/db/inicio_execucao.h"
#include "core/db/pedacos.h"
#include "core/kit/dbf_arquivo.h"
#include "core/base/funcoes_padrao.h"
#include "core/base/hora_de_eventos.h"
#include "core/base/ini_file.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"

// ---------------------------------------------------------------------------- InsercaoEmLote

InsercaoEmLote::InsercaoEmLote(TRUX_Data_Module &dm, const QByteArray &tabela, const std::vector<QByteArray> &colunas,
                               const std::vector<Constante> &constantes)
    : colunas_(colunas.size()) {
  // The parameter names are C0, C1, … in column order. Each is typed from its column with TYPE OF
  // COLUMN, so values are bound with the column's own type. For S_PACBO with three columns and the
  // constant PACBO_AUX this builds "INSERT INTO S_PACBO (PACBO_PA, PACBO_CBO, PACBO_CMP,
  // PACBO_AUX) VALUES (:C0, :C1, :C2, ' ')".
  QByteArray nomes;
  QByteArray valores;
  std::vector<ComandoEmLote::Parametro> parametros;
  for (size_t c = 0; c < colunas.size(); ++c) {
    const QByteArray p = "C" + QByteArray::number(static_cast<qulonglong>(c));
    nomes += (c == 0 ? "" : ", ") + colunas[c];
    valores += (c == 0 ? ":" : ", :") + p;
    parametros.push_back({p, "TYPE OF COLUMN " + tabela + "." + colunas[c]});
  }
  // Constants go in as SQL literals and take no parameter. The isEmpty tests keep the separator
  // right when there are no parameter columns.
  for (const Constante &k : constantes) {
    nomes += (nomes.isEmpty() ? "" : ", ") + k.coluna;
    valores += (valores.isEmpty() ? "" : ", ") + k.literal;
  }
  // An INSERT takes one of the 256 contexts of a request.
  comando_ = std::make_unique<ComandoEmLote>(dm, "INSERT INTO " + tabela + " (" + nomes + ") VALUES (" + valores + ")",
                                             std::move(parametros), 200);
}

InsercaoEmLote::~InsercaoEmLote() = default;

void InsercaoEmLote::adiciona(std::vector<fb::Value> &&valores) {
  // Short rows are padded with empty texts up to the column count and longer ones are cut to it,
  // so the command always gets exactly one value per parameter.
  valores.resize(colunas_, fb::Value(QByteArray()));
  comando_->adiciona(std::move(valores));
}

void InsercaoEmLote::descarrega() { comando_->descarrega(); }
void InsercaoEmLote::liberar() { comando_->libera(); }
int InsercaoEmLote::linhasPorBloco() const { return comando_->linhasPorBloco(); }
void InsercaoEmLote::defineParada(TestaParada parar) { comando_->parar = std::move(parar); }

// ---------------------------------------------------------------------------- ImportaKit

namespace {

// The eight files checked before the run; S_PAREGR.DBF and S_CEP.DBF are optional and are imported
// only when ExecutaImportacao finds them.
const char *const kArquivosObrigatorios[] = {"S_PA.DBF",  "S_CDN.DBF",  "S_PACID.DBF", "S_PACBO.DBF",
                                             "S_CID.DBF", "CADMUN.DBF", "S_PAPA.DBF",  "S_PASRV.DBF"};

// The code tables the kit import keeps.
bool tabelaCdnImportada(const QByteArray &tb) {
  static const char *const kTabelas[] = {"02", "05", "06", "30", "31", "44", "45", "46", "48",
                                         "49", "50", "51", "52", "54", "55", "58", "61"};
  // The code is compared as raw bytes with no trimming, so a CDN_TB value padded beyond two bytes
  // matches no entry.
  return std::any_of(std::begin(kTabelas), std::end(kTabelas), [&](const char *t) { return tb == t; });
}

QString comSeparador(const QString &pasta) {
  return pasta.endsWith(QLatin1Char('/')) ? pasta : pasta + QLatin1Char('/');
}

// A whole number read from a field; 0 when it is blank or not one.
int inteiro(const QByteArray &campo) {
  bool ok = false;
  // For example, "  12 " gives 12, while a blank field or "1A" gives 0.
  const int v = texto::Trim(campo).toInt(&ok);
  return ok ? v : 0;
}

double valor(const QByteArray &campo) {
  // The scaled integer from TextoParaValor is divided by kMoedaEscala to give the amount as a
  // double.
  return static_cast<double>(TextoParaValor(campo)) / static_cast<double>(kMoedaEscala);
}

bool existeIndice(TRUX_Data_Module &dm, const QByteArray &indice) {
  // Looks the index name up in the RDB$INDICES system table on the shared transaction. One fetched
  // row means the index exists.
  fb::Statement st = fb::Statement::prepare(dm.attachment(), dm.transaction(),
                                            "SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = :INDICE");
  st.setParameter("INDICE", indice);
  fb::ResultSet rs = st.open(dm.transaction());
  const bool existe = rs.fetch();
  rs.close();
  return existe;
}

// Fills the column with the literal of one space for every inserted row.
InsercaoEmLote::Constante kAuxEmBranco(const char *coluna) { return {coluna, "' '"}; }

}  // namespace

const IndiceDaCarga kIndicesDaCarga[] = {
    {"S_PA", "S_PA01", "CREATE INDEX S_PA01 ON S_PA(PA_CMP,PA_ID)"},
    {"S_PACBO", "S_PACBO01", "CREATE INDEX S_PACBO01 ON S_PACBO(PACBO_CMP,PACBO_PA,PACBO_CBO)"},
    {"S_PACID", "S_PACID01", "CREATE INDEX S_PACID01 ON S_PACID(PACID_PA, PACID_CID)"},
    {"S_CID", "S_CID01", "CREATE INDEX S_CID01 ON S_CID(CD_COD)"},
    {"S_PASRV", "S_PASRV01", "CREATE INDEX S_PASRV01 ON S_PASRV(PASRV_CMP,PASRV_PA,PASRV_SRV,PASRV_CSF)"},
};

// Linear search by table name; nullptr for tables not listed, such as S_CDN or S_PAPA.
const IndiceDaCarga *IndiceDaCargaDe(const char *tabela) {
  for (const IndiceDaCarga &i : kIndicesDaCarga)
    if (!std::strcmp(i.tabela, tabela)) return &i;
  return nullptr;
}

// One table step: which file, which table and columns, and the callbacks that turn each record
// into a row.
struct ImportaKit::Passo {
  const char *arquivo;
  const char *titulo;  // UTF-8
  const char *tabela;
  std::vector<QByteArray> colunas;
  std::vector<InsercaoEmLote::Constante> constantes;
  std::vector<QByteArray> campos;            // the file's fields that the step reads; empty: those of `colunas`
  int intervaloMensagens = 0;                // pending messages processed every so many records (0: never)
  std::function<void(TDbfArquivo &)> antes;  // runs on the open file before the table is emptied
  std::function<void(const std::vector<QByteArray> &)> registro;  // values of `campos`
};

ImportaKit::ImportaKit(TRUX_Data_Module &dm, AcompanhaImportacao &acompanha) : dm_(dm), ac_(acompanha) {}

ImportaKit::~ImportaKit() = default;

QString ImportaKit::ArquivoKit(const QString &pasta, const QString &nome) { return ArquivoSemCaixa(pasta, nome); }

QByteArray ImportaKit::LeCompetenciaTrabalho(TRUX_Data_Module &dm) {
  // Uses the shared RUX_IBQuery and closes it before and after. Only the first row's CTR_MVM is
  // read.
  Query &q = dm.RUX_IBQuery;
  q.close();
  q.clearSql();
  q.addSql("SELECT * FROM S_CTR");
  q.open();
  const QByteArray c = q.eof() ? QByteArray(kNaoInformado) : q.text("CTR_MVM");
  q.close();
  return c;
}

bool ImportaKit::VerificaPreCondicoes(const QString &pasta) {
  // Checks stop at the first failure, so at most one error box is shown.
  if (competencia_ == kNaoInformado || !CompetenciaValida(competencia_)) {
    MostraErro(QString::fromUtf8("Informe a Competência Atual!"));
    return false;
  }
  for (const char *nome : kArquivosObrigatorios) {
    if (!QFileInfo(ArquivoKit(pasta, QString::fromLatin1(nome))).isFile()) {
      // comSeparador adds a single '/' only when the folder lacks one, so the message shows a
      // well-formed path.
      MostraErro(QStringLiteral("Arquivo ") + comSeparador(pasta) + QString::fromLatin1(nome) +
                 QString::fromUtf8(" não encontrado!"));
      return false;
    }
  }
  return true;
}

qint64 ImportaKit::Ler_total_de_linhas_geral(const QString &pasta) {
  qint64 total = 0;
  // Only these six files are counted for the overall gauge, so records of S_PAPA, S_PASRV and the
  // optional files are not part of its maximum.
  for (const char *nome : {"s_pa.dbf", "S_CDN.dbf", "S_PACID.dbf", "S_CID.dbf", "S_PACBO.dbf", "CADMUN.dbf"}) {
    TDbfArquivo f;
    AbreDbf(f, ArquivoKit(pasta, QString::fromLatin1(nome)));
    total += f.registros;
    FechaDbf(f);
  }
  return total;
}

void ImportaKit::ExecutaImportacao(const QString &pasta) {
  // Cleared so that a version read by an earlier run, which never reached its commit, is not
  // announced now.
  versaoPendente_.reset();
  // The callback lets window messages through and always returns false.
  const InicioDaExecucao inicio(dm_, [this] {
    ac_.intervaloDeEventos();
    return false;
  });
  {
    // What other screens left pending is theirs: it is committed before the run
    // starts, so that a stop or an error undoes only the run's own group.
    commit();
    ac_.iniciaTotal(Ler_total_de_linhas_geral(pasta));
    Importa_PA(pasta);
    ac_.processaMensagens();
    commit();
    Importa_PACBO(pasta);
    ac_.processaMensagens();
    Importa_CDN(pasta);
    ac_.processaMensagens();
    Importa_PACID(pasta);
    commit();
    // Only after the commit of the group holding S_CDN. std::exchange clears the pending value as
    // it is read, so each version is announced once.
    if (versaoPendente_) ac_.versaoKit(*std::exchange(versaoPendente_, std::nullopt));
    ac_.processaMensagens();
    Importa_CADMUN(pasta);
    ac_.processaMensagens();
    Importa_CID(pasta);
    ac_.processaMensagens();
    commit();
    Importa_PAPA(pasta);
    ac_.processaMensagens();
    Importa_PASRV(pasta);
    commit();
    // The optional files are checked here, not in VerificaPreCondicoes, so their absence skips
    // their step silently.
    if (QFileInfo(ArquivoKit(pasta, QStringLiteral("S_PAREGR.DBF"))).isFile()) {
      ac_.processaMensagens();
      Importa_PAREGR(pasta);
    }
    if (QFileInfo(ArquivoKit(pasta, QStringLiteral("S_CEP.DBF"))).isFile()) {
      ac_.processaMensagens();
      Importa_CEP(pasta);
    }
    ac_.concluiTotal();
    commit();
  }
}

void ImportaKit::executaPasso(const QString &pasta, const Passo &p) {
  ac_.iniciaTabela(QString::fromUtf8(p.titulo));
  TDbfArquivo f;
  AbreDbf(f, ArquivoKit(pasta, QString::fromLatin1(p.arquivo)));
  // Fields are resolved by name once, before the loop. A name the file lacks yields index 0, and
  // LeCampoDbf then gives an empty text for that value in every record.
  const std::vector<QByteArray> &campos = p.campos.empty() ? p.colunas : p.campos;
  std::vector<int> indices;
  indices.reserve(campos.size());
  for (const QByteArray &c : campos) indices.push_back(IndiceCampoDbf(f, c));
  // Runs after the file is open and before the table is emptied. A damaged file found here
  // therefore leaves the table's rows in place.
  if (p.antes) p.antes(f);
  ac_.iniciaArquivo(f.registros);

  // No statement of this connection may stay prepared on the table through its DDL.
  dm_.LiberaComandos();
  // In pieces: a stop in it then leaves the group's undo to the whole transaction's rollback.
  ExcluiEmPedacos(dm_, testaParada(), QByteArray("Delete from ") + p.tabela, p.tabela);
  const IndiceDaCarga *indice = IndiceDaCargaDe(p.tabela);
  if (indice && existeIndice(dm_, indice->indice)) executaLongo(QByteArray("DROP INDEX ") + indice->indice);

  InsercaoEmLote lote(dm_, p.tabela, p.colunas, p.constantes);
  lote.defineParada(testaParada());
  // Guarda resets lote_ to nullptr on every exit, exceptions included, so lote_ never points at
  // this destroyed local batch.
  struct Guarda {
    InsercaoEmLote *&ref;
    ~Guarda() { ref = nullptr; }
  } guarda{lote_};
  lote_ = &lote;
  // One vector reused for every record; each slot is overwritten in the order of `campos`.
  std::vector<QByteArray> valores(campos.size());
  for (qint32 n = 1; n <= f.registros; ++n) {
    if (ac_.cancelado()) throw Cancelado();
    LeRegistroDbf(f, n);
    ac_.registroLido();
    for (size_t i = 0; i < indices.size(); ++i) valores[i] = LeCampoDbf(f, indices[i]);
    p.registro(valores);
    // For example, with 500 the messages go through after records 500, 1000, 1500 and so on.
    if (p.intervaloMensagens > 0 && n % p.intervaloMensagens == 0) ac_.processaMensagens();
    atendeEventos();
  }
  // Sends the rows still waiting and frees the statements before the CREATE INDEX, which is DDL on
  // the same table.
  lote.liberar();
  if (indice) executaLongo(indice->cria);
  FechaDbf(f);
}

TestaParada ImportaKit::testaParada() {
  // Each call first lets messages through, so the cancel flag it then reads is current.
  return [this] {
    ac_.intervaloDeEventos();
    return ac_.cancelado();
  };
}

void ImportaKit::executaLongo(const QByteArray &sql) {
  ChamadaLonga(dm_.attachment(), testaParada(), sql, [&] { dm_.exec(sql); });
}

void ImportaKit::commit() {
  // Does nothing when no transaction is open, so back-to-back calls are harmless.
  if (dm_.inTransaction()) ChamadaLonga(dm_.attachment(), testaParada(), "COMMIT", [this] { dm_.commit(); });
}

void ImportaKit::atendeEventos() {
  // HoraDeVerEventos throttles this, so per-record calls cost little until the interval has
  // passed.
  if (!HoraDeVerEventos()) return;
  ac_.intervaloDeEventos();
  if (ac_.cancelado()) throw Cancelado();
}

void ImportaKit::inclui(std::vector<fb::Value> &&valores, const QByteArray &chave) {
  // The key is reported before the row is queued. lote_ is set only inside executaPasso's record
  // loop, so the steps' registro callbacks may run only from there.
  ac_.chave(chave);
  lote_->adiciona(std::move(valores));
}

// ---------------------------------------------------------------------------- the steps

void ImportaKit::Importa_PA(const QString &pasta) {
  Passo p{"s_pa.dbf",
          "Procedimentos",
          "S_PA",
          {"PA_CMP",    "PA_ID",     "PA_DV",      "PA_RUB",     "PA_TPCC",   "PA_DOC",     "PA_SEXO",
           "PA_IDEZOK", "PA_CNSPCN", "PA_CNRAC",   "PA_CPX",     "PA_CTF",    "PA_DC",      "PA_TOTAL",
           "PA_SA",     "PA_SP",     "PA_IDADEMX", "PA_IDADEMN", "PA_QTDMAX", "PA_EXIGCBO", "PA_6MESES"},
          {kAuxEmBranco("PA_AUX")},
          {"PA_CMP", "PA_ID", "PA_DV", "PA_RUB", "PA_TPCC", "PA_DOC", "PA_SEXO", "PA_IDEZOK", "PA_CNSPCN", "PA_CNRAC",
           "PA_CPX", "PA_CTF", "PA_DC", "PA_TOTAL", "PA_IDADEMX", "PA_IDADEMN", "PA_QTDMAX", "PA_EXIGCBO", "PA_6MESES"},
          0,
          {},
          {}};
  // Scans the whole file once before the main loop. The start of six spaces sorts below any
  // six-digit competence, and plain byte order of "AAAAMM" is chronological, so "202401" beats
  // "202312".
  p.antes = [this](TDbfArquivo &f) {
    // The newest competence of the file: only its rows lose their accents.
    competenciaMaisNova_ = QByteArray(6, ' ');
    const int i = IndiceCampoDbf(f, "PA_CMP");
    for (qint32 n = 1; n <= f.registros; ++n) {
      atendeEventos();
      LeRegistroDbf(f, n);
      const QByteArray c = LeCampoDbf(f, i);
      if (c > competenciaMaisNova_) competenciaMaisNova_ = c;
    }
  };
  // The 19 file fields become the 21 columns. PA_TOTAL fills both PA_TOTAL and PA_SA, and PA_SP is
  // 0.
  p.registro = [this](const std::vector<QByteArray> &v) {
    const QByteArray &cmp = v[0];
    const double total = valor(v[13]);
    std::vector<fb::Value> linha;
    linha.reserve(21);
    for (size_t i = 0; i < 12; ++i) linha.emplace_back(v[i]);
    linha.emplace_back(cmp == competenciaMaisNova_ ? RemoveAcentos(v[12]) : v[12]);
    linha.emplace_back(total);
    linha.emplace_back(total);
    linha.emplace_back(0.0);
    linha.emplace_back(inteiro(v[14]));
    linha.emplace_back(inteiro(v[15]));
    linha.emplace_back(inteiro(v[16]));
    // A competence as text compares chronologically. A 201007 row with PA_EXIGCBO "N" is stored as
    // "S", while a 201008 row keeps "N"; blank fields take the same defaults.
    linha.emplace_back(!texto::EmBranco(v[17]) && cmp >= "201008" ? v[17] : QByteArray("S"));
    linha.emplace_back(!texto::EmBranco(v[18]) && cmp >= "201107" ? v[18] : QByteArray("N"));
    Inclui_Procedimento(std::move(linha));
  };
  executaPasso(pasta, p);
}

void ImportaKit::Inclui_Procedimento(std::vector<fb::Value> &&valores) {
  // The key is PA_ID and PA_DV joined by a dash.
  const QByteArray chave = valores[1].asText() + "-" + valores[2].asText();
  inclui(std::move(valores), chave);
}

void ImportaKit::Importa_PACBO(const QString &pasta) {
  Passo p{"S_PACBO.dbf",
          "Procedimento x CBO",
          "S_PACBO",
          {"PACBO_PA", "PACBO_CBO", "PACBO_CMP"},
          {kAuxEmBranco("PACBO_AUX")},
          {},
          0,
          {},
          [this](const std::vector<QByteArray> &v) { Inclui_PACBO(v[0], v[1], v[2]); }};
  executaPasso(pasta, p);
}

void ImportaKit::Inclui_PACBO(const QByteArray &pa, const QByteArray &cbo, const QByteArray &cmp) {
  inclui({pa, cbo, cmp}, pa + "-" + cbo);
}

void ImportaKit::Importa_CDN(const QString &pasta) {
  Passo p{"S_CDN.dbf",
          "Descrição - CDN",
          "S_CDN",
          {"CDN_TB", "CDN_IT", "CDN_DSCR"},
          {kAuxEmBranco("CDN_AUX")},
          {},
          0,
          {},
          [this](const std::vector<QByteArray> &v) {
            // Rows of tables not in the kept list are read but not inserted; the item and
            // description of kept rows lose their accents.
            if (tabelaCdnImportada(v[0])) Inclui_CDN(v[0], RemoveAcentos(v[1]), RemoveAcentos(v[2]));
          }};
  executaPasso(pasta, p);
}

void ImportaKit::Inclui_CDN(const QByteArray &tb, const QByteArray &it, const QByteArray &dscr) {
  inclui({tb, it, dscr}, tb + "-" + it);
  // Announced once the group holding it has been committed.
  if (tb == "55") versaoPendente_ = dscr;
}

void ImportaKit::Importa_PACID(const QString &pasta) {
  Passo p{"S_PACID.dbf",
          "Procedimento x CID.",
          "S_PACID",
          {"PACID_PA", "PACID_CID", "PACID_CMP"},
          {kAuxEmBranco("PACID_AUX")},
          {},
          0,
          {},
          [this](const std::vector<QByteArray> &v) { Inclui_PACID(v[0].left(9), v[1].left(4), v[2]); }};
  executaPasso(pasta, p);
}

void ImportaKit::Inclui_PACID(const QByteArray &pa, const QByteArray &cid, const QByteArray &cmp) {
  inclui({pa, cid, cmp}, pa + "-" + cid);
}

void ImportaKit::Importa_CADMUN(const QString &pasta) {
  Passo p{"CADMUN.dbf",
          "Cadastro de Municipios",
          "CADMUN",
          {"CODUF", "CODMUNIC", "NOME", "CONDIC", "DTHABIL"},
          {kAuxEmBranco("AUX")},
          {},
          0,
          {},
          [this](const std::vector<QByteArray> &v) { Inclui_CADMUN(v[0], v[1], v[2], v[3], v[4]); }};
  executaPasso(pasta, p);
}

void ImportaKit::Inclui_CADMUN(const QByteArray &coduf, const QByteArray &codmunic, const QByteArray &nome,
                               const QByteArray &condic, const QByteArray &dthabil) {
  // UF and municipality codes are joined with no separator.
  inclui({coduf, codmunic, nome, condic, dthabil}, coduf + codmunic);
}

void ImportaKit::Importa_CID(const QString &pasta) {
  Passo p{"S_CID.dbf",
          "CADASTRO DE CIDs",
          "S_CID",
          {"CD_COD", "OPC", "CAT", "SUBCAT", "RESTRSEXO", "CAMPOS_RAD", "ESTADIO", "REPETE_RAD", "CMP_INI", "CMP_FIM",
           "CD_DESCR"},
          {kAuxEmBranco("AUX")},
          {},
          0,
          {},
          [this](const std::vector<QByteArray> &v) {
            // All fields but the last go in unchanged; only the last, CD_DESCR, loses its accents.
            std::vector<fb::Value> linha(v.begin(), v.end() - 1);
            linha.emplace_back(RemoveAcentos(v.back()));
            Inclui_CID(std::move(linha));
          }};
  executaPasso(pasta, p);
}

void ImportaKit::Inclui_CID(std::vector<fb::Value> &&valores) {
  const QByteArray chave = valores[0].asText();
  inclui(std::move(valores), chave);
}

void ImportaKit::Importa_PAPA(const QString &pasta) {
  Passo p{"S_PAPA.dbf",
          "CADASTRO DE PAPA",
          "S_PAPA",
          {"PAPA_CMP", "PAPA_TRAT", "PAPA_PRINC", "PAPA_SECUN", "PAPA_QTMAX"},
          {},
          {},
          0,
          {},
          [this](const std::vector<QByteArray> &v) { Inclui_PAPA(v[0], v[1], v[2], v[3], v[4]); }};
  executaPasso(pasta, p);
}

void ImportaKit::Inclui_PAPA(const QByteArray &cmp, const QByteArray &trat, const QByteArray &princ,
                             const QByteArray &secun, const QByteArray &qtmax) {
  lote_->adiciona({cmp, trat, princ, secun, qtmax});  // the row key shown stays as it was
}

void ImportaKit::Importa_PASRV(const QString &pasta) {
  // The working competence and the five months before it.
  const QByteArray ate = competencia_;
  // With ate 202406 and the window this gives, rows from 202401 to 202406 are kept, compared as
  // text, and all others are skipped.
  const QByteArray de = SomaMeses(ate, -5);
  Passo p{"S_PASRV.dbf",
          "Relação de Procedimentos X Serviços.",
          "S_PASRV",
          {"PASRV_CMP", "PASRV_PA", "PASRV_SRV", "PASRV_CSF"},
          {kAuxEmBranco("PASRV_AUX")},
          {},
          500,
          {},
          [this, de, ate](const std::vector<QByteArray> &v) {
            // CSF is trimmed, then passed to PreencheEsquerda with "0" and 3.
            if (v[0] >= de && v[0] <= ate) Inclui_PASRV(v[0], v[1], v[2], PreencheEsquerda(texto::Trim(v[3]), "0", 3));
          }};
  executaPasso(pasta, p);
}

void ImportaKit::Inclui_PASRV(const QByteArray &cmp, const QByteArray &pa, const QByteArray &srv,
                              const QByteArray &csf) {
  inclui({cmp, pa, srv, csf}, FormataCompetencia(cmp) + " " + pa + " " + srv + " " + csf);
}

void ImportaKit::Importa_PAREGR(const QString &pasta) {
  Passo p{"S_PAREGR.dbf",
          "Cadastro de Procediemento x Regra Condicionado",
          "S_PAREGR",
          {"REG_CMP", "REG_PA", "REG_REGRA"},
          {},
          {},
          1000,
          {},
          [this](const std::vector<QByteArray> &v) {
            // All three fields are trimmed, so padded DBF values are stored without their blanks.
            Inclui_PAREGR(texto::Trim(v[0]), texto::Trim(v[1]), texto::Trim(v[2]));
          }};
  executaPasso(pasta, p);
}

void ImportaKit::Inclui_PAREGR(const QByteArray &cmp, const QByteArray &pa, const QByteArray &regra) {
  inclui({cmp, pa, regra}, cmp + " " + pa + " " + regra);
}

void ImportaKit::Importa_CEP(const QString &pasta) {
  Passo p{"S_CEP.dbf",
          "Cadastro de CEP",
          "S_CEP",
          {"CO_CEP", "CO_MUNICIPIO"},
          {},
          {"CEP", "MUNICIPIO"},
          1000,
          {},
          [this](const std::vector<QByteArray> &v) { Inclui_CEP(texto::Trim(v[0]), texto::Trim(v[1])); }};
  executaPasso(pasta, p);
}

void ImportaKit::Inclui_CEP(const QByteArray &cep, const QByteArray &municipio) {
  inclui({cep, municipio}, cep + "-" + municipio);
}
