/*
 * Installs Firebird triggers that stall a statement, a commit or a disconnect inside the engine,
 * along with the calls that arm, release and watch them. Statement and commit holds share
 * ZOK_TESTE_RETIDO. The trigger notes the name there in an autonomous transaction, then polls for
 * a "solto <name>" row that ObservaRetencao::solta commits from its own attachment. After
 * kRetencaoMaximaS seconds it notes "esgotado <name>" and raises ZOK_TESTE_NUNCA_CANCELADO. The
 * disconnect hold polls a sequence instead, which SoltaFechamento bumps. Every trigger name
 * carries the ZOK_TESTE_RETEM_ prefix, which SoltaRetencoes uses to drop them.
 */
#include "tests/support/comando_retido.h"

#include "tests/support/fixtures.h"

namespace {

// Compares the first value's text with "0", so it is meant for a single COUNT(*) query.
bool Existe(BancoTeste &banco, const QByteArray &sql) { return banco.consultaFora(sql).value(0) != "0"; }

// `texto` as an SQL string literal.
QByteArray Literal(QByteArray texto) { return "'" + texto.replace('\'', "''") + "'"; }

// The table of the holds' notes and the error of a hold that ran to its limit.
void CriaNotas(BancoTeste &banco) {
  // The table stands for the exception too, since both are created together; a second call creates
  // neither, where a repeated CREATE would fail.
  if (Existe(banco, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ZOK_TESTE_RETIDO'")) return;
  banco.executaFora("CREATE TABLE ZOK_TESTE_RETIDO (NOME VARCHAR(200))");
  banco.executaFora("CREATE EXCEPTION ZOK_TESTE_NUNCA_CANCELADO 'comando retido nunca cancelado'");
}

}  // namespace

// The NOT EXISTS on the name makes the hold fire once. The note commits autonomously, so after the
// first held row every later row and statement, in any transaction, skips the hold. An empty
// condicao becomes 1 = 1.
void RetemComando(BancoTeste &banco, const QByteArray &nome, const QByteArray &tabela, const QByteArray &evento,
                  const QByteArray &condicao) {
  // The trigger body names the notes table and the exception, so both must exist before CREATE
  // TRIGGER compiles it.
  CriaNotas(banco);
  // Numbers the trigger by counting the prefix: with none present it is ZOK_TESTE_RETEM_0, then
  // _1. ZOK_TESTE_RETEM_CONFIRMACAO and ZOK_TESTE_RETEM_FECHAMENTO are counted too, and after
  // SoltaRetencoes the count restarts at 0.
  const QByteArray numero = banco
                                .consultaFora(
                                    "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME STARTING "
                                    "WITH 'ZOK_TESTE_RETEM_'")
                                .value(0)
                                .toLatin1();
  // The loop reads the release at every turn: the trigger runs in the statement's own
  // transaction, read committed, which sees what another transaction has committed.
  banco.executaFora(
      "CREATE TRIGGER ZOK_TESTE_RETEM_" + numero + " FOR " + tabela + " ACTIVE BEFORE " + evento +
      " POSITION 0 AS DECLARE INICIO TIMESTAMP; BEGIN IF ((" + (condicao.isEmpty() ? QByteArray("1 = 1") : condicao) +
      ") AND NOT EXISTS (SELECT 1 FROM ZOK_TESTE_RETIDO WHERE NOME = " + Literal(nome) +
      ")) THEN BEGIN IN AUTONOMOUS TRANSACTION DO INSERT INTO ZOK_TESTE_RETIDO (NOME) VALUES (" + Literal(nome) +
      "); INICIO = CAST('NOW' AS TIMESTAMP); WHILE (NOT EXISTS (SELECT 1 FROM ZOK_TESTE_RETIDO WHERE NOME = " +
      Literal("solto " + nome) + ")) DO BEGIN IF (DATEDIFF(SECOND FROM INICIO TO CAST('NOW' AS TIMESTAMP)) >= " +
      QByteArray::number(kRetencaoMaximaS) +
      ") THEN BEGIN IN AUTONOMOUS TRANSACTION DO INSERT INTO ZOK_TESTE_RETIDO (NOME) VALUES (" +
      Literal("esgotado " + nome) + "); EXCEPTION ZOK_TESTE_NUNCA_CANCELADO; END END END END");
}

void RetemConfirmacao(BancoTeste &banco) {
  CriaNotas(banco);
  // Created without checking for it, so RetemConfirmacao runs at most once per database; only
  // CriaNotas is guarded.
  banco.executaFora("CREATE TABLE ZOK_TESTE_ARMA_CONFIRMACAO (CONEXAO BIGINT, NOME VARCHAR(200))");
  // The names this connection is armed with and has not noted yet; and, among them, one
  // not yet let go. (No variable: the statement's text would take its colon for a
  // parameter's.)
  const QByteArray armados =
      "SELECT A.NOME FROM ZOK_TESTE_ARMA_CONFIRMACAO A WHERE A.CONEXAO = CURRENT_CONNECTION AND NOT EXISTS "
      "(SELECT 1 FROM ZOK_TESTE_RETIDO R WHERE R.NOME = A.NOME)";
  // The commit keeps looping while any armed name of this connection lacks its "solto" row, built
  // the way solta builds it; with two names armed, both must be let go.
  const QByteArray retidos =
      "SELECT 1 FROM ZOK_TESTE_ARMA_CONFIRMACAO A WHERE A.CONEXAO = CURRENT_CONNECTION AND NOT EXISTS "
      "(SELECT 1 FROM ZOK_TESTE_RETIDO R WHERE R.NOME = 'solto ' || A.NOME)";
  // The note commits in a transaction of the same connection, whose own commit then
  // finds the name noted and goes on.
  banco.executaFora(
      "CREATE TRIGGER ZOK_TESTE_RETEM_CONFIRMACAO ACTIVE ON TRANSACTION COMMIT POSITION 0 AS DECLARE INICIO "
      "TIMESTAMP; BEGIN IF (EXISTS (" +
      armados + ")) THEN BEGIN IN AUTONOMOUS TRANSACTION DO INSERT INTO ZOK_TESTE_RETIDO (NOME) " + armados +
      "; INICIO = CAST('NOW' AS TIMESTAMP); WHILE (EXISTS (" + retidos +
      ")) DO BEGIN IF (DATEDIFF(SECOND FROM INICIO TO CAST('NOW' AS TIMESTAMP)) >= " +
      QByteArray::number(kRetencaoMaximaS) +
      ") THEN BEGIN IN AUTONOMOUS TRANSACTION DO INSERT INTO ZOK_TESTE_RETIDO (NOME) SELECT 'esgotado ' || A.NOME "
      "FROM ZOK_TESTE_ARMA_CONFIRMACAO A WHERE A.CONEXAO = CURRENT_CONNECTION; EXCEPTION ZOK_TESTE_NUNCA_CANCELADO; "
      "END END END END");
}

bool RetencaoEsgotada(BancoTeste &banco, const QByteArray &nome) {
  // The "esgotado" row is written autonomously before the exception, so it remains after the held
  // statement is rolled back.
  return Existe(banco, "SELECT COUNT(*) FROM ZOK_TESTE_RETIDO WHERE NOME = " + Literal("esgotado " + nome));
}

void SoltaRetencoes(BancoTeste &banco) {
  // TRIM is needed because the system column is blank-padded. Tables, the sequence and the notes
  // are left in place.
  for (const QString &t : banco.consultaFora(
           "SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME STARTING WITH 'ZOK_TESTE_RETEM_'"))
    banco.executaFora("DROP TRIGGER " + t.toLatin1());
}

// Runs once per database, like RetemConfirmacao. This trigger raises nothing and writes no note:
// the loop, whose body is an empty assignment, just ends on release or on time, and the disconnect
// goes on.
void RetemFechamento(BancoTeste &banco) {
  banco.executaFora("CREATE TABLE ZOK_TESTE_RETEM_FECHAMENTO (CONEXAO BIGINT)");
  banco.executaFora("CREATE SEQUENCE ZOK_TESTE_SOLTA_FECHAMENTO");
  banco.executaFora(
      "CREATE TRIGGER ZOK_TESTE_RETEM_FECHAMENTO ACTIVE ON DISCONNECT POSITION 0 AS DECLARE INICIO TIMESTAMP; BEGIN "
      "IF (EXISTS (SELECT 1 FROM ZOK_TESTE_RETEM_FECHAMENTO WHERE CONEXAO = CURRENT_CONNECTION)) THEN BEGIN "
      "INICIO = CAST('NOW' AS TIMESTAMP); WHILE (GEN_ID(ZOK_TESTE_SOLTA_FECHAMENTO, 0) = 0 AND DATEDIFF(SECOND FROM "
      "INICIO TO CAST('NOW' AS TIMESTAMP)) < " +
      QByteArray::number(kRetencaoMaximaS) + ") DO INICIO = INICIO; END END");
}

void ArmaFechamento(BancoTeste &banco, qint64 conexao) {
  banco.executaFora("INSERT INTO ZOK_TESTE_RETEM_FECHAMENTO (CONEXAO) VALUES (" + QByteArray::number(conexao) + ")");
}

void SoltaFechamento(BancoTeste &banco) {
  // A sequence step is outside transaction control, so the looping trigger sees it without a
  // commit. The sequence is never reset, so after one release any later disconnect hold in the
  // same database ends at once.
  banco.consultaFora("SELECT GEN_ID(ZOK_TESTE_SOLTA_FECHAMENTO, 1) FROM RDB$DATABASE");
}

// Its own attachment, so its commits reach the held statement's read-committed loop.
ObservaRetencao::ObservaRetencao(const QByteArray &banco) : att_(fb::Attachment::attach(banco, "SYSDBA", "")) {}

void ObservaRetencao::solta(const QByteArray &nome) {
  fb::Transaction tra = fb::Transaction::start(att_);
  fb::Statement st = fb::Statement::prepare(att_, tra, "INSERT INTO ZOK_TESTE_RETIDO (NOME) VALUES (:NOME)");
  st.setParameter("NOME", fb::Value("solto " + nome));
  st.execute(tra);
  st.free();
  tra.commit();
}

void ObservaRetencao::armaConfirmacao(const QByteArray &nome, qint64 conexao) {
  fb::Transaction tra = fb::Transaction::start(att_);
  fb::Statement st =
      fb::Statement::prepare(att_, tra, "INSERT INTO ZOK_TESTE_ARMA_CONFIRMACAO (CONEXAO, NOME) VALUES (:C, :NOME)");
  st.setParameter("C", fb::Value(conexao));
  st.setParameter("NOME", fb::Value(nome));
  st.execute(tra);
  st.free();
  tra.commit();
}

// A fresh read-only transaction per call sees notes committed since the last call; the result is
// false when no row is fetched or the count is 0.
bool ObservaRetencao::retido(const QByteArray &nome) {
  fb::TransactionOptions leitura;
  leitura.write = false;
  fb::Transaction tra = fb::Transaction::start(att_, leitura);
  fb::Statement st = fb::Statement::prepare(att_, tra, "SELECT COUNT(*) FROM ZOK_TESTE_RETIDO WHERE NOME = :NOME");
  st.setParameter("NOME", fb::Value(nome));
  fb::ResultSet rs = st.open(tra);
  const bool chegou = rs.fetch() && rs.value(0).asInteger() > 0;
  rs.close();
  st.free();
  tra.commit();
  return chegou;
}
