/*
 * Tests the data module and the fb layer under it on an embedded database. It covers how named
 * parameters become positions, what CriaBanco writes, how pointing, connecting and disconnecting
 * treat pending work, lock errors, savepoints and the text of errors. It also covers row sets read
 * from cursors, prepared statements whose values change type, and the default error box. Most
 * tests use the BancoTeste fixture and its connected module. Some attach a second time through fb
 * to act as another workstation, or open their own cursor on the module's transaction.
 */
#include "core/db/data_module.h"

#include <ibase.h>
#include <iberror.h>

#include <QDate>
#include <gtest/gtest.h>

#include "core/base/mensagem.h"
#include "core/base/senha.h"
#include "tests/support/fixtures.h"

// Each :name outside quotes and comments becomes ?. names keeps each distinct name once, spelled
// as it first appears, and pos gives each ? the index of its name. Names match without regard to
// case, so :Parametro0 gives 0, :p01 gives 1, and :PARAMETRO0 gives 0 again.
TEST(Parametros, NamesBecomePositionsOutsideQuotesAndComments) {
  std::vector<QByteArray> names;
  std::vector<int> pos;
  QByteArray sql = fb::TraduzParametros(
      "SELECT ':x', \":y\" FROM T -- :z\nWHERE A = :Parametro0 AND B = :p01 /* :w */ OR C = :PARAMETRO0", &names, &pos);
  EXPECT_EQ(sql, QByteArray("SELECT ':x', \":y\" FROM T -- :z\nWHERE A = ? AND B = ? /* :w */ OR C = ?"));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], QByteArray("Parametro0"));
  EXPECT_EQ(names[1], QByteArray("p01"));
  EXPECT_EQ(pos, (std::vector<int>{0, 1, 0}));
}

class DataModuleTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so this date is taken before b builds the
  // database.
  const QDate antes = QDate::currentDate();  // before CriaBanco reads it
  BancoTeste b;
};

TEST_F(DataModuleTest, CriaBancoLeavesMarker0103AndTheStartingRows) {
  EXPECT_EQ(b.consulta("SELECT CTR_TAB FROM S_CTR").asText(), QByteArray("0103"));
  // The check is membership in what HojeDesde gives for the date taken before creation, not
  // equality with the current month.
  EXPECT_TRUE(
      HojeDesde(antes, "yyyyMM").contains(QString::fromLatin1(b.consulta("SELECT CTR_MVM FROM S_CTR").asText())));
  EXPECT_EQ(b.consulta("SELECT COUNT(*) FROM S_CTR").asInteger(), 1);
  EXPECT_EQ(b.consulta("SELECT COUNT(*) FROM APLICAC").asInteger(), 21);
  EXPECT_EQ(b.consulta("SELECT COUNT(*) FROM SYSUAF").asInteger(), 1);
  // The password is stored as its digest, not as the letter itself.
  EXPECT_EQ(b.consulta("SELECT SENHA FROM SYSUAF WHERE USERNAME = 'MESTRE'").asText(), DigestoSenha("M"));
  // ROTINA is not trimmed, so the fixed-width column comes back as ten spaces between the
  // separators.
  EXPECT_EQ(b.consulta("SELECT TRIM(MODULO) || '|' || ROTINA || '|' FROM ACESSO WHERE USERNAME = 'MESTRE'").asText(),
            QByteArray("TUDO| " + QByteArray(9, ' ') + "|"));
  EXPECT_EQ(b.consulta("SELECT COUNT(*) FROM S_PRD_TEMP").asInteger(), 0);
  // Committed: another workstation sees the starting rows.
  EXPECT_EQ(b.consultaFora("SELECT CTR_TAB FROM S_CTR"), QStringList{"0103"});
  EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM APLICAC"), QStringList{"21"});
}

