// The schema upgrade chain. Every step can run again over a database that already
// holds part of its changes: each separately committed addition is guarded by its own
// existence test in the system tables, and the marker of a step is written only after
// all of the step's changes.

#include "core/db/atualiza_banco.h"

#include <QSet>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/db/comando_em_lote.h"
#include "core/db/data_module.h"
#include "core/base/mensagem.h"
#include "core/db/paciente_id.h"
#include "core/base/texto.h"

namespace {

using Parametros = std::vector<std::pair<QByteArray, fb::Value>>;
using Linhas = std::initializer_list<QByteArray>;

// One column of a table created by a step: name and type as written in the DDL.
struct Coluna {
  const char *nome;
  // The type may end in " NOT NULL"; criaOuAlargaTabela cuts that suffix off before altering an
  // existing table.
  const char *tipo;
};

// Texts compare as the database compares them: NULL only with NULL, trailing blanks ignored.
bool mesmoValor(const fb::Value &a, const fb::Value &b) {
  // Either side NULL: equal only when both are. Otherwise the text forms are compared without
  // trailing 0x20, so "AB  " equals "AB" and the integer 1 equals the text "1".
  if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
  QByteArray x = a.asText(), y = b.asText();
  while (x.endsWith(' ')) x.chop(1);
  while (y.endsWith(' ')) y.chop(1);
  return x == y;
}

// Quotes a name for the system-table tests; the callers pass names in capitals, the form in which
// unquoted names are held there.
QByteArray literal(const QByteArray &nome) { return "'" + nome + "'"; }

// Runs the upgrade chain over one data module. q_ carries every statement, existence test and the
// walk of percorre, and q2_ only the per-row command of percorre; each helper closes and empties
// q_ before using it, so a percorre callback must not call one of them while the walk is open.
class Atualizacao {
 public:
  // Both queries are references into the data module, which must outlive this object.
  Atualizacao(TRUX_Data_Module &dm, MarcadorVersao &marcador)
      : dm_(dm), marcador_(marcador), q_(dm.RUX_IBQuery), q2_(dm.RUX_IBQuery2) {}

  bool cadeia();

 private:
  using Passo = void (Atualizacao::*)();
  struct Etapa {
    const char *inicio;    // marker the step starts from
    const char *marcador;  // marker it writes
    const char *mensagem;  // marker as the success message spells it
    Passo passo;
    bool guardada;  // errors are caught and reported as a failed step
  };

  // Trimmed so a blank-padded stored marker still equals "0100" and the other literal markers.
  QByteArray atual() const { return texto::Trim(marcador_.texto()); }
  bool roda(const Etapa &e);
  void gravaMarcador(const char *marcador);

  // Statements in RUX_IBQuery.
  void prepara(Linhas linhas, const Parametros &params = {});
  // Returns what execSql returns; correcaoFinal reads it as the number of rows changed.
  std::uint64_t executa(Linhas linhas, const Parametros &params = {});
  void executaCommit(Linhas linhas, const Parametros &params = {});
  // True when the query yields at least one row; takes no parameters, so tests that need them open
  // q_ themselves.
  bool achou(Linhas linhas);
  void desfaz();

  // Existence tests.
  bool existeColuna(const QByteArray &tabela, const QByteArray &coluna);
  bool existeTabela(const QByteArray &tabela);
  bool existeRestricao(const QByteArray &nome);
  bool existeIndice(const QByteArray &nome);
  bool existeGerador(const QByteArray &nome);
  QList<QByteArray> colunasDoIndice(const QByteArray &nome);

  // Guarded additions, each committed.
  void adicionaColuna(const QByteArray &tabela, const QByteArray &coluna, const QByteArray &tipo);
  void recriaColuna(const QByteArray &tabela, const QByteArray &coluna, const QByteArray &tipo);
  void criaTabela(const QByteArray &tabela, std::initializer_list<Coluna> colunas);
  void criaIndice(const QByteArray &indice, const QByteArray &tabela, const QByteArray &colunas);
  void recriaIndice(const QByteArray &indice, const QByteArray &tabela, const QList<QByteArray> &colunas);
  void criaChavePrimaria(const QByteArray &nome, const QByteArray &tabela, const QByteArray &colunas);
  void recriaTabela(const QByteArray &tabela, std::initializer_list<Coluna> colunas);
  // Creates the table, or brings an existing one to `colunas`: missing columns are
  // added and text columns narrower than their width are widened in place.
  void criaOuAlargaTabela(const QByteArray &tabela, std::initializer_list<Coluna> colunas);
  void adicionaOuAlargaColuna(const QByteArray &tabela, const QByteArray &coluna, const QByteArray &tipo);

  // Patient register moves of steps 0113 to 0115.
  // Walks the rows of `consulta` (RUX_IBQuery) and, for each row that `linha` accepts
  // after setting the parameters, runs `comando` (prepared once in RUX_IBQuery2); commits.
  void percorre(Linhas consulta, Linhas comando, const std::function<bool(const Query &, Query &)> &linha);
  void removeDuplicados();
  void numeraPacientes(bool soNulos, qint64 primeiro);
  void divideEquipes();

  void passoBeta2();
  void passoBeta3();
  void passoBeta4();
  void passo0100();
  void passo0101();
  void passo0102();
  void passo0103();
  void passo0104();
  void passo0105();
  void passo0106();
  void passo0107();
  void passo0108();
  void passo0109();
  void passo0110();
  void passo0111();
  void passo0112();
  void passo0113();
  void passo0114();
  void passo0115();
  void passo0116();
  void passo0117();
  void passo0118();
  void passo0119();
  void passo0120();
  void passo0121();
  void adicoesPosteriores();
  void correcaoFinal();