TEST_F(DataModuleTest, CriaBancoShowsItsWarningAndTakesMestrePasswordFromTheSettings) {
  PastaTeste pasta;
  // The settings file in the folder supplies MESTRE's password "Q", which replaces the "M" seen in
  // the previous test.
  pasta.escreve("ZOKMAG.cfg", "[MESTRE]\r\nSENHA=Q\r\n");
  pasta.copiaModelo();
  MensagensGravadas msgs;
  TRUX_Data_Module dm;
  dm.ApontaBanco(pasta.path());
  ASSERT_TRUE(dm.ConectaBanco()) << dm.ultimoErro().toStdString();
  dm.CriaBanco();
  // MensagensGravadas records the message request that CriaBanco makes, so no box is shown.
  ASSERT_EQ(msgs.pedidos().size(), 1u);
  EXPECT_EQ(msgs.pedidos()[0].texto,
            QString::fromUtf8("ATENÇÃO : Lembre-se de alterar a competência/Gestor e importar as tabelas de "
                              "procedimentos, antes de cadastrar a produção!"));
  dm.RUX_IBQuery.setSql("SELECT SENHA FROM SYSUAF");
  dm.RUX_IBQuery.open();
  EXPECT_EQ(dm.RUX_IBQuery.text("SENHA"), DigestoSenha("Q"));
  dm.RUX_IBQuery.close();
}

TEST_F(DataModuleTest, CriaBancoOnADatabaseThatHasTablesRollsBackAndRaises) {
  // A second run fails at its first statement: nothing of it stays pending.
  EXPECT_THROW(b.dm.CriaBanco(), fb::Error);
  // The failed run leaves no open transaction, and the starting SYSUAF row is still the only one.
  EXPECT_FALSE(b.dm.inTransaction());
  EXPECT_EQ(b.consulta("SELECT COUNT(*) FROM SYSUAF").asInteger(), 1);
}

TEST_F(DataModuleTest, NamedParametersBindValuesWithQuotesAsData) {
  Query &q = b.dm.RUX_IBQuery;
  q.close();
  q.clearSql();
  q.addSql("UPDATE S_CTR SET CTR_NOME = :p01,");
  q.addSql("  CTR_NMSS = :p01 || ' - ' || :Parametro0");
  // The names are given in a different case from the SQL. :p01 appears twice but counts as one
  // parameter, so there are 2.
  q.setParam("P01", "D'Avila'; DROP TABLE S_CTR; --");
  q.setParam("parametro0", "x");
  EXPECT_EQ(q.paramCount(), 2);
  EXPECT_EQ(q.execSql(), 1u);
  q.close();
  q.clearSql();
  q.addSql("SELECT CTR_NOME, CTR_NMSS FROM S_CTR WHERE CTR_NOME = :n");
  q.setParam("n", "D'Avila'; DROP TABLE S_CTR; --");
  q.open();
  ASSERT_FALSE(q.eof());
  // The quotes and the SQL inside the value are stored as data: CTR_NMSS is the value followed by
  // " - x".
  EXPECT_EQ(q.text("ctr_nmss"), QByteArray("D'Avila'; DROP TABLE S_CTR; -- - x"));
  q.next();
  EXPECT_TRUE(q.eof());
  q.close();
  // Binding a name the statement does not have is a programming error, not a database error.
  EXPECT_THROW(q.setParam("nao_existe", 1), std::logic_error);
}

// Closing QryAux or RUX_IBQuery2 clears the parameters of RUX_IBQuery. The SQL is set again
// between the two checks because the first close has already cleared them.
TEST_F(DataModuleTest, ClosingASharedQueryEmptiesTheParametersOfRuxIbQuery) {
  b.dm.RUX_IBQuery.setSql("SELECT * FROM S_CTR WHERE CTR_TAB = :tab");
  ASSERT_EQ(b.dm.RUX_IBQuery.paramCount(), 1);
  b.dm.QryAux.close();
  EXPECT_EQ(b.dm.RUX_IBQuery.paramCount(), 0);
  b.dm.RUX_IBQuery.setSql("SELECT * FROM S_CTR WHERE CTR_TAB = :tab");
  b.dm.RUX_IBQuery2.close();
  EXPECT_EQ(b.dm.RUX_IBQuery.paramCount(), 0);
}

TEST_F(DataModuleTest, TextComesBackAsTheStoredBytes) {
  // Every byte value except the single quote, sent as parameters and read back unchanged: the
  // first 40 into CTR_NMSS, and 30 from offset 200 into CTR_NOME.
  QByteArray all;
  for (int c = 1; c < 256; ++c)
    if (c != '\'') all.append(static_cast<char>(c));
  b.dm.exec("UPDATE S_CTR SET CTR_NMSS = :a", {{"a", all.left(40)}});
  b.dm.exec("UPDATE S_CTR SET CTR_NOME = :a", {{"a", all.mid(200, 30)}});
  EXPECT_EQ(b.consulta("SELECT CTR_NMSS FROM S_CTR").asText(), all.left(40));
  EXPECT_EQ(b.consulta("SELECT CTR_NOME FROM S_CTR").asText(), all.mid(200, 30));
}

TEST_F(DataModuleTest, ApontaBancoDiscardsPendingWork) {
  b.dm.exec("UPDATE S_CTR SET CTR_NOME = 'pendente'");
  ASSERT_TRUE(b.dm.inTransaction());
  b.dm.ApontaBanco(b.pasta.path());
  EXPECT_FALSE(b.dm.connected());
  ASSERT_TRUE(b.dm.ConectaBanco());
  // ApontaBanco dropped the connection without committing, so after reconnecting CTR_NOME is NULL
  // again.
  EXPECT_TRUE(b.consulta("SELECT CTR_NOME FROM S_CTR").isNull());
}

TEST_F(DataModuleTest, DesconectaBancoCommitsPendingWork) {
  b.dm.exec("UPDATE S_CTR SET CTR_NOME = 'gravado'");
  // Unlike ApontaBanco, disconnecting commits, so the value is there after reconnecting.
  EXPECT_TRUE(b.dm.DesconectaBanco());
  EXPECT_FALSE(b.dm.connected());
  ASSERT_TRUE(b.dm.ConectaBanco());
  EXPECT_EQ(b.consulta("SELECT CTR_NOME FROM S_CTR").asText(), QByteArray("gravado"));
}

TEST_F(DataModuleTest, ConectaBancoKeepsAHealthyConnectionAndReportsFailure) {
  b.dm.exec("UPDATE S_CTR SET CTR_NOME = 'mantido'");
  EXPECT_TRUE(b.dm.ConectaBanco());
  EXPECT_TRUE(b.dm.inTransaction());  // same connection, work still pending
  b.dm.ApontaBanco(b.pasta.arquivo("nao_existe"));
  // A path with no database fails to connect and leaves a non-empty error text.
  EXPECT_FALSE(b.dm.ConectaBanco());
  EXPECT_FALSE(b.dm.ultimoErro().isEmpty());
}

TEST_F(DataModuleTest, ALockedRowGivesAnImmediateConflictNotAWait) {
  // Second workstation: its own attachment with the program's transaction settings.
  fb::Attachment other = fb::Attachment::attach(b.dm.databaseName(), "SYSDBA", "");
  fb::Transaction tra = fb::Transaction::start(other);
  fb::Statement lock = fb::Statement::prepare(other, tra, "SELECT CTR_MVM FROM S_CTR FOR UPDATE WITH LOCK");
  fb::ResultSet rs = lock.open(tra);
  ASSERT_TRUE(rs.fetch());
  try {
    // The row is locked by the other attachment. The module's update must fail at once with a lock
    // conflict.
    b.dm.exec("UPDATE S_CTR SET CTR_NOME = 'x'");
    FAIL() << "update should conflict";
  } catch (const fb::Error &e) {
    EXPECT_TRUE(e.isLockConflict()) << e.what();
    EXPECT_FALSE(e.text().isEmpty());
  }
  // The other workstation lets go of the row: cursor, then transaction, then attachment.
  rs.close();
  tra.rollback();
  other.detach();
}