  TRUX_Data_Module &dm_;
  MarcadorVersao &marcador_;
  Query &q_;
  Query &q2_;
};

// --- statements -------------------------------------------------------------------

void Atualizacao::prepara(Linhas linhas, const Parametros &params) {
  // q_ may still be open from an earlier read, so it is closed before the text is replaced;
  // parameters are bound only after all lines are in.
  q_.close();
  q_.clearSql();
  for (const QByteArray &l : linhas) q_.addSql(l);
  for (const auto &[nome, v] : params) q_.setParam(nome, v);
}

std::uint64_t Atualizacao::executa(Linhas linhas, const Parametros &params) {
  prepara(linhas, params);
  const std::uint64_t n = q_.execSql();
  q_.clearSql();
  return n;
}

// Each change is committed alone, so the next existence test sees it and a later failure cannot
// take it back; this is what lets a step run again over its own partial work.
void Atualizacao::executaCommit(Linhas linhas, const Parametros &params) {
  executa(linhas, params);
  dm_.commit();
}

bool Atualizacao::achou(Linhas linhas) {
  prepara(linhas);
  q_.open();
  const bool r = !q_.eof();
  q_.close();
  q_.clearSql();
  return r;
}

// Both queries are closed before the rollback; without an open transaction nothing is rolled back.
void Atualizacao::desfaz() {
  q_.close();
  q2_.close();
  if (dm_.inTransaction()) dm_.rollback();
}

bool Atualizacao::existeColuna(const QByteArray &tabela, const QByteArray &coluna) {
  return achou({"select RDB$FIELD_Name", "from   rdb$Relation_Fields", "Where  RDB$Relation_Name = " + literal(tabela),
                "AND    RDB$FIELD_Name    = " + literal(coluna)});
}

// A table is found through its field rows in rdb$Relation_Fields, so it counts as existing as soon
// as one column is recorded.
bool Atualizacao::existeTabela(const QByteArray &tabela) {
  return achou(
      {"select RDB$Relation_Name", "from   rdb$Relation_Fields", "Where  RDB$Relation_Name = " + literal(tabela)});
}

bool Atualizacao::existeRestricao(const QByteArray &nome) {
  return achou({"select rdb$constraint_name", "from   rdb$relation_constraints",
                "where  rdb$constraint_name = " + literal(nome)});
}

bool Atualizacao::existeIndice(const QByteArray &nome) {
  return achou({"select RDB$INDEX_NAME", "from   RDB$INDICES", "where  RDB$INDEX_NAME = " + literal(nome)});
}

bool Atualizacao::existeGerador(const QByteArray &nome) {
  return achou({"select RDB$GENERATOR_NAME", "from   RDB$GENERATORS", "where  RDB$GENERATOR_NAME = " + literal(nome)});
}

// Field names in key order, trimmed of the system table's CHAR padding; an index that does not
// exist gives an empty list.
QList<QByteArray> Atualizacao::colunasDoIndice(const QByteArray &nome) {
  prepara({"select RDB$FIELD_NAME", "from   RDB$INDEX_SEGMENTS", "where  RDB$INDEX_NAME = " + literal(nome),
           "order by RDB$FIELD_POSITION"});
  q_.open();
  QList<QByteArray> out;
  for (; !q_.eof(); q_.next()) out << texto::Trim(q_.text("RDB$FIELD_NAME"));
  q_.close();
  q_.clearSql();
  return out;
}

// Tests only the name: a column already there keeps its type, whatever `tipo` says.
void Atualizacao::adicionaColuna(const QByteArray &tabela, const QByteArray &coluna, const QByteArray &tipo) {
  if (!existeColuna(tabela, coluna)) executaCommit({"ALTER TABLE " + tabela + " ADD " + coluna + " " + tipo});
}

// The column's data is lost: an existing column is dropped and added back empty. When the drop was
// committed but the add failed, a new run finds no column and only adds it.
void Atualizacao::recriaColuna(const QByteArray &tabela, const QByteArray &coluna, const QByteArray &tipo) {
  if (existeColuna(tabela, coluna)) executaCommit({"ALTER TABLE " + tabela + " DROP " + coluna});
  executaCommit({"ALTER TABLE " + tabela + " ADD " + coluna + " " + tipo});
}

// Does nothing when the table exists, even with other columns. Example: {{"A", "INTEGER"}, {"B",
// "CHAR(1)"}} builds "CREATE TABLE T (A INTEGER, B CHAR(1))".
void Atualizacao::criaTabela(const QByteArray &tabela, std::initializer_list<Coluna> colunas) {
  if (existeTabela(tabela)) return;
  QByteArray ddl = "CREATE TABLE " + tabela + " (";
  bool primeira = true;
  for (const Coluna &c : colunas) {
    if (!primeira) ddl += ", ";
    ddl += QByteArray(c.nome) + " " + c.tipo;
    primeira = false;
  }
  executaCommit({ddl + ")"});
}

// Every run drops the table with its rows and creates it empty.
void Atualizacao::recriaTabela(const QByteArray &tabela, std::initializer_list<Coluna> colunas) {
  if (existeTabela(tabela)) executaCommit({"DROP TABLE " + tabela});
  criaTabela(tabela, colunas);
}

// Widening a CHAR or VARCHAR column keeps its rows; a column at least as wide as
// asked for is left as it is (a text column is never narrowed).
void Atualizacao::adicionaOuAlargaColuna(const QByteArray &tabela, const QByteArray &coluna, const QByteArray &tipo) {
  // Example: "VARCHAR(2)" gives abre 7 and fecha 9, and the width read below is mid(8, 1), "2".
  const int abre = static_cast<int>(tipo.indexOf('(')), fecha = static_cast<int>(tipo.indexOf(')'));
  const bool texto = tipo.startsWith("VARCHAR(") || tipo.startsWith("CHAR(");
  // Non-text types, or a type without a parenthesised width, only get the plain guarded addition.
  if (!texto || abre < 0 || fecha < abre) return adicionaColuna(tabela, coluna, tipo);
  // Reads the column's field type and width in characters, the byte length standing in where the
  // character length is NULL.
  prepara({"select f.RDB$FIELD_TYPE AS TIPO, COALESCE(f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH) AS LARGURA",
           "from   rdb$Relation_Fields r join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE",
           "Where  r.RDB$Relation_Name = " + literal(tabela), "AND    r.RDB$FIELD_Name    = " + literal(coluna)});
  q_.open();
  const bool existe = !q_.eof();
  const qint64 tipoAtual = existe ? q_.field("TIPO").asInteger() : 0;
  const qint64 largura = existe ? q_.field("LARGURA").asInteger() : 0;
  q_.close();
  q_.clearSql();
  // A missing column is added with the requested type as given.
  if (!existe) return adicionaColuna(tabela, coluna, tipo);
  constexpr qint64 kChar = 14, kVarchar = 37;
  const qint64 pedida = tipo.mid(abre + 1, fecha - abre - 1).toLongLong();
  // Example: an existing VARCHAR(1) asked for VARCHAR(2) is widened; an existing VARCHAR(5), or an
  // INTEGER column, is left alone.
  if ((tipoAtual != kChar && tipoAtual != kVarchar) || largura >= pedida) return;
  // The type without NOT NULL: the column keeps its own constraint.
  const QByteArray novo =
      (tipoAtual == kChar ? QByteArray("CHAR") : QByteArray("VARCHAR")) + "(" + QByteArray::number(pedida) + ")";
  dm_.LiberaComandos();
  executaCommit({"ALTER TABLE " + tabela + " ALTER COLUMN " + coluna + " TYPE " + novo});
}

// On an existing table each type loses a trailing " NOT NULL" (chop(9) is that suffix's length)
// before adicionaOuAlargaColuna, so columns added there come without the constraint; a new table
// gets the types as written.
void Atualizacao::criaOuAlargaTabela(const QByteArray &tabela, std::initializer_list<Coluna> colunas) {
  if (!existeTabela(tabela)) return criaTabela(tabela, colunas);
  for (const Coluna &c : colunas) {
    QByteArray tipo(c.tipo);
    if (tipo.endsWith(" NOT NULL")) tipo.chop(9);
    adicionaOuAlargaColuna(tabela, c.nome, tipo);
  }
}

// Tests the index name only, not its columns; recriaIndice is the one that compares them.
void Atualizacao::criaIndice(const QByteArray &indice, const QByteArray &tabela, const QByteArray &colunas) {
  if (!existeIndice(indice)) executaCommit({"CREATE INDEX " + indice + " ON " + tabela + " (" + colunas + ")"});
}

// Compares the columns in key order. Example: S_PA01 on (PA_ID) against {"PA_CMP", "PA_ID"}
// differs, so it is dropped and built again; a missing index reads as an empty list and is
// created.
void Atualizacao::recriaIndice(const QByteArray &indice, const QByteArray &tabela, const QList<QByteArray> &colunas) {
  if (colunasDoIndice(indice) == colunas) return;
  if (existeIndice(indice)) executaCommit({"DROP INDEX " + indice});
  executaCommit({"CREATE INDEX " + indice + " ON " + tabela + " (" + colunas.join(", ") + ")"});
}

void Atualizacao::criaChavePrimaria(const QByteArray &nome, const QByteArray &tabela, const QByteArray &colunas) {
  if (!existeRestricao(nome))
    executaCommit({"ALTER TABLE " + tabela + " ADD CONSTRAINT " + nome + " PRIMARY KEY (" + colunas + ")"});
}

// q_ stays open on the query while q2_ runs the command for accepted rows; the command text is set
// once and the callback sets its parameters row by row. A single commit ends the walk, so an error
// before it leaves all the walk's changes uncommitted, to be rolled back by desfaz.
void Atualizacao::percorre(Linhas consulta, Linhas comando, const std::function<bool(const Query &, Query &)> &linha) {
  prepara(consulta);
  q_.open();
  q2_.close();
  q2_.clearSql();
  for (const QByteArray &l : comando) q2_.addSql(l);
  for (; !q_.eof(); q_.next())
    if (linha(q_, q2_)) q2_.execSql();
  q_.close();
  q_.clearSql();
  q2_.clearSql();
  dm_.commit();
}

// --- the chain ----------------------------------------------------------------------

void Atualizacao::gravaMarcador(const char *marcador) {
  // The UPDATE has no WHERE: every S_CTR row takes the marker. The in-memory marker follows only
  // after the commit.
  executaCommit({"UPDATE S_CTR SET CTR_TAB = :CTR_TAB"}, {{"CTR_TAB", marcador}});
  marcador_.define(marcador);
}

// A guarded step that throws is rolled back, its marker is not written and false goes back to
// cadeia, which stops the chain; an unguarded step's exception propagates out of roda and cadeia.
// The message shows only after the marker is committed.
bool Atualizacao::roda(const Etapa &e) {
  if (e.guardada) {
    try {
      (this->*e.passo)();
      gravaMarcador(e.marcador);
    } catch (const std::exception &) {
      // The step reports its failure; what it committed before the error stays.
      desfaz();
      return false;
    }
  } else {
    (this->*e.passo)();
    gravaMarcador(e.marcador);
  }
  MostraInformacao(QStringLiteral("OK. BANCO DE DADOS ATUALIZADO COM SUCESSO - ") + QLatin1String(e.mensagem));
  return true;
}

// Betas run while the marker starts with 'B' and sorts below the step's marker byte by byte: from
// "Beta2" only Beta3 and Beta4 run. Each numbered step runs only when the marker equals its start,
// and it writes the next entry's start, so one pass climbs from any marker in the list to the
// last; from "0115" steps 0116 to 0121 run. A marker matching neither list runs no step.
bool Atualizacao::cadeia() {
  static const Etapa betas[] = {
      {"Beta2", "Beta2", "BETA2", &Atualizacao::passoBeta2, false},
      {"Beta3", "Beta3", "BETA3", &Atualizacao::passoBeta3, false},
      {"Beta4", "Beta4", "BETA4", &Atualizacao::passoBeta4, false},
  };
  static const Etapa numeradas[] = {
      {"Beta4", "0100", "0100", &Atualizacao::passo0100, false},
      {"0100", "0101", "0101", &Atualizacao::passo0101, false},
      {"0101", "0102", "0102", &Atualizacao::passo0102, false},
      {"0102", "0103", "0103", &Atualizacao::passo0103, false},
      {"0103", "0104", "0104", &Atualizacao::passo0104, false},
      {"0104", "0105", "0105", &Atualizacao::passo0105, false},
      {"0105", "0106", "0106", &Atualizacao::passo0106, false},
      {"0106", "0107", "0107", &Atualizacao::passo0107, false},
      {"0107", "0108", "0108", &Atualizacao::passo0108, false},
      {"0108", "0109", "0109", &Atualizacao::passo0109, false},
      {"0109", "0110", "01.10", &Atualizacao::passo0110, false},
      {"0110", "0111", "0111", &Atualizacao::passo0111, false},
      {"0111", "0112", "0112", &Atualizacao::passo0112, false},
      {"0112", "0113", "0113", &Atualizacao::passo0113, true},
      {"0113", "0114", "0114", &Atualizacao::passo0114, true},
      {"0114", "0115", "0115", &Atualizacao::passo0115, true},
      {"0115", "0116", "0116", &Atualizacao::passo0116, false},
      {"0116", "0117", "0117", &Atualizacao::passo0117, false},
      {"0117", "0118", "0118", &Atualizacao::passo0118, false},
      {"0118", "0119", "0119", &Atualizacao::passo0119, false},
      {"0119", "0120", "0120", &Atualizacao::passo0120, false},
      {"0120", "0121", "0121", &Atualizacao::passo0121, false},
  };
  const QString falha = QString::fromUtf8("ATENÇÃO : Problemas para atualizar a versão do banco de dados");

  for (const Etapa &e : betas) {
    // Read again before every entry, since the previous step may have moved it.
    const QByteArray m = atual();
    if (m.startsWith('B') && m < QByteArray(e.marcador) && !roda(e)) {
      MostraErro(falha);
      return false;
    }
  }
  for (const Etapa &e : numeradas) {
    if (atual() != e.inicio) continue;
    if (!roda(e)) {
      MostraErro(falha + QStringLiteral(" [") + QLatin1String(e.marcador) + QStringLiteral("]"));
      return false;
    }
  }
  // adicoesPosteriores runs only when the marker equals kVersaoAtualBanco; correcaoFinal runs on
  // every call that reaches this point.
  if (atual() == kVersaoAtualBanco) adicoesPosteriores();
  correcaoFinal();
  return true;
}

// --- Beta steps ---------------------------------------------------------------------

// The patient register in its first layout. An older CADCNS is replaced; its rows are
// carried over (the first row of each card, for the new key) through a holding table,
// so an interrupted run loses nothing and can be repeated.
void Atualizacao::passoBeta2() {
  static const Coluna colunas[] = {
      {"CNS", "CHAR(15)"}, {"NOME", "VARCHAR(30)"}, {"DTNASC", "CHAR(8)"}, {"SEXO", "CHAR(1)"}, {"IBGE", "CHAR(6)"}};
  // The width of each column in the same order, used to cut carried-over values to the new table.
  static const int larguras[] = {15, 30, 8, 1, 6};
  const QByteArray guarda = "CADCNS_BETA2";

  // An older CADCNS: its rows go to the holding table only when it has both CNS and NOME, the new
  // table's NOT NULL columns; otherwise they go with the dropped table.
  if (existeTabela("CADCNS")) {
    QList<QByteArray> comuns;
    for (const Coluna &c : colunas)
      if (existeColuna("CADCNS", c.nome)) comuns << c.nome;
    if (comuns.contains("CNS") && comuns.contains("NOME")) {
      // The holding columns are wide VARCHARs so longer values of the older layout fit; criaTabela
      // leaves a holding table of an interrupted run as it is.
      criaTabela(guarda, {{"CNS", "VARCHAR(60)"},
                          {"NOME", "VARCHAR(200)"},
                          {"DTNASC", "VARCHAR(60)"},
                          {"SEXO", "VARCHAR(60)"},
                          {"IBGE", "VARCHAR(60)"}});
      const QByteArray lista = comuns.join(", ");
      // Example: with CNS, NOME and SEXO in common this is "INSERT INTO CADCNS_BETA2 (CNS, NOME,
      // SEXO) SELECT CNS, NOME, SEXO FROM CADCNS". A run repeated before the drop copies the rows
      // again; the walk below keeps one row per card.
      executaCommit({"INSERT INTO " + guarda + " (" + lista + ")", "SELECT " + lista + " FROM CADCNS"});
    }
    executaCommit({"DROP TABLE CADCNS"});
  }
  // Guarded so a run interrupted after the create does not create it twice.
  if (!existeTabela("CADCNS"))
    executaCommit(
        {"CREATE TABLE CADCNS (CNS CHAR(15) NOT NULL, NOME VARCHAR(30) NOT NULL, DTNASC CHAR(8), "
         "SEXO CHAR(1), IBGE CHAR(6))"});
  // CNS becomes the key, hence one row per card below.
  criaChavePrimaria("CADCNS01", "CADCNS", "CNS");

  if (existeTabela(guarda)) {
    QByteArray anterior;
    // Ordered by card and then row key, so the rows of a card come together and the earliest
    // stored is met first.
    percorre({"SELECT CNS, NOME, DTNASC, SEXO, IBGE FROM " + guarda,
              "WHERE CNS IS NOT NULL AND NOME IS NOT NULL ORDER BY CNS, RDB$DB_KEY"},
             {"INSERT INTO CADCNS (CNS, NOME, DTNASC, SEXO, IBGE)", "VALUES (:CNS, :NOME, :DTNASC, :SEXO, :IBGE)"},
             [&](const Query &q, Query &insere) {
               // The card is compared trimmed and cut to 15 characters; an empty card, or the same
               // card as the row before, is skipped, so the first row of each card wins.
               const QByteArray cns = texto::Trim(q.text("CNS")).left(larguras[0]);
               if (cns.isEmpty() || cns == anterior) return false;
               anterior = cns;
               for (int i = 0; i < 5; ++i) {
                 const fb::Value v = q.field(colunas[i].nome);
                 // NULL stays NULL; any other value is cut to its column's width, e.g. a
                 // 40-character NOME keeps its first 30.
                 insere.setParam(colunas[i].nome, v.isNull() ? v : fb::Value(v.asText().left(larguras[i])));
               }
               return true;
             });
    // Dropped only after percorre has committed the copy; an interruption before this point
    // repeats the move on the next run.
    executaCommit({"DROP TABLE " + guarda});
  }
}

void Atualizacao::passoBeta3() {
  // The column is dropped and added back, so every row ends with '99' whatever it held.
  recriaColuna("S_PRD", "PRD_RACA", "VARCHAR(2)");
  executaCommit({"UPDATE S_PRD SET PRD_RACA='99'"});
}

void Atualizacao::passoBeta4() {
  recriaColuna("CADCNS", "RACA", "VARCHAR(2)");
  executaCommit({"UPDATE CADCNS SET RACA='99'"});
  // The fill to 'S' runs only right after the column is added, so a repeated run does not
  // overwrite values set since.
  if (!existeColuna("S_PA", "PA_IDEZOK")) {
    executaCommit({"ALTER TABLE S_PA ADD PA_IDEZOK VARCHAR(1)"});
    executaCommit({"UPDATE S_PA SET PA_IDEZOK='S'"});
  } else {
    // A run interrupted between the addition and the update.
    executaCommit({"UPDATE S_PA SET PA_IDEZOK='S' WHERE PA_IDEZOK IS NULL"});
  }
}

// --- numbered steps -----------------------------------------------------------------

void Atualizacao::passo0100() {
  adicionaColuna("S_PA", "PA_CNSPCN", "CHAR(1)");
  adicionaColuna("S_PA", "PA_CNRAC", "CHAR(1)");
}

void Atualizacao::passo0101() {
  // Every run drops S_PRD_TEMP with its rows and rebuilds it in this layout.
  recriaTabela("S_PRD_TEMP",
               {{"PRD_UID", "CHAR(7)"},           {"PRD_CMP", "CHAR(6)"},        {"PRD_CNSMED", "VARCHAR(15)"},
                {"PRD_CBO", "CHAR(6)"},           {"PRD_FLH", "CHAR(3)"},        {"PRD_SEQ", "CHAR(2)"},
                {"PRD_PA", "CHAR(10)"},           {"PRD_CNSPAC", "VARCHAR(15)"}, {"PRD_NMPAC", "VARCHAR(30)"},
                {"PRD_DTNASC", "VARCHAR(8)"},     {"PRD_SEXO", "CHAR(1)"},       {"PRD_IBGE", "VARCHAR(6)"},
                {"PRD_DTATEN", "VARCHAR(8)"},     {"PRD_CID", "VARCHAR(4)"},     {"PRD_IDADE", "VARCHAR(3)"},
                {"PRD_QT_P", "DOUBLE PRECISION"}, {"PRD_CATEN", "VARCHAR(2)"},   {"PRD_NAUT", "VARCHAR(13)"},
                {"PRD_ORG", "VARCHAR(3)"},        {"PRD_MVM", "VARCHAR(6)"},     {"PRD_FLPA", "CHAR(1)"},
                {"PRD_FLCBO", "CHAR(1)"},         {"PRD_FLCA", "CHAR(1)"},       {"PRD_FLIDA", "CHAR(1)"},
                {"PRD_FLQT", "CHAR(1)"},          {"PRD_FLER", "CHAR(1)"},       {"PRD_FLMUN", "CHAR(1)"},
                {"PRD_FLCID", "CHAR(1)"},         {"PRD_RACA", "VARCHAR(2)"}});
  criaIndice("S_PRD_TEMP_01", "S_PRD_TEMP", "PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ");
  criaIndice("S_PRD_TEMP_02", "S_PRD_TEMP", "PRD_ORG, PRD_UID, PRD_CMP, PRD_CNSMED, PRD_CBO, PRD_FLH, PRD_SEQ");
  const Parametros chave = {{"MODULO", "IMP"}, {"ROTINA", "DUP"}, {"FUNCAO", " "}};
  // The APLICAC entry is looked up with its own parameters through prepara, since achou takes
  // none; it is inserted only when missing, so a repeated run adds no second row.
  prepara({"SELECT DESCRICAO FROM APLICAC", "WHERE MODULO = :MODULO AND ROTINA = :ROTINA AND FUNCAO = :FUNCAO"}, chave);
  q_.open();
  const bool existe = !q_.eof();
  q_.close();
  q_.clearSql();
  if (!existe) {
    Parametros p = chave;
    p.emplace_back("DESCRICAO", "Importacao Duplicada");
    executaCommit({"INSERT INTO APLICAC (MODULO, ROTINA, FUNCAO, DESCRICAO)",
                   "            VALUES ( :MODULO , :ROTINA , :FUNCAO , :DESCRICAO )"},
                  p);
  }
}

void Atualizacao::passo0102() {
  adicionaColuna("CADCNS", "MAEPCN", "VARCHAR(30)");
  adicionaColuna("CADCNS", "LOGPCN", "VARCHAR(30)");
  adicionaColuna("CADCNS", "NUMPCN", "VARCHAR(5)");
  adicionaColuna("CADCNS", "CPLPCN", "VARCHAR(10)");
  adicionaColuna("CADCNS", "NMRES", "VARCHAR(30)");
  adicionaColuna("S_PRD_TEMP", "LINHA_TXT", "INTEGER");
}

void Atualizacao::passo0103() {
  adicionaColuna("S_PRD_TEMP", "LINHA_DUP", "CHAR(1)");
  adicionaColuna("S_PRD_TEMP", "LINHA_DUP_IN", "CHAR(1)");
  adicionaColuna("S_PRD_TEMP", "LINHA_DUP_EX", "CHAR(1)");
}

void Atualizacao::passo0104() {
  if (!existeColuna("S_PA", "PA_EXIGCBO")) {
    executaCommit({"ALTER TABLE S_PA ADD PA_EXIGCBO CHAR(1)"});
    // The new column is filled with "S" in every row.
    executaCommit({"UPDATE S_PA SET PA_EXIGCBO =:param0"}, {{"param0", "S"}});
  } else {
    // A run interrupted between the addition and the update.
    executaCommit({"UPDATE S_PA SET PA_EXIGCBO =:param0", "WHERE PA_EXIGCBO IS NULL"}, {{"param0", "S"}});
  }
}

void Atualizacao::passo0105() {
  adicionaColuna("S_PRD", "PRD_ETNIA", "CHAR(4)");
  adicionaColuna("S_PRD_TEMP", "PRD_ETNIA", "CHAR(4)");
}

void Atualizacao::passo0106() {
  adicionaColuna("S_PRD", "PRD_NAC", "CHAR(3)");
  adicionaColuna("S_PRD_TEMP", "PRD_NAC", "CHAR(3)");
}

void Atualizacao::passo0107() {
  criaTabela("CADMED", {{"CADMED_CNS", "CHAR(15) NOT NULL"}, {"CADMED_NOME", "VARCHAR(30) NOT NULL"}});
  criaIndice("CADMED01", "CADMED", "CADMED_CNS");
  criaIndice("CADMED02", "CADMED", "CADMED_NOME");
  criaTabela("CADMED_CBO_CNES",
             {{"MED_CNS", "CHAR(15) NOT NULL"}, {"MED_CBO", "CHAR(6) NOT NULL"}, {"MED_CNES", "CHAR(7) NOT NULL"}});
  criaIndice("CADMED_CBO_CNES01", "CADMED_CBO_CNES", "MED_CNS, MED_CBO, MED_CNES");
  // The primary key on CNS is dropped and CNS gets a plain index in its place.
  if (existeRestricao("CADCNS01")) executaCommit({"ALTER TABLE CADCNS DROP CONSTRAINT CADCNS01"});
  criaIndice("CADCNS02", "CADCNS", "CNS");
  criaIndice("CADCNS03", "CADCNS", "NOME");
  adicionaColuna("CADCNS", "ETNIA", "VARCHAR(4)");
  adicionaColuna("CADCNS", "NACIONALIDADE", "VARCHAR(3)");
}

void Atualizacao::passo0108() { adicionaColuna("S_PA", "PA_6MESES", "CHAR(1)"); }

void Atualizacao::passo0109() {
  adicionaColuna("S_PA", "PA_CMP", "CHAR(6)");
  // S_PA01 must lead with PA_CMP, which exists once the line above has run; the same order holds
  // for the two pairs below.
  recriaIndice("S_PA01", "S_PA", {"PA_CMP", "PA_ID"});
  adicionaColuna("S_PACID", "PACID_CMP", "CHAR(6)");
  recriaIndice("S_PACID01", "S_PACID", {"PACID_CMP", "PACID_PA", "PACID_CID"});
  adicionaColuna("S_PACBO", "PACBO_CMP", "CHAR(6)");
  recriaIndice("S_PACBO01", "S_PACBO", {"PACBO_CMP", "PACBO_PA", "PACBO_CBO"});
}

void Atualizacao::passo0110() {
  recriaTabela("S_PAPA", {{"PAPA_CMP", "CHAR(6) NOT NULL"},
                          {"PAPA_TRAT", "VARCHAR(2) NOT NULL"},
                          {"PAPA_PRINC", "CHAR(9)"},
                          {"PAPA_SECUN", "CHAR(9)"},
                          {"PAPA_QTMAX", "CHAR(4)"}});
}

void Atualizacao::passo0111() { adicionaColuna("S_PRD", "PRD_ADVQT", "CHAR(2)"); }

void Atualizacao::passo0112() {
  criaTabela("S_EQESF", {{"ESF_CMP", "CHAR(6) NOT NULL"},
                         {"ESF_IBGE", "CHAR(6) NOT NULL"},
                         {"ESF_CNES", "CHAR(7) NOT NULL"},
                         {"ESF_SEQ", "CHAR(8) NOT NULL"},
                         {"ESF_AREA", "CHAR(4)"},
                         {"ESF_NOME", "VARCHAR(60)"},
                         {"ESF_TIPO", "CHAR(2)"},
                         {"ESF_DT_VIGENCIA_INICIAL", "CHAR(8)"},
                         {"ESF_DT_VIGENCIA_FINAL", "CHAR(8)"},
                         {"ESF_AUX", "CHAR(1)"}});
  criaIndice("S_EQESF01", "S_EQESF", "ESF_CMP, ESF_CNES, ESF_IBGE, ESF_AREA, ESF_SEQ");
  criaTabela("S_PASRV", {{"PASRV_CMP", "CHAR(6) NOT NULL"},
                         {"PASRV_PA", "CHAR(9) NOT NULL"},
                         {"PASRV_SRV", "CHAR(3) NOT NULL"},
                         {"PASRV_CSF", "CHAR(3) NOT NULL"},
                         {"PASRV_AUX", "CHAR(1)"}});
  criaIndice("S_PASRV01", "S_PASRV", "PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF");
  // The three columns come in one statement and one commit, so testing PRD_SERVICO alone tells
  // whether all three exist.
  for (const char *tabela : {"S_PRD", "S_PRD_TEMP"})
    if (!existeColuna(tabela, "PRD_SERVICO"))
      executaCommit({"ALTER TABLE " + QByteArray(tabela) +
                     " ADD PRD_SERVICO CHAR(3), ADD PRD_CLASSIFICACAO CHAR(3), ADD PRD_EQUIPE VARCHAR(12)"});
}

// Team codes of older individualized lines: sequence (characters 1-8) and area (9-12)
// of PRD_EQUIPE, for every line of the same sheet. Where a sheet holds several codes
// the highest one, met last, is the one that stays.
void Atualizacao::divideEquipes() {
  // Nothing to do when no ZKI line with a team code is still without PRD_EQP_SEQ.
  if (!achou({"SELECT FIRST 1 PRD_EQUIPE FROM S_PRD",
              "WHERE PRD_ORG = 'ZKI' AND PRD_EQUIPE IS NOT NULL AND PRD_EQUIPE <> '' AND PRD_EQP_SEQ IS NULL"}))
    return;
  percorre({"SELECT DISTINCT PRD_UID, PRD_CMP, PRD_FLH, PRD_CNSMED, PRD_CBO, PRD_EQUIPE", "FROM S_PRD",
            "WHERE PRD_ORG = 'ZKI' AND PRD_EQUIPE IS NOT NULL AND PRD_EQUIPE <> ''",
            "ORDER BY PRD_UID, PRD_CMP, PRD_CNSMED, PRD_CBO, PRD_FLH, PRD_EQUIPE"},
           {"UPDATE S_PRD SET PRD_EQP_AREA = :PRD_EQP_AREA, PRD_EQP_SEQ = :PRD_EQP_SEQ",
            "WHERE PRD_UID = :PRD_UID AND PRD_CMP = :PRD_CMP AND PRD_CNSMED = :PRD_CNSMED",
            "  AND PRD_CBO = :PRD_CBO AND PRD_FLH = :PRD_FLH"},
           [](const Query &q, Query &atualiza) {
             const QByteArray equipe = q.text("PRD_EQUIPE");
             // Example: a code "12345678ABCD" gives sequence "12345678" and area "ABCD".
             atualiza.setParam("PRD_EQP_AREA", equipe.mid(8, 4));
             atualiza.setParam("PRD_EQP_SEQ", equipe.left(8));
             // The five columns of the row's sheet select the lines the UPDATE changes.
             for (const char *c : {"PRD_UID", "PRD_CMP", "PRD_CNSMED", "PRD_CBO", "PRD_FLH"})
               atualiza.setParam(c, q.field(c));
             return true;
           });
}

// Keeps one row of each group of patient rows equal in the eight compared columns
// (NULL equal to NULL): the first one met in the group's order.
void Atualizacao::removeDuplicados() {
  // The compared columns are the leading columns of the ORDER BY, so equal rows come one after
  // another.
  static const char *const comparadas[] = {"CNS", "NOME", "SEXO", "IBGE", "NACIONALIDADE", "RACA", "ETNIA", "DTNASC"};
  // Empty at first, so the size test fails for the first row and it is kept.
  std::vector<fb::Value> anterior;
  percorre({"SELECT RDB$DB_KEY AS CHAVE, CNS, NOME, SEXO, IBGE, NACIONALIDADE, RACA, ETNIA, DTNASC", "FROM CADCNS",
            "ORDER BY CNS, NOME, SEXO, IBGE, NACIONALIDADE, RACA, ETNIA, DTNASC, RDB$DB_KEY"},
           {"DELETE FROM CADCNS WHERE RDB$DB_KEY = :CHAVE"}, [&](const Query &q, Query &apaga) {
             std::vector<fb::Value> linha;
             for (const char *c : comparadas) linha.push_back(q.field(c));
             bool igual = anterior.size() == linha.size();
             for (size_t i = 0; igual && i < linha.size(); ++i) igual = mesmoValor(anterior[i], linha[i]);
             if (!igual) {
               // A new group: this row is kept and becomes the one the next rows are compared
               // with.
               anterior = std::move(linha);
               return false;
             }
             // Example: three equal rows in a row keep the first and delete the other two by their
             // row key.
             apaga.setParam("CHAVE", q.field("CHAVE"));
             return true;
           });
}

// Gives ID_CADCNS = primeiro, primeiro + 1, ... to the rows (all, or those without an
// id) in the register's order; rows tied in that order still get one number each.
void Atualizacao::numeraPacientes(bool soNulos, qint64 primeiro) {
  qint64 id = primeiro;
  // With soNulos false the WHERE line is empty and every row is renumbered. Example: primeiro 1
  // over three rows gives 1, 2 and 3.
  percorre({"SELECT RDB$DB_KEY AS CHAVE FROM CADCNS", soNulos ? "WHERE ID_CADCNS IS NULL" : "",
            "ORDER BY CNS, NOME, SEXO, IBGE, NACIONALIDADE, RACA, ETNIA, RDB$DB_KEY"},
           {"UPDATE CADCNS SET ID_CADCNS = :ID_CADCNS WHERE RDB$DB_KEY = :CHAVE"}, [&](const Query &q, Query &numera) {
             numera.setParam("ID_CADCNS", id++);
             numera.setParam("CHAVE", q.field("CHAVE"));
             return true;
           });
}

void Atualizacao::passo0113() {
  // The trimming functions of the standard function library: optional, so a failed
  // attempt is undone and the step goes on.
  for (const auto &[funcao, entrada] : {std::pair{"LTRIM", "IB_UDF_ltrim"}, std::pair{"RTRIM", "IB_UDF_rtrim"}}) {
    try {
      executaCommit({"DROP EXTERNAL FUNCTION " + QByteArray(funcao) + " "});
      executaCommit({"DECLARE EXTERNAL FUNCTION " + QByteArray(funcao) + " ", "CSTRING(255)",
                     "RETURNS CHAR(255) FREE_IT ",
                     "ENTRY_POINT " + literal(entrada) + " MODULE_NAME " + literal("ib_udf")});
    } catch (const fb::Error &) {
      desfaz();
    }
  }
  // Three columns in one statement, guarded by the first; they must exist before divideEquipes
  // writes PRD_EQP_AREA and PRD_EQP_SEQ.
  if (!existeColuna("S_PRD", "PRD_CNPJ"))
    executaCommit(
        {"ALTER TABLE S_PRD ADD PRD_CNPJ VARCHAR(14), ADD PRD_EQP_AREA VARCHAR(4), ADD PRD_EQP_SEQ VARCHAR(8)"});
  divideEquipes();
  if (!existeColuna("S_PRD_TEMP", "PRD_CNPJ"))
    executaCommit(
        {"ALTER TABLE S_PRD_TEMP ADD PRD_CNPJ VARCHAR(14), ADD PRD_EQP_AREA VARCHAR(4), ADD PRD_EQP_SEQ VARCHAR(8)"});
  // Duplicates are removed before the id column is numbered, so deleted rows take no number;
  // numbering from 1 over all rows means a repeated run renumbers every patient.
  removeDuplicados();
  adicionaColuna("CADCNS", "ID_CADCNS", "INTEGER");
  numeraPacientes(false, 1);
}

// Removal of duplicates is optional here; then only rows still without an id are numbered, going
// on from the value ProximoIdPaciente returns.
void Atualizacao::passo0114() {
  try {
    removeDuplicados();
  } catch (const fb::Error &) {
    // The step goes on without it.
    desfaz();
  }
  adicionaColuna("CADCNS", "ID_CADCNS", "INTEGER");
  numeraPacientes(true, ProximoIdPaciente(dm_));
}

// Numbers again any rows left without an id.
void Atualizacao::passo0115() { numeraPacientes(true, ProximoIdPaciente(dm_)); }

void Atualizacao::passo0116() {
  criaTabela("S_PAREGR",
             {{"REG_CMP", "CHAR(6) NOT NULL"}, {"REG_PA", "CHAR(9) NOT NULL"}, {"REG_REGRA", "CHAR(4) NOT NULL"}});
  criaIndice("S_PAREGR01", "S_PAREGR", "REG_CMP, REG_PA, REG_REGRA");
}

void Atualizacao::passo0117() {
  // The nine columns come in one statement, so the first of them stands for all; the same holds
  // for CADCNS below.
  for (const char *tabela : {"S_PRD", "S_PRD_TEMP"})
    if (!existeColuna(tabela, "PRD_LOGRAD_PCNTE"))
      executaCommit({"ALTER TABLE " + QByteArray(tabela) +
                     " ADD PRD_LOGRAD_PCNTE CHAR(3), ADD PRD_CEP_PCNTE CHAR(8), ADD PRD_END_PCNTE CHAR(30),"
                     " ADD PRD_COMPL_PCNTE CHAR(10), ADD PRD_NUM_PCNTE CHAR(5), ADD PRD_BAIRRO_PCNTE CHAR(30),"
                     " ADD PRD_DDTEL_PCNTE CHAR(2), ADD PRD_TEL_PCNTE CHAR(9), ADD PRD_EMAIL_PCNTE CHAR(40)"});
  if (!existeColuna("CADCNS", "CO_LOGRAD"))
    executaCommit(
        {"ALTER TABLE CADCNS ADD CO_LOGRAD CHAR(3), ADD BAIRRO_PCNTE CHAR(30), ADD DDTEL_PCNTE CHAR(2),"
         " ADD TEL_PCNTE CHAR(9), ADD EMAIL_PCNTE CHAR(40)"});
  criaTabela("S_CEP", {{"CO_CEP", "CHAR(8) NOT NULL"}, {"CO_MUNICIPIO", "CHAR(6)"}});
  criaChavePrimaria("S_CEP01", "S_CEP", "CO_CEP");
  criaIndice("S_CEP02", "S_CEP", "CO_MUNICIPIO, CO_CEP");
}

void Atualizacao::passo0118() {
  // Repeats columns of passo0102 and adds CEPPCN; columns already there are skipped.
  adicionaColuna("CADCNS", "LOGPCN", "VARCHAR(30)");
  adicionaColuna("CADCNS", "MAEPCN", "VARCHAR(30)");
  adicionaColuna("CADCNS", "NUMPCN", "VARCHAR(5)");
  adicionaColuna("CADCNS", "CPLPCN", "VARCHAR(10)");
  adicionaColuna("CADCNS", "CEPPCN", "VARCHAR(8)");
  adicionaColuna("CADCNS", "NMRES", "VARCHAR(30)");
}

void Atualizacao::passo0119() {
  adicionaColuna("S_EQESF", "ESF_INE", "VARCHAR(10)");
  adicionaColuna("S_PRD", "PRD_INE", "VARCHAR(10)");
  // Only rows still NULL are filled, so a repeated run leaves values written since untouched.
  executaCommit({"UPDATE S_PRD SET ", " PRD_INE = :PRD_INE", "WHERE", " PRD_INE IS NULL"}, {{"PRD_INE", ""}});
  adicionaColuna("S_PRD_TEMP", "PRD_INE", "VARCHAR(10)");
}

void Atualizacao::passo0120() {
  adicionaColuna("CADCNS", "CHK_SUM", "VARCHAR(4)");
  adicionaColuna("S_PRD", "CHK_SUM", "VARCHAR(4)");
  adicionaColuna("S_PRD_TEMP", "CHK_SUM", "VARCHAR(4)");
}

void Atualizacao::passo0121() {
  adicionaColuna("S_CID", "CMP_INI", "VARCHAR(6)");
  adicionaColuna("S_CID", "CMP_FIM", "VARCHAR(6)");
}

// Additions of the current version that came after its marker: they keep the marker
// and show no message.
void Atualizacao::adicoesPosteriores() {
  // Patient ids: the generator stands at least at the highest stored id (0 when there
  // is none, so that the first patient gets 1), and is never moved back.
  if (!existeGerador("GEN_ID_CADCNS")) executaCommit({"CREATE GENERATOR GEN_ID_CADCNS"});
  // GEN_ID with step 0 reads the generator without moving it; ALVO is the highest stored id, or 0
  // for an empty register.
  prepara({"SELECT GEN_ID(GEN_ID_CADCNS, 0) AS ATUAL, COALESCE((SELECT MAX(ID_CADCNS) FROM CADCNS), 0) AS ALVO",
           "FROM RDB$DATABASE"});
  q_.open();
  // Example: generator at 5 and highest id 12 give 7, and the generator is moved to 12; generator
  // at 20 and highest 12 give -8, and nothing is done.
  const qint64 passo = q_.field("ALVO").asIntegerOr(0) - q_.field("ATUAL").asIntegerOr(0);
  q_.close();
  q_.clearSql();
  if (passo > 0) {
    // The SELECT must be opened for GEN_ID to move the generator; its result is not read, and no
    // commit follows, as a generator's change does not wait for one.
    prepara({"SELECT GEN_ID(GEN_ID_CADCNS, CAST(:PASSO AS BIGINT)) AS NOVO FROM RDB$DATABASE"}, {{"PASSO", passo}});
    q_.open();
    q_.close();
    q_.clearSql();
  }

  adicionaColuna("S_CTR", "CTR_CNS_ONLINE", "VARCHAR(1)");
  adicionaColuna("S_CTR", "CTR_DIR_CNS", "VARCHAR(40)");

  // The authorization screen's tables, in the widths of the screen's fields; tables of
  // earlier runs are widened to them.
  criaOuAlargaTabela("S_MOL",
                     {{"MOL_NUM", "VARCHAR(13) NOT NULL"}, {"MOL_UID", "VARCHAR(7)"},     {"MOL_EMISSA", "VARCHAR(8)"},
                      {"MOL_DTINIC", "VARCHAR(8)"},        {"MOL_DTFIM", "VARCHAR(8)"},   {"MOL_TPATEN", "VARCHAR(2)"},
                      {"MOL_TPMOLQ", "VARCHAR(1)"},        {"MOL_NMPCN", "VARCHAR(30)"},  {"MOL_MAEPCN", "VARCHAR(30)"},
                      {"MOL_NOMERE", "VARCHAR(30)"},       {"MOL_UFPCN", "VARCHAR(3)"},   {"MOL_LOGPCN", "VARCHAR(30)"},
                      {"MOL_NUMPCN", "VARCHAR(5)"},        {"MOL_CPLPCN", "VARCHAR(10)"}, {"MOL_CEPPCN", "VARCHAR(8)"},
                      {"MOL_MUNPCN", "VARCHAR(6)"},        {"MOL_DTNASC", "VARCHAR(8)"},  {"MOL_SEXPCN", "VARCHAR(1)"},
                      {"MOL_VARIA", "VARCHAR(141)"},       {"MOL_CPFRES", "VARCHAR(11)"}, {"MOL_NMRES", "VARCHAR(30)"},
                      {"MOL_CNSRES", "VARCHAR(15)"},       {"MOL_MOTCOB", "VARCHAR(7)"},  {"MOL_DTOBAL", "VARCHAR(8)"},
                      {"MOL_CPFDIR", "VARCHAR(11)"},       {"MOL_NMDIR", "VARCHAR(30)"},  {"MOL_CNSDIR", "VARCHAR(15)"},
                      {"MOL_CMP", "VARCHAR(6)"},           {"MOL_FLER", "VARCHAR(1)"},    {"MOL_INERPP", "VARCHAR(1)"},
                      {"MOL_SMTRD", "VARCHAR(1)"},         {"MOL_PRIPAL", "VARCHAR(9)"},  {"MOL_CNSPCT", "VARCHAR(15)"},
                      {"MOL_CIDCA", "VARCHAR(4)"},         {"MOL_NPRONT", "VARCHAR(7)"},  {"MOL_CODSOL", "VARCHAR(7)"},
                      {"MOL_DTSOL", "VARCHAR(8)"},         {"MOL_DTAUT", "VARCHAR(8)"},   {"MOL_CODEMI", "VARCHAR(7)"},
                      {"MOL_CATEND", "VARCHAR(7)"},        {"MOL_MOLQAN", "VARCHAR(13)"}, {"MOL_RACA", "VARCHAR(2)"}});
  // The key on MOL_NUM is added after the table, guarded by its name.
  criaChavePrimaria("S_MOL01", "S_MOL", "MOL_NUM");
  criaOuAlargaTabela("S_PAP", {{"PAP_NUM", "VARCHAR(13) NOT NULL"},
                               {"PAP_SEQ", "VARCHAR(2) NOT NULL"},
                               {"PAP_PA", "VARCHAR(10)"},
                               {"PAP_CBO", "VARCHAR(6)"},
                               {"PAP_IDADE", "INTEGER"},
                               {"PAP_QT_P", "INTEGER"},
                               {"PAP_QT_A", "INTEGER"},
                               {"PAP_FLPA", "VARCHAR(1)"},
                               {"PAP_FLEMA", "VARCHAR(1)"},
                               {"PAP_FLCBO", "VARCHAR(1)"},
                               {"PAP_FLQT", "VARCHAR(1)"},
                               {"PAP_FLER", "VARCHAR(1)"},
                               {"PAP_CNPJ", "VARCHAR(14)"},
                               {"PAP_NFISC", "VARCHAR(10)"},
                               {"PAP_CIDPRI", "VARCHAR(4)"},
                               {"PAP_CIDSEC", "VARCHAR(4)"}});
  criaChavePrimaria("S_PAP01", "S_PAP", "PAP_NUM, PAP_SEQ");
  // PA_LAUDO is added as VARCHAR(2), or widened to it when it is narrower text.
  adicionaOuAlargaColuna("S_PA", "PA_LAUDO", "VARCHAR(2)");
}

// Classification "12" of service "103" is stored as "012".
void Atualizacao::correcaoFinal() {
  // Only rows still holding the old value match, so after one run n is 0 and no commit is made.
  const std::uint64_t n =
      executa({"UPDATE S_PASRV SET PASRV_CSF = '012'", "WHERE PASRV_SRV = '103' AND PASRV_CSF = :PASRV_CSF"},
              {{"PASRV_CSF", "12"}});
  if (n > 0) dm_.commit();
}

}  // namespace