// Which engine errors are another workstation's lock: each of the three codes counts on
// its own, wherever it stands in the status; other errors do not.
TEST(ErroDoBanco, EachLockCodeAloneIsALockConflict) {
  const struct {
    std::vector<intptr_t> codigos;
    bool trava;
  } casos[] = {
      {{isc_lock_conflict}, true},
      {{isc_update_conflict}, true},
      {{isc_deadlock}, true},
      {{isc_concurrent_transaction, isc_lock_conflict}, true},
      {{isc_concurrent_transaction}, false},
      {{isc_unique_key_violation, isc_no_dup}, false},
      {{isc_network_error}, false},
      {{}, false},
  };
  for (const auto &caso : casos) {
    // Every case has the same SQLSTATE "40001", yet the cases without a lock code are false: only
    // the codes decide. isc_concurrent_transaction counts only when a lock code is also present.
    const fb::Error e(QStringLiteral("erro"), caso.codigos, "40001");
    std::string codigos;
    for (const intptr_t c : caso.codigos) codigos += std::to_string(c) + " ";
    EXPECT_EQ(e.isLockConflict(), caso.trava) << "codes " << codigos;
  }
}

TEST_F(DataModuleTest, SavepointUndoesOnlyTheWorkAfterIt) {
  b.dm.exec("UPDATE S_CTR SET CTR_NOME = 'antes'");
  b.dm.savepoint("GRAVA");
  b.dm.exec("UPDATE S_CTR SET CTR_NOME = 'depois'");
  b.dm.rollbackToSavepoint("GRAVA");
  // Only the update made after the savepoint is undone; the one made before it stays pending.
  EXPECT_EQ(b.consulta("SELECT CTR_NOME FROM S_CTR").asText(), QByteArray("antes"));
}

TEST_F(DataModuleTest, ErrorsCarryTheServerTextAndCode) {
  try {
    b.dm.exec("SELECT * FROM S_UPS");
    FAIL();
  } catch (const fb::Error &e) {
    // The error names the missing table and has a non-zero engine code and a five-character
    // SQLSTATE.
    EXPECT_TRUE(e.text().contains("S_UPS")) << e.what();
    EXPECT_NE(e.code(), 0);
    EXPECT_EQ(e.sqlState().size(), 5);
  }
}

TEST_F(DataModuleTest, RowSetHoldsAQueryResultAndSortsByColumn) {
  for (const char *n : {"b", "c", "a"})
    b.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('01', :i, :d)", {{"i", n}, {"d", n}});
  Query &q = b.dm.RUX_IBQuery;
  q.setSql("SELECT CDN_IT, CDN_DSCR, 1.5e0 AS X FROM S_CDN ORDER BY CDN_IT DESC");
  q.open();
  // fetchAll reads the rows into the row set and closes the query.
  RowSet rs = q.fetchAll();
  EXPECT_FALSE(q.isOpen());
  ASSERT_EQ(rs.rowCount(), 3);
  EXPECT_EQ(rs.value(0, "cdn_dscr").asText(), QByteArray("c"));
  // CDN_IT is fixed-width: "c" comes back with seven spaces of padding. Column names are matched
  // without regard to case.
  EXPECT_EQ(rs.value(0, "CDN_IT").asText(), QByteArray("c       "));  // CHAR comes back padded
  EXPECT_DOUBLE_EQ(rs.value(2, "X").asDouble(), 1.5);
  // sortBy takes the column and whether the order is ascending.
  rs.sortBy(1, true);
  EXPECT_EQ(rs.value(0, 1).asText(), QByteArray("a"));
  rs.sortBy(1, false);
  EXPECT_EQ(rs.value(0, 1).asText(), QByteArray("c"));
  // Setting a cell to NULL changes only that cell.
  rs.setValue(0, 1, fb::Value());
  EXPECT_TRUE(rs.value(0, 1).isNull());
  EXPECT_EQ(rs.value(1, 1).asText(), QByteArray("b"));
}