// Reads CTR_TAB of the first row S_CTR returns, untrimmed; a table without rows gives an empty
// marker.
QByteArray MarcadorDoBanco(TRUX_Data_Module &dm) {
  Query &q = dm.RUX_IBQuery;
  q.close();
  q.clearSql();
  q.addSql("SELECT CTR_TAB FROM S_CTR");
  q.open();
  const QByteArray m = q.eof() ? QByteArray() : q.text("CTR_TAB");
  q.close();
  q.clearSql();
  return m;
}

// Returns false when a guarded step failed; an exception of any other step leaves this function.
bool AtualizaVersaoBanco(TRUX_Data_Module &dm, MarcadorVersao &marcador) {
  Atualizacao a(dm, marcador);
  return a.cadeia();
}

namespace {

// A group's key as the database compares it (trailing blanks do not count).
QByteArray chaveExcesso(const fb::Value &cmp, const fb::Value &pa, const fb::Value &cns) {
  // Example: cmp "A", pa "B  " and cns "C" give "A", 0x01, "B", 0x01, "C"; the 0x01 separator
  // keeps ("AB", "C") apart from ("A", "BC"). TrimRight drops every byte up to 0x20, not only
  // blanks.
  return texto::TrimRight(cmp.asText()) + '\x01' + texto::TrimRight(pa.asText()) + '\x01' +
         texto::TrimRight(cns.asText());
}

}  // namespace