// The row set read in place from the cursor keeps what the cursor's values give, cell by
// cell, over several blocks; a copy stays apart from its original when either changes.
TEST_F(DataModuleTest, RowSetReadInPlaceKeepsEveryValueAcrossBlocksAndCopies) {
  // A cross join of 100 by 60 gives N from 1 to 6000. The columns cover integer, smallint,
  // numeric, double, text that is sometimes NULL, CHAR, one 30000-character text (at N = 7), date,
  // blob and boolean.
  const QByteArray sql =
      "WITH RECURSIVE A (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM A WHERE I < 99), "
      "B (J) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT J + 1 FROM B WHERE J < 59), "
      "R (N) AS (SELECT A.I * 60 + B.J + 1 FROM A CROSS JOIN B) "
      "SELECT R.N, CAST(R.N AS SMALLINT) AS S, CAST(R.N / 4.0 AS NUMERIC(9, 2)) AS D, CAST(R.N AS DOUBLE PRECISION) "
      "AS F, IIF(MOD(R.N, 3) = 0, NULL, LPAD('', MOD(R.N, 300), 'x')) AS V, CAST('ab' AS CHAR(5)) AS C, "
      "IIF(R.N = 7, LPAD('', 30000, 'y'), '') AS GRANDE, DATE '2024-01-31' AS DT, CAST('corpo' AS BLOB) AS B, "
      "R.N = 2 AS L FROM R ORDER BY R.N";
  Query &q = b.dm.RUX_IBQuery;
  q.setSql(sql);
  q.open();
  // The row set begins at the second row, N = 2, so it holds 5999 rows; afterwards recNo is 0.
  q.next();  // fetchAll starts from the current row
  ASSERT_EQ(q.recNo(), 2);
  RowSet rs = q.fetchAll();
  EXPECT_EQ(q.recNo(), 0);
  ASSERT_EQ(rs.rowCount(), 5999);
  EXPECT_GT(rs.memoryBytes(), std::size_t{1} << 20);  // more than one block

  // The same rows value by value from the cursor.
  fb::Statement st = fb::Statement::prepare(b.dm.attachment(), b.dm.transaction(), sql);
  fb::ResultSet cur = st.open(b.dm.transaction());
  // This first fetch skips N = 1, so that cursor row r + 1 lines up with row set row r.
  ASSERT_TRUE(cur.fetch());
  for (int r = 0; r < rs.rowCount(); ++r) {
    ASSERT_TRUE(cur.fetch());
    for (int c = 0; c < rs.columnCount(); ++c) {
      const fb::Value a = rs.value(r, c), e = cur.value(c);
      ASSERT_EQ(a.type(), e.type()) << r << " " << c;
      ASSERT_EQ(a.asText(), e.asText()) << r << " " << c;
      // Read in place, a cell gives what its value gives.
      QByteArrayView texto;
      // textView succeeds only for text cells, and then gives the same bytes as the cell's value.
      ASSERT_EQ(rs.textView(r, c, &texto), a.type() == fb::Value::Type::Text) << r << " " << c;
      if (a.type() == fb::Value::Type::Text) {
        ASSERT_EQ(texto, a.asText()) << r << " " << c;
      }
      if (r > 0) {
        const fb::Value anterior = rs.value(r - 1, c);
        // sameValue must agree with comparing the type and text of the two rows' values.
        ASSERT_EQ(rs.sameValue(r - 1, r, c), anterior.type() == a.type() && anterior.asText() == a.asText())
            << r << " " << c;
      }
    }
  }
  // C is the same constant in every row, so rows 0 and 1 are the same value.
  EXPECT_TRUE(rs.sameValue(0, 1, rs.columnIndex("C")));
  cur.close();
  EXPECT_EQ(rs.value(0, "S").type(), fb::Value::Type::Integer);
  // Row 0 is N = 2, so D is 2 / 4.0 = 0.5. Row 5 is N = 7, which holds the long text. Row 1 is N =
  // 3, so V is NULL, since MOD(3, 3) = 0.
  EXPECT_EQ(rs.value(0, "D").asText(), QByteArray("0.5"));
  EXPECT_EQ(rs.value(0, "C").asText(), QByteArray("ab   "));
  EXPECT_EQ(rs.value(5, "GRANDE").asText().size(), 30000);
  EXPECT_EQ(rs.value(0, "DT").asText(), QByteArray("2024-01-31 00:00:00"));
  EXPECT_EQ(rs.value(0, "B").asText(), QByteArray("corpo"));
  EXPECT_TRUE(rs.value(1, "V").isNull());
  EXPECT_EQ(rs.value(0, "L").asInteger(), 1);

  // A copy and its original change apart: the copy's edit leaves rs row 0 as "xx", and rs's edit
  // of row 1 does not reach the copy.
  RowSet copia = rs;
  copia.setValue(0, 4, fb::Value("mudou"));
  // The appended row gives only two values, so the copy's row 5999 is NULL from column 2 on, and
  // rs keeps 5999 rows.
  copia.appendRow(std::vector<fb::Value>{fb::Value(1), fb::Value("nova")});
  rs.setValue(1, 4, fb::Value("outra"));
  EXPECT_EQ(copia.value(0, 4).asText(), QByteArray("mudou"));
  EXPECT_TRUE(copia.value(1, 4).isNull());
  EXPECT_EQ(copia.value(5999, 4).asText(), QByteArray());
  EXPECT_TRUE(copia.value(5999, 4).isNull());
  EXPECT_EQ(copia.value(5999, 1).asText(), QByteArray("nova"));
  EXPECT_EQ(rs.value(0, 4).asText(), QByteArray("xx"));
  EXPECT_EQ(rs.value(1, 4).asText(), QByteArray("outra"));
  EXPECT_EQ(rs.rowCount(), 5999);
}

// One prepared statement run again and again with values whose types and lengths change
// (the input layout is kept only while they repeat): each row is stored as given, and a
// text too long for its column still fails as the engine reports it.
TEST_F(DataModuleTest, APreparedStatementTakesValuesOfChangingTypesAndLengths) {
  fb::Statement ins = fb::Statement::prepare(b.dm.attachment(), b.dm.transaction(),
                                             "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('01', :i, :d)");
  // The types and lengths change from row to row: text, 40 characters, NULL, empty text, an
  // integer item and an integer description.
  const std::vector<std::pair<fb::Value, fb::Value>> linhas = {
      {"a", "curta"}, {"b", QByteArray(40, 'x')}, {"c", fb::Value()}, {"d", ""}, {5, "numero"}, {"f", 12},
      {"g", "curta"}};
  for (const auto &[it, dscr] : linhas) {
    ins.setParameter("i", it);
    ins.setParameter("d", dscr);
    ins.execute(b.dm.transaction());
  }
  ins.setParameter("i", "z");
  ins.setParameter("d", QByteArray(41, 'y'));
  // 41 characters is one more than the 40 that were accepted above, and the engine's error comes
  // through as fb::Error.
  EXPECT_THROW(ins.execute(b.dm.transaction()), fb::Error);
  // The statement can still be used after the failed run.
  ins.setParameter("d", "depois");
  ins.execute(b.dm.transaction());
  Query &q = b.dm.RUX_IBQuery;
  q.setSql("SELECT TRIM(CDN_IT) || '=' || COALESCE(CDN_DSCR, '<null>') FROM S_CDN WHERE CDN_TB = '01' ORDER BY 1");
  q.open();
  QList<QByteArray> lidas;
  for (; !q.eof(); q.next()) lidas << q.field(0).asText();
  q.close();
  // Ordered as text, so "5=numero" comes first. The failed row is absent.
  EXPECT_EQ(lidas, (QList<QByteArray>{"5=numero", "a=curta", "b=" + QByteArray(40, 'x'), "c=<null>", "d=", "f=12",
                                      "g=curta", "z=depois"}));
}