// An empty group set, a NULL card or a card of blanks returns false without building a key.
bool ExcessoQtdPaciente::marca(const fb::Value &cmp, const fb::Value &pa, const fb::Value &cns) const {
  // The lines of a card: PRD_CNSPAC IS NOT NULL AND PRD_CNSPAC <> ''.
  if (grupos_.isEmpty() || cns.isNull() || texto::SemBrancosFinais(cns.asText()).isEmpty()) return false;
  return grupos_.contains(chaveExcesso(cmp, pa, cns));
}

// Groups by competence, procedure and card the lines whose summed PRD_QT_P exceeds PA_QTDMAX of
// the S_PA row with the same competence and the first nine characters of PRD_PA. With no such S_PA
// row PA_QTDMAX is NULL, the HAVING comparison is not true and the group is left out.
QByteArray SqlGruposExcesso() {
  return "SELECT P.PRD_CMP, P.PRD_PA, P.PRD_CNSPAC,\n"
         "  SUM(PRD_QT_P) AS PRD_QT_P, PA_QTDMAX   \n"
         "FROM S_PRD P LEFT JOIN s_pa on (P.PRD_CMP = PA_CMP  \n"
         "     AND substring(P.PRD_PA from 1 for 9) = PA_ID ) \n"
         "WHERE P.PRD_CNSPAC IS not null \n"
         "  AND P.PRD_CNSPAC <> ''\n"
         "GROUP BY P.PRD_CMP, P.PRD_PA, P.PRD_CNSPAC, PA_QTDMAX\n"
         "having SUM(PRD_QT_P) > PA_QTDMAX ";
}