TEST_F(DataModuleTest, ACursorOutlivesTheMoveAndTheFreeOfItsStatement) {
  for (const char *n : {"a", "b"})
    b.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('01', :i, :d)", {{"i", n}, {"d", n}});
  auto stmt = std::make_unique<fb::Statement>(fb::Statement::prepare(
      b.dm.attachment(), b.dm.transaction(), "SELECT CDN_DSCR, CAST(NULL AS INTEGER) AS N FROM S_CDN ORDER BY 1"));
  fb::ResultSet rs = stmt->open(b.dm.transaction());
  // Both the move and the free of the statement come after the cursor is opened, yet the cursor
  // still fetches.
  fb::Statement moved = std::move(*stmt);
  stmt.reset();
  ASSERT_TRUE(rs.fetch());
  EXPECT_EQ(rs.value(0).asText(), QByteArray("a"));
  // NULL is no value, read as zero only where the reader says so.
  EXPECT_FALSE(rs.value(1).integer().has_value());
  EXPECT_EQ(rs.value(1).asIntegerOr(0), 0);
  EXPECT_THROW(rs.value(1).asInteger(), fb::ConversionError);
  // Asking for a column past the last one is a programming error.
  EXPECT_THROW(rs.value(2), std::logic_error);
  rs.close();
}

// Misuse raises std::logic_error, not fb::Error: an unknown parameter on a query or a statement,
// an unknown field, and ping on an attachment that was never attached.
TEST_F(DataModuleTest, ProgrammingErrorsAreLogicErrorsNotDatabaseErrors) {
  Query &q = b.dm.RUX_IBQuery;
  q.setSql("SELECT CTR_NOME FROM S_CTR WHERE CTR_NOME = :nome");
  EXPECT_THROW(q.setParam("outro", "x"), std::logic_error);
  q.setParam("nome", "x");
  q.open();
  EXPECT_THROW(q.field("NADA"), std::logic_error);
  q.close();
  fb::Statement s =
      fb::Statement::prepare(b.dm.attachment(), b.dm.transaction(), "SELECT 1 FROM RDB$DATABASE WHERE 1 = :um");
  EXPECT_THROW(s.setParameter("dois", 2), std::logic_error);
  fb::Attachment fechada;
  EXPECT_THROW(fechada.ping(), std::logic_error);
}

// The default error box shows the engine's English text after the system's own
// sentence; an error of the program's own is shown as it stands.
TEST(ErroPadrao, TextoDoBancoDepoisDaFraseDoSistema) {
  BancoTeste b;
  // Protegido returns false when the call throws, and makes one message request for each failure;
  // the mensagens of the fixture record them.
  EXPECT_FALSE(Protegido([&] { b.dm.exec("SELECT X FROM NAO_EXISTE"); }));
  EXPECT_FALSE(Protegido([] { throw std::runtime_error("Folha inválida!"); }));
  ASSERT_EQ(b.mensagens.pedidos().size(), 2u);
  const QString t = b.mensagens.pedidos()[0].texto;
  EXPECT_TRUE(t.startsWith(QString::fromUtf8("Erro no banco de dados:\r"))) << t.toStdString();
  EXPECT_TRUE(t.contains("NAO_EXISTE")) << t.toStdString();
  // An error that does not come from the database is shown as its own text, with no sentence
  // before it.
  EXPECT_EQ(b.mensagens.pedidos()[1].texto, QString::fromUtf8("Folha inválida!"));
}