// The same card filter as the groups, with each line's row key and its current PRD_ADVQT.
QByteArray SqlLinhasExcesso() {
  return "SELECT RDB$DB_KEY AS CHAVE, PRD_CMP, PRD_PA, PRD_CNSPAC, PRD_ADVQT FROM S_PRD\n"
         "WHERE PRD_CNSPAC IS NOT NULL AND PRD_CNSPAC <> ''";
}

// One key per group over its maximum, read with RUX_IBQuery, which is closed first and left closed
// and empty.
ExcessoQtdPaciente LeExcessoQtdPaciente(TRUX_Data_Module &dm) {
  Query &q = dm.RUX_IBQuery;
  q.close();
  q.setSql(SqlGruposExcesso());
  q.open();
  ExcessoQtdPaciente e;
  // Columns by position (PRD_CMP, PRD_PA, PRD_CNSPAC first), read once per group.
  for (; !q.eof(); q.next()) e.grupos_.insert(chaveExcesso(q.field(0), q.field(1), q.field(2)));
  q.close();
  q.clearSql();
  return e;
}

void MarcaExcessoQtdPaciente(TRUX_Data_Module &dm) { MarcaExcessoQtdPaciente(dm, LeExcessoQtdPaciente(dm), {}); }

void MarcaExcessoQtdPaciente(TRUX_Data_Module &dm, const ExcessoQtdPaciente &excesso,
                             const QSet<QByteArray> &poupadas) {
  // No group over its maximum: nothing is read or written, and no commit is made.
  if (excesso.vazio()) return;
  // The lines of the groups over their maximum are found in one pass over the table
  // and marked by their row key: an UPDATE per group would read the whole table for
  // every group, since no index leads with these columns.
  Query &q = dm.RUX_IBQuery;
  q.close();
  q.setSql(SqlLinhasExcesso());
  q.open();
  // A line that holds the mark already is left as it is: the same value written again
  // would only cost a new record version and its page writes.
  // Columns by position: CHAVE, PRD_CMP, PRD_PA, PRD_CNSPAC, PRD_ADVQT.
  std::vector<QByteArray> linhas;
  for (; !q.eof(); q.next())
    if (q.field(4).asText() != "04" && excesso.marca(q.field(1), q.field(2), q.field(3))) {
      // The row key's bytes, compared with poupadas and sent back as CHAR(8) CHARACTER SET OCTETS.
      QByteArray chave = q.field(0).asText();
      if (!poupadas.contains(chave)) linhas.push_back(std::move(chave));
    }
  // Keys are gathered and the reading query closed before any UPDATE, so the batch never runs
  // while the walk's cursor is open.
  q.close();
  q.clearSql();
  dm.RUX_IBQuery2.close();
  dm.RUX_IBQuery2.clearSql();
  // Many lines per round trip.
  ComandoEmLote marca(dm,
                      "UPDATE S_PRD SET PRD_ADVQT = :PRD_ADVQT"
                      " WHERE RDB$DB_KEY = CAST(:CHAVE AS CHAR(8) CHARACTER SET OCTETS)",
                      {{"PRD_ADVQT", "TYPE OF COLUMN S_PRD.PRD_ADVQT"}, {"CHAVE", "CHAR(8) CHARACTER SET OCTETS"}});
  // Each key goes with the mark "04"; descarrega sends what the batch still holds, and the commit
  // follows even when no line was queued.
  for (const QByteArray &k : linhas) marca.adiciona({"04", k});
  marca.descarrega();
  dm.commit();
}

QByteArray SqlCorrigeClassificacao() {
  // The S_PRD counterpart of correcaoFinal's change, also matching the classification stored with
  // a leading blank through C2.
  return "UPDATE S_PRD SET PRD_CLASSIFICACAO = :NOVA\n"
         "WHERE PRD_SERVICO = :SERVICO AND (PRD_CLASSIFICACAO = :C1 OR PRD_CLASSIFICACAO = :C2)";
}

std::vector<std::pair<QByteArray, QByteArray>> ParametrosCorrigeClassificacao() {
  return {{"NOVA", "012"}, {"SERVICO", "103"}, {"C1", "12"}, {"C2", " 12"}};
}

// Binds the pairs of ParametrosCorrigeClassificacao by name and commits only when some row
// changed.
void CorrigeClassificacaoServico(TRUX_Data_Module &dm) {
  Query &q = dm.RUX_IBQuery;
  q.close();
  q.clearSql();
  q.setSql(SqlCorrigeClassificacao());
  for (const auto &[nome, valor] : ParametrosCorrigeClassificacao()) q.setParam(nome, valor);
  const std::uint64_t n = q.execSql();
  q.clearSql();
  if (n > 0) dm.commit();
}
