// The upgrade chain over databases at earlier markers, built by the tests with the
// layout of their time and a few seeded rows; the two production corrections; the
// next patient id.

#include "core/db/atualiza_banco.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/db/paciente_id.h"
#include "tests/core/esquema.h"
#include "tests/support/fixtures.h"

namespace {

using Linhas = std::vector<std::string>;

// Each step reports success as this prefix followed by its step name, for example the prefix then
// "0104"; `sucessos` rebuilds the expected list the same way.
const QString kSucesso = QStringLiteral("OK. BANCO DE DADOS ATUALIZADO COM SUCESSO - ");

// Every row of `sql`, its columns trimmed and joined by "|" (NULL as "NULL").
Linhas linhas(TRUX_Data_Module &dm, const QByteArray &sql) {
  // The query is opened, read up to `eof()` and closed before returning, so each call leaves no
  // open cursor behind for the next statement on `dm`.
  Query q(dm, "Teste");
  q.setSql(sql);
  Linhas out;
  for (q.open(); !q.eof(); q.next()) {
    std::string l;
    for (int i = 0; i < static_cast<int>(q.columns().size()); ++i) {
      const fb::Value v = q.field(i);
      // The separator goes before every column but the first. A row of 'A', NULL and ' x ' gives
      // "A|NULL|x". A value that trims to nothing leaves an empty field, as in "01|99|", which is
      // not the same as "NULL".
      l += (i ? "|" : "") + (v.isNull() ? std::string("NULL") : texto::Trim(v.asText()).toStdString());
    }
    out.push_back(l);
  }
  q.close();
  return out;
}

std::string um(TRUX_Data_Module &dm, const QByteArray &sql) {
  const Linhas l = linhas(dm, sql);
  return l.empty() ? std::string("<none>") : l.front();
}

// Each statement is committed on its own. DDL therefore takes effect before the next statement
// uses the new layout, and a statement that fails leaves the earlier ones committed.
void executa(TRUX_Data_Module &dm, std::initializer_list<QByteArray> sqls) {
  for (const QByteArray &s : sqls) {
    dm.exec(s);
    dm.commit();
  }
}

// The table and column names are pasted into the SQL text. Callers pass them in upper case, the
// form these system tables store them in. The result is true only when the count is exactly "1".
bool existeColuna(TRUX_Data_Module &dm, const char *tabela, const char *coluna) {
  return um(dm, "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + QByteArray(tabela) +
                    "' AND RDB$FIELD_NAME = '" + QByteArray(coluna) + "'") == "1";
}

// The success messages of the steps from `de` to `ate` in the order of the sequence.
QStringList sucessos(const QStringList &passos) {
  // The step names keep their order, so comparing the lists with `textos()` checks both which
  // steps ran and the order they ran in.
  QStringList out;
  for (const QString &p : passos) out << kSucesso + p;
  return out;
}
// Builds step names from `de` to `ate`, both inclusive. For example, numerados(109, 111) gives
// "0109", "01.10", "0111": step 110 is the one name that breaks the plain "0" + number pattern.
QStringList numerados(int de, int ate) {
  QStringList out;
  for (int i = de; i <= ate; ++i) out << (i == 110 ? QStringLiteral("01.10") : QStringLiteral("0%1").arg(i));
  return out;
}

// A marker that stops the chain as soon as it is set to `alvo`: the database is then
// left at that marker, as a database of that version would be.
struct Parada {};
// Keeps the marker in memory like `MarcadorEmMemoria`, but `define` raises `Parada` when the chain
// sets the target value, so control leaves `AtualizaVersaoBanco` at that step.
class ParaEm : public MarcadorVersao {
 public:
  ParaEm(QByteArray inicial, QByteArray alvo) : texto_(std::move(inicial)), alvo_(std::move(alvo)) {}
  QByteArray texto() const override { return texto_; }
  // The new value is stored before the throw, so `texto()` already reports the target when the
  // exception leaves the chain.
  void define(const QByteArray &m) override {
    texto_ = m;
    if (m == alvo_) throw Parada{};
  }

 private:
  QByteArray texto_, alvo_;
};

// A database made by CriaBanco and brought by the chain exactly to `marcador`.
class BancoEm : public BancoTeste {
 public:
  // Starts from the marker the fresh database carries and runs the chain until the target is set.
  // A target that the chain never sets makes `AtualizaVersaoBanco` return normally, and
  // construction then fails with `runtime_error`.
  explicit BancoEm(const QByteArray &alvo) {
    ParaEm m(MarcadorDoBanco(dm), alvo);
    try {
      AtualizaVersaoBanco(dm, m);
    } catch (const Parada &) {
      // Only the target's own run is cleared, so later `textos()` holds just the messages of the
      // steps a test runs afterwards.
      mensagens.limpa();
      return;
    }
    throw std::runtime_error("the chain did not pass the marker");
  }
  // Runs the chain from the stored marker, as a start-up does.
  bool atualiza() {
    // The in-memory marker is first reset to the value stored in the database, so the run starts
    // where an earlier run or a failed step left the database. The return value is the chain's own
    // true or false.
    marcador.define(MarcadorDoBanco(dm));
    return AtualizaVersaoBanco(dm, marcador);
  }
  // Default-constructed. It holds whatever the last `atualiza` left, so tests read it after a run
  // to see the marker the chain ended on.
  MarcadorEmMemoria marcador;
};

// A database of an early version, built by hand on the empty template: the layout
// before step Beta3, without anything a later step adds.
class BancoBeta {
 public:
  // `cadcns`: the CREATE TABLE of the patient register of that database.
  BancoBeta(const QByteArray &inicial, const QByteArray &cadcns) {
    // The empty template is copied into the test folder and connected. A failed connection throws
    // with the driver's last error text, so a broken setup stops before any table is created.
    pasta.copiaModelo();
    dm.ApontaBanco(pasta.path());
    if (!dm.ConectaBanco()) throw std::runtime_error(dm.ultimoErro().toStdString());
    executa(
        dm,
        {
            "CREATE TABLE S_CTR (CTR_MVM VARCHAR(6), CTR_TAB VARCHAR(10), CTR_TIPO CHAR(1), CTR_CODUNI VARCHAR(7), "
            "CTR_NOME VARCHAR(30), CTR_SIGL VARCHAR(6), CTR_CGC VARCHAR(14), CTR_NMSS VARCHAR(40), CTR_UF VARCHAR(2), "
            "CTR_MN VARCHAR(6))",
            "CREATE TABLE S_PRD (PRD_UID VARCHAR(7), PRD_CMP VARCHAR(6), PRD_CNSMED VARCHAR(15), PRD_CBO VARCHAR(6), "
            "PRD_FLH VARCHAR(3), PRD_SEQ VARCHAR(2), PRD_PA VARCHAR(10), PRD_CNSPAC VARCHAR(15), PRD_NMPAC "
            "VARCHAR(30), "
            "PRD_DTNASC VARCHAR(8), PRD_SEXO VARCHAR(1), PRD_IBGE VARCHAR(6), PRD_DTATEN VARCHAR(8), PRD_CID "
            "VARCHAR(4), "
            "PRD_IDADE VARCHAR(3), PRD_QT_P DOUBLE PRECISION, PRD_CATEN VARCHAR(2), PRD_NAUT VARCHAR(13), "
            "PRD_ORG VARCHAR(3), PRD_MVM VARCHAR(6), PRD_FLPA VARCHAR(1), PRD_FLCBO VARCHAR(1), PRD_FLCA VARCHAR(1), "
            "PRD_FLIDA VARCHAR(1), PRD_FLQT VARCHAR(1), PRD_FLER VARCHAR(1), PRD_FLMUN VARCHAR(1), PRD_FLCID "
            "VARCHAR(1), "
            "PRD_RACA VARCHAR(1))",
            "CREATE INDEX S_PRD01 ON S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ)",
            "CREATE INDEX S_PRD02 ON S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_CNSMED, PRD_CBO, PRD_FLH, PRD_SEQ)",
            "CREATE TABLE SYSUAF (USERNAME CHAR(15) NOT NULL, SENHA VARCHAR(45) NOT NULL)",
            "ALTER TABLE SYSUAF ADD CONSTRAINT SYSUAF01 PRIMARY KEY (USERNAME)",
            "CREATE TABLE ACESSO (USERNAME CHAR(15) NOT NULL, MODULO CHAR(10) NOT NULL, ROTINA CHAR(10) NOT NULL, "
            "FUNCAO CHAR(10) NOT NULL)",
            "ALTER TABLE ACESSO ADD CONSTRAINT ACESSO01 PRIMARY KEY (USERNAME, MODULO, ROTINA, FUNCAO)",
            "CREATE TABLE APLICAC (MODULO CHAR(10) NOT NULL, ROTINA CHAR(10) NOT NULL, FUNCAO CHAR(10) NOT NULL, "
            "DESCRICAO VARCHAR(40))",
            "ALTER TABLE APLICAC ADD CONSTRAINT APLICAC01 PRIMARY KEY (MODULO, ROTINA, FUNCAO)",
            "CREATE TABLE S_PA (PA_ID CHAR(9), PA_DV CHAR(1), PA_TOTAL DOUBLE PRECISION, PA_DC VARCHAR(60), "
            "PA_RUB VARCHAR(4), PA_TPCC CHAR(1), PA_AUX VARCHAR(20), PA_SP DOUBLE PRECISION, PA_SA DOUBLE PRECISION, "
            "PA_CPX VARCHAR(4), PA_CTF VARCHAR(4), PA_DOC CHAR(1), PA_IDADEMX SMALLINT, PA_IDADEMN SMALLINT, "
            "PA_SEXO CHAR(1), PA_QTDMAX DOUBLE PRECISION)",
            "CREATE INDEX S_PA01 ON S_PA (PA_ID)",
            "CREATE TABLE S_CDN (CDN_TB CHAR(2) NOT NULL, CDN_IT CHAR(8) NOT NULL, CDN_DSCR VARCHAR(40), CDN_AUX "
            "CHAR(1))",
            "ALTER TABLE S_CDN ADD CONSTRAINT S_CDN01 PRIMARY KEY (CDN_TB, CDN_IT)",
            "CREATE TABLE S_PACID (PACID_PA CHAR(9) NOT NULL, PACID_CID CHAR(4) NOT NULL, PACID_AUX CHAR(1))",
            "CREATE INDEX S_PACID01 ON S_PACID (PACID_PA, PACID_CID)",
            "CREATE TABLE S_PACBO (PACBO_PA CHAR(9) NOT NULL, PACBO_CBO CHAR(6) NOT NULL, PACBO_AUX CHAR(1))",
            "CREATE INDEX S_PACBO01 ON S_PACBO (PACBO_PA, PACBO_CBO)",
            "CREATE TABLE CADMUN (CODUF CHAR(2) NOT NULL, CODMUNIC CHAR(4) NOT NULL, NOME VARCHAR(40), CONDIC CHAR(2), "
            "DTHABIL VARCHAR(6), AUX CHAR(1))",
            "ALTER TABLE CADMUN ADD CONSTRAINT CADMUN01 PRIMARY KEY (CODUF, CODMUNIC)",
            "CREATE TABLE S_CID (CD_COD VARCHAR(4), OPC CHAR(1), CAT CHAR(1), SUBCAT CHAR(1), CD_DESCR VARCHAR(50), "
            "RESTRSEXO CHAR(1), CAMPOS_RAD VARCHAR(3), ESTADIO CHAR(1), REPETE_RAD CHAR(1), AUX CHAR(1))",
            "CREATE INDEX S_CID01 ON S_CID (CD_COD)",
            // Older forms of tables that steps replace.
            "CREATE TABLE S_PRD_TEMP (PRD_UID CHAR(7), PRD_VELHO VARCHAR(5))",
            "CREATE TABLE S_PAPA (PAPA_CMP CHAR(6))",
            cadcns,
        });
    // Seeds the first 20 entries of `kAplicacoes` with a blank FUNCAO. The upgrade adds one more
    // entry, which is why the Beta2 test expects 21 rows.
    for (int i = 0; i < 20; ++i)
      dm.exec("INSERT INTO APLICAC (MODULO, ROTINA, FUNCAO, DESCRICAO) VALUES (:m, :r, ' ', :d)",
              {{"m", kAplicacoes[i].modulo}, {"r", kAplicacoes[i].rotina}, {"d", kAplicacoes[i].descricao}});
    // The single S_CTR row carries the starting marker in CTR_TAB. `atualiza` reads it back
    // through `MarcadorDoBanco`, so `inicial` decides which Beta steps are still due.
    dm.exec("INSERT INTO S_CTR (CTR_MVM, CTR_TAB) VALUES ('202401', :m)", {{"m", inicial}});
    // One row has PRD_RACA '1' and the other NULL. After the upgrade both read "99", so the tests
    // cover a set value and a missing one.
    dm.exec(
        "INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_RACA) "
        "VALUES ('ZOK', '2000001', '202401', '001', '01', '1')");
    dm.exec(
        "INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_RACA) "
        "VALUES ('ZOK', '2000001', '202401', '001', '02', NULL)");
    // Two procedures with different PA_QTDMAX. After the upgrade both carry 'S' in PA_IDEZOK and
    // PA_EXIGCBO.
    dm.exec("INSERT INTO S_PA (PA_ID, PA_DV, PA_QTDMAX) VALUES ('030101001', '0', 3)");
    dm.exec("INSERT INTO S_PA (PA_ID, PA_DV, PA_QTDMAX) VALUES ('030101002', '1', 1)");
    dm.commit();
  }
  bool atualiza() {
    marcador.define(MarcadorDoBanco(dm));
    return AtualizaVersaoBanco(dm, marcador);
  }
  // Members are destroyed in reverse order, so `dm` (declared after `pasta`) closes its connection
  // before the folder holding the database file goes away.
  PastaTeste pasta;
  MensagensGravadas mensagens;
  TRUX_Data_Module dm;
  MarcadorEmMemoria marcador;
};

// The schema of the current version with the differences that upgraded databases keep.
Esquema esperadoAtualizado() {
  // Starts from the schema of a fresh database and swaps in the column types and index names that
  // upgraded databases keep.
  Esquema e = EsquemaEsperado();
  auto troca = [](std::string &s, const std::string &de, const std::string &para) {
    const auto p = s.find(de);
    // A failing ASSERT returns only from the lambda. That change is skipped, the text that was not
    // found is reported, and the rest of the schema is still built.
    ASSERT_NE(p, std::string::npos) << de;
    s.replace(p, de.size(), para);
  };
  // Upgraded CADCNS and S_PA keep VARCHAR where a fresh database has CHAR. S_PRD goes the other
  // way, and the two S_PRD_TEMP indices keep names with an extra underscore.
  troca(e["CADCNS"].colunas, "RACA CHAR(2)", "RACA VARCHAR(2)");
  troca(e["CADCNS"].colunas, "CEPPCN CHAR(8)", "CEPPCN VARCHAR(8)");
  troca(e["S_PA"].colunas, "PA_IDEZOK CHAR(1)", "PA_IDEZOK VARCHAR(1)");
  troca(e["S_PRD"].colunas, "PRD_SERVICO VARCHAR(3)", "PRD_SERVICO CHAR(3)");
  troca(e["S_PRD"].colunas, "PRD_CLASSIFICACAO VARCHAR(3)", "PRD_CLASSIFICACAO CHAR(3)");
  troca(e["S_PRD_TEMP"].indices, "S_PRD_TEMP01", "S_PRD_TEMP_01");
  troca(e["S_PRD_TEMP"].indices, "S_PRD_TEMP02", "S_PRD_TEMP_02");
  return e;
}

// CADCNS at Beta2: keyed on CNS, without RACA or ID_CADCNS. Both columns come from later steps,
// and the tests read them after the upgrade.
const char *const kCadcnsBeta2 =
    "CREATE TABLE CADCNS (CNS CHAR(15) NOT NULL, NOME VARCHAR(30) NOT NULL, DTNASC CHAR(8), SEXO CHAR(1), "
    "IBGE CHAR(6), CONSTRAINT CADCNS01 PRIMARY KEY (CNS))";

}  // namespace

// --- from the early versions ---------------------------------------------------------

TEST(AtualizaBanco, FromBeta2EveryStepRunsAndTheSchemaIsTheUpgradedOne) {
  BancoBeta b("Beta2", kCadcnsBeta2);
  // The patients are inserted out of card order. The ids follow the card, not the insertion: ALICE
  // (…001) gets 1 and BRUNO (…002) gets 2, leaving the generator at 2.
  executa(b.dm, {"INSERT INTO CADCNS (CNS, NOME, SEXO) VALUES ('700000000000002', 'BRUNO', 'M')",
                 "INSERT INTO CADCNS (CNS, NOME, SEXO) VALUES ('700000000000001', 'ALICE', 'F')"});
  ASSERT_TRUE(b.atualiza());
  // From Beta2 there are two Beta steps, then 0100 to 0121 with 0110 spelled "01.10": 24 messages
  // in all.
  EXPECT_EQ(b.mensagens.textos(), sucessos(QStringList{"BETA3", "BETA4"} + numerados(100, 121)));
  EXPECT_EQ(b.marcador.texto(), QByteArray("0121"));
  EXPECT_EQ(MarcadorDoBanco(b.dm), QByteArray("0121"));
  ComparaEsquema(LeEsquema(b.dm), esperadoAtualizado(), true);
  EXPECT_EQ(LeGeradores(b.dm), "GEN_ID_CADCNS");

  // Both the '1' and the NULL PRD_RACA end as "99". PRD_INE exists after the upgrade but trims to
  // empty rather than NULL.
  EXPECT_EQ(linhas(b.dm, "SELECT PRD_SEQ, PRD_RACA, PRD_INE FROM S_PRD ORDER BY PRD_SEQ"),
            (Linhas{"01|99|", "02|99|"}));
  EXPECT_EQ(linhas(b.dm, "SELECT CNS, RACA, ID_CADCNS FROM CADCNS ORDER BY ID_CADCNS"),
            (Linhas{"700000000000001|99|1", "700000000000002|99|2"}));
  EXPECT_EQ(linhas(b.dm, "SELECT PA_ID, PA_IDEZOK, PA_EXIGCBO, PA_CMP FROM S_PA ORDER BY PA_ID"),
            (Linhas{"030101001|S|S|NULL", "030101002|S|S|NULL"}));
  EXPECT_EQ(um(b.dm, "SELECT DESCRICAO FROM APLICAC WHERE MODULO = 'IMP' AND ROTINA = 'DUP'"), "Importacao Duplicada");
  EXPECT_EQ(um(b.dm, "SELECT COUNT(*) FROM APLICAC"), "21");
  // An increment of 0 reads the generator without advancing it, so the check does not disturb
  // later ids.
  EXPECT_EQ(um(b.dm, "SELECT GEN_ID(GEN_ID_CADCNS, 0) FROM RDB$DATABASE"), "2");
}

TEST(AtualizaBanco, BeforeBeta2TheOldPatientRegisterIsReplacedKeepingItsPatients) {
  BancoBeta b("Beta1", "CREATE TABLE CADCNS (CNS VARCHAR(20), NOME VARCHAR(40), SEXO CHAR(1), FONE VARCHAR(10))");
  executa(b.dm, {"INSERT INTO CADCNS (CNS, NOME, SEXO) VALUES ('700000000000009', "
                 "'MARIA DA CONCEICAO DOS SANTOS PEREIRA', 'F')",
                 "INSERT INTO CADCNS (CNS, NOME, SEXO) VALUES ('700000000000009', 'OUTRA MARIA', 'F')",
                 "INSERT INTO CADCNS (CNS, NOME, SEXO) VALUES ('700000000000008', 'JOAO', 'M')",
                 "INSERT INTO CADCNS (CNS, NOME, SEXO) VALUES (NULL, 'SEM CARTAO', 'M')"});
  // Four rows go in and two come out. The second row for card …009 and the row with no card are
  // gone. The name is cut to 30 characters, "MARIA DA CONCEICAO DOS SANTOS " with its trailing
  // space, which `linhas` then trims.
  ASSERT_TRUE(b.atualiza());
  // A Beta1 marker adds the BETA2 step ahead of the others.
  EXPECT_EQ(b.mensagens.textos(), sucessos(QStringList{"BETA2", "BETA3", "BETA4"} + numerados(100, 121)));
  ComparaEsquema(LeEsquema(b.dm), esperadoAtualizado(), true);
  // One row per card (the first one), the name cut to the new width.
  EXPECT_EQ(linhas(b.dm, "SELECT CNS, NOME, SEXO, DTNASC, ID_CADCNS FROM CADCNS ORDER BY CNS"),
            (Linhas{"700000000000008|JOAO|M|NULL|1", "700000000000009|MARIA DA CONCEICAO DOS SANTOS|F|NULL|2"}));
}

TEST(AtualizaBanco, BetaMarkersRunOnlyTheBetaStepsStillDue) {
  // "Beta3": Beta4 and the numbered steps; a marker not starting with "B" skips all three.
  BancoBeta b("Beta3", kCadcnsBeta2);
  // Gives S_PRD the two-character PRD_RACA of a Beta3 database, with a value of its own that would
  // show if that step ran again.
  executa(b.dm, {"ALTER TABLE S_PRD ALTER PRD_RACA TYPE VARCHAR(2)", "UPDATE S_PRD SET PRD_RACA = '05'"});
  ASSERT_TRUE(b.atualiza());
  EXPECT_EQ(b.mensagens.textos(), sucessos(QStringList{"BETA4"} + numerados(100, 121)));
  EXPECT_EQ(linhas(b.dm, "SELECT PRD_RACA FROM S_PRD"), (Linhas{"05", "05"}));  // Beta3 did not run again
}

// --- from the numbered versions ------------------------------------------------------

TEST(AtualizaBanco, From0103EighteenStepsAndTheNextStartUpRunsNone) {
  // `BancoTeste` starts at 0103, so 0104 to 0121 run, 18 steps counting "01.10". Each message is
  // informational. A second run from the stored marker must produce no message at all.
  BancoTeste b;
  MarcadorEmMemoria m(MarcadorDoBanco(b.dm));
  ASSERT_TRUE(AtualizaVersaoBanco(b.dm, m));
  EXPECT_EQ(b.mensagens.textos(), sucessos(numerados(104, 121)));
  for (const PedidoMensagem &p : b.mensagens.pedidos()) EXPECT_EQ(p.tipo, TipoMensagem::Informacao);
  EXPECT_EQ(m.texto(), QByteArray("0121"));
  b.mensagens.limpa();
  // The marker is read again from the database, so this also checks that the stored marker moved
  // to 0121.
  MarcadorEmMemoria m2(MarcadorDoBanco(b.dm));
  ASSERT_TRUE(AtualizaVersaoBanco(b.dm, m2));
  EXPECT_TRUE(b.mensagens.pedidos().empty());
}

TEST(AtualizaBanco, From0112TeamsAreSplitAndPatientsDeduplicatedAndNumbered) {
  BancoEm b("0112");
  // PRD_EQUIPE is split into sequence and area: '000012340042' gives PRD_EQP_SEQ '00001234' and
  // PRD_EQP_AREA '0042'. Rows are grouped by organisation, professional and sheet, as the expected
  // rows below show.
  const char *prd = "INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_CNSMED, PRD_CBO, PRD_EQUIPE) ";
  executa(
      b.dm,
      {
          prd + QByteArray(
                    "VALUES ('ZKI', '2000001', '202401', '001', '01', '800000000000001', '225125', '000012340042')"),
          prd + QByteArray(
                    "VALUES ('ZKI', '2000001', '202401', '001', '02', '800000000000001', '225125', '000012340042')"),
          prd + QByteArray("VALUES ('ZKI', '2000001', '202401', '001', '03', '800000000000001', '225125', NULL)"),
          prd + QByteArray(
                    "VALUES ('ZKI', '2000001', '202401', '002', '01', '800000000000001', '225125', '000000090009')"),
          prd + QByteArray(
                    "VALUES ('ZKI', '2000001', '202401', '002', '02', '800000000000001', '225125', '000000010001')"),
          prd + QByteArray("VALUES ('ZKI', '2000001', '202401', '001', '01', '800000000000002', '225125', '')"),
          prd + QByteArray("VALUES ('ZOK', '2000001', '202401', '001', '01', NULL, NULL, '000055550055')"),
      });
  // Exact duplicates collapse to one row, even when they hold NULLs (CARLOS). Rows that differ in
  // sex or birth date stay apart and each gets its own id, in card order.
  const char *cns = "INSERT INTO CADCNS (CNS, NOME, DTNASC, SEXO, RACA, IBGE, ETNIA, NACIONALIDADE) VALUES ";
  executa(b.dm, {
                    cns + QByteArray("('700000000000001', 'ANA', '19800101', 'F', '01', '355030', NULL, NULL)"),
                    cns + QByteArray("('700000000000001', 'ANA', '19800101', 'F', '01', '355030', NULL, NULL)"),
                    cns + QByteArray("('700000000000001', 'ANA', '19800101', 'M', '01', '355030', NULL, NULL)"),
                    cns + QByteArray("('700000000000003', 'CARLOS', NULL, 'M', '99', '355030', NULL, '010')"),
                    cns + QByteArray("('700000000000003', 'CARLOS', NULL, 'M', '99', '355030', NULL, '010')"),
                    cns + QByteArray("('700000000000002', 'BEATRIZ', '19900505', 'F', '99', NULL, NULL, NULL)"),
                    cns + QByteArray("('700000000000002', 'BEATRIZ', '19900506', 'F', '99', NULL, NULL, NULL)"),
                });
  ASSERT_TRUE(b.atualiza());
  EXPECT_EQ(b.mensagens.textos(), sucessos(numerados(113, 121)));

  EXPECT_EQ(linhas(b.dm,
                   "SELECT PRD_ORG, PRD_FLH, PRD_SEQ, PRD_CNSMED, PRD_EQP_SEQ, PRD_EQP_AREA FROM S_PRD "
                   "ORDER BY PRD_ORG, PRD_CNSMED, PRD_FLH, PRD_SEQ"),
            (Linhas{
                "ZKI|001|01|800000000000001|00001234|0042", "ZKI|001|02|800000000000001|00001234|0042",
                "ZKI|001|03|800000000000001|00001234|0042",  // same sheet, no code of its own
                "ZKI|002|01|800000000000001|00000009|0009",  // two codes on one sheet: the highest
                "ZKI|002|02|800000000000001|00000009|0009",
                "ZKI|001|01|800000000000002|NULL|NULL",  // another professional's sheet
                "ZOK|001|01|NULL|NULL|NULL",             // consolidated lines are not split
            }));
  EXPECT_EQ(linhas(b.dm, "SELECT CNS, SEXO, DTNASC, ID_CADCNS FROM CADCNS ORDER BY ID_CADCNS"),
            (Linhas{
                "700000000000001|F|19800101|1",
                "700000000000001|M|19800101|2",  // another sex stays
                "700000000000002|F|19900505|3",  // tied in the numbering order: one id each
                "700000000000002|F|19900506|4",
                "700000000000003|M|NULL|5",  // duplicates with NULLs became one
            }));
  // Five ids were handed out, and the generator is left at the highest of them.
  EXPECT_EQ(um(b.dm, "SELECT GEN_ID(GEN_ID_CADCNS, 0) FROM RDB$DATABASE"), "5");
}

TEST(AtualizaBanco, From0113RowsWithoutIdAreNumberedAfterTheHighest) {
  BancoEm b("0113");
  // The row stored with id 10 keeps it. The rest are numbered from 11 in card order: DIEGO (…004)
  // gets 11, and EVA (…005), whose duplicate collapsed, gets 12.
  executa(b.dm, {"INSERT INTO CADCNS (CNS, NOME, ID_CADCNS) VALUES ('700000000000001', 'ANA', 10)",
                 "INSERT INTO CADCNS (CNS, NOME) VALUES ('700000000000005', 'EVA')",
                 "INSERT INTO CADCNS (CNS, NOME) VALUES ('700000000000005', 'EVA')",
                 "INSERT INTO CADCNS (CNS, NOME) VALUES ('700000000000004', 'DIEGO')"});
  ASSERT_TRUE(b.atualiza());
  EXPECT_EQ(b.mensagens.textos(), sucessos(numerados(114, 121)));
  EXPECT_EQ(linhas(b.dm, "SELECT NOME, ID_CADCNS FROM CADCNS ORDER BY ID_CADCNS"),
            (Linhas{"ANA|10", "DIEGO|11", "EVA|12"}));
}

TEST(AtualizaBanco, From0120OnlyTheLastStepAndTheClassificationOfService103) {
  BancoEm b("0120");
  // Only rows with service '103' and classification '12' change to '012'. A '012' row is already
  // right, service '104' is untouched, and '121' is a different value, not a '12'.
  executa(
      b.dm,
      {
          "INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('202401', '030101001', '103', '12')",
          "INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('202401', '030101002', '103', '12')",
          "INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('202401', '030101003', '103', "
          "'012')",
          "INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('202401', '030101004', '104', '12')",
          "INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('202401', '030101005', '103', "
          "'121')",
          "INSERT INTO S_CID (CD_COD, CD_DESCR) VALUES ('A000', 'COLERA')",
      });
  ASSERT_TRUE(b.atualiza());
  EXPECT_EQ(b.mensagens.textos(), sucessos({"0121"}));
  EXPECT_EQ(
      linhas(b.dm, "SELECT PASRV_PA, PASRV_SRV, PASRV_CSF FROM S_PASRV ORDER BY PASRV_PA"),
      (Linhas{"030101001|103|012", "030101002|103|012", "030101003|103|012", "030101004|104|12", "030101005|103|121"}));
  // The S_CID row that already existed gets CMP_INI and CMP_FIM, both NULL.
  EXPECT_EQ(linhas(b.dm, "SELECT CD_COD, CMP_INI, CMP_FIM FROM S_CID"), (Linhas{"A000|NULL|NULL"}));
  b.dm.rollback();  // committed: a rollback keeps it
  // Three rows hold '012': the two rewritten ones and the one that already had it.
  EXPECT_EQ(um(b.dm, "SELECT COUNT(*) FROM S_PASRV WHERE PASRV_CSF = '012'"), "3");
}

TEST(AtualizaBanco, MarkerOutsideTheSequenceRunsNoStepButTheClosingCorrection) {
  BancoAtualizado b;
  executa(b.dm, {"INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) "
                 "VALUES ('202401', '030101001', '103', '12')"});
  const Esquema antes = LeEsquema(b.dm);
  // Empty, blank, unknown, below the range, above the range, and a lower-case Beta name. None of
  // them starts a step, and the marker comes back unchanged.
  for (const char *m : {"", "   ", "XYZ", "0099", "0122", "beta2"}) {
    SCOPED_TRACE(m);
    b.mensagens.limpa();
    MarcadorEmMemoria marcador(m);
    EXPECT_TRUE(AtualizaVersaoBanco(b.dm, marcador));
    EXPECT_TRUE(b.mensagens.pedidos().empty());
    EXPECT_EQ(marcador.texto(), QByteArray(m));
  }
  // After six runs the schema is the same, yet the S_PASRV classification was rewritten. The
  // closing correction runs whatever the marker is.
  EXPECT_EQ(LeEsquema(b.dm), antes);
  EXPECT_EQ(um(b.dm, "SELECT PASRV_CSF FROM S_PASRV"), "012");
}

// Authorization tables left by an earlier run in narrower widths (and one column short)
// are brought to the full widths in place, their rows kept; a second run changes nothing.
TEST(AtualizaBanco, AuthorizationTablesOfEarlierWidthsAreWidenedKeepingTheirRows) {
  BancoAtualizado b;
  b.dm.LiberaComandos();
  // S_MOL rebuilt with 39 one-character columns plus MOL_NUM and MOL_VARIA. MOL_RACA is left out,
  // and after the run it must exist and read NULL.
  QByteArray mol = "CREATE TABLE S_MOL (MOL_NUM VARCHAR(13) NOT NULL";
  for (const char *c :
       {"MOL_UID",    "MOL_EMISSA", "MOL_DTINIC", "MOL_DTFIM",  "MOL_TPATEN", "MOL_TPMOLQ", "MOL_NMPCN",  "MOL_MAEPCN",
        "MOL_NOMERE", "MOL_UFPCN",  "MOL_LOGPCN", "MOL_NUMPCN", "MOL_CPLPCN", "MOL_CEPPCN", "MOL_MUNPCN", "MOL_DTNASC",
        "MOL_SEXPCN", "MOL_CPFRES", "MOL_NMRES",  "MOL_CNSRES", "MOL_MOTCOB", "MOL_DTOBAL", "MOL_CPFDIR", "MOL_NMDIR",
        "MOL_CNSDIR", "MOL_CMP",    "MOL_FLER",   "MOL_INERPP", "MOL_SMTRD",  "MOL_PRIPAL", "MOL_CNSPCT", "MOL_CIDCA",
        "MOL_NPRONT", "MOL_CODSOL", "MOL_DTSOL",  "MOL_DTAUT",  "MOL_CODEMI", "MOL_CATEND", "MOL_MOLQAN"})
    mol += QByteArray(", ") + c + " VARCHAR(1)";
  mol += ", MOL_VARIA VARCHAR(100), CONSTRAINT S_MOL01 PRIMARY KEY (MOL_NUM))";
  // PA_LAUDO is dropped and re-added as VARCHAR(1). The seeded values are short enough to fit the
  // narrow widths, so the rows can go in before the widening.
  executa(b.dm, {"DROP TABLE S_MOL", "DROP TABLE S_PAP", "ALTER TABLE S_PA DROP PA_LAUDO", mol,
                 "CREATE TABLE S_PAP (PAP_NUM VARCHAR(13) NOT NULL, PAP_SEQ VARCHAR(2) NOT NULL, PAP_PA VARCHAR(9), "
                 "PAP_CBO VARCHAR(6), PAP_IDADE INTEGER, PAP_QT_P INTEGER, PAP_QT_A INTEGER, PAP_FLPA VARCHAR(1), "
                 "PAP_FLEMA VARCHAR(1), PAP_FLCBO VARCHAR(1), PAP_FLQT VARCHAR(1), PAP_FLER VARCHAR(1), "
                 "PAP_CNPJ VARCHAR(7), PAP_NFISC VARCHAR(7), PAP_CIDPRI VARCHAR(4), PAP_CIDSEC VARCHAR(4), "
                 "CONSTRAINT S_PAP01 PRIMARY KEY (PAP_NUM, PAP_SEQ))",
                 "ALTER TABLE S_PA ADD PA_LAUDO VARCHAR(1)",
                 "INSERT INTO S_MOL (MOL_NUM, MOL_NMPCN, MOL_VARIA) VALUES ('1000000000001', 'J', 'Q0123')",
                 "INSERT INTO S_PAP (PAP_NUM, PAP_SEQ, PAP_PA, PAP_CNPJ, PAP_QT_P) "
                 "VALUES ('1000000000001', '01', '030401001', '1234567', 3)",
                 "INSERT INTO S_PA (PA_ID, PA_CMP, PA_LAUDO) VALUES ('030401001', '201402', '3')"});

  // The second pass must change nothing: no message, marker still "0121", and the same schema as a
  // fresh database.
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    b.mensagens.limpa();
    MarcadorEmMemoria m("0121");
    ASSERT_TRUE(AtualizaVersaoBanco(b.dm, m));
    EXPECT_TRUE(b.mensagens.pedidos().empty());
    EXPECT_EQ(m.texto(), QByteArray("0121"));
    ComparaEsquema(LeEsquema(b.dm), EsquemaEsperado(), true);
  }
  EXPECT_EQ(linhas(b.dm, "SELECT MOL_NUM, MOL_NMPCN, MOL_VARIA, MOL_RACA FROM S_MOL"),
            (Linhas{"1000000000001|J|Q0123|NULL"}));
  EXPECT_EQ(linhas(b.dm, "SELECT PAP_SEQ, PAP_PA, PAP_CNPJ, PAP_QT_P FROM S_PAP"), (Linhas{"01|030401001|1234567|3"}));
  EXPECT_EQ(um(b.dm, "SELECT PA_LAUDO FROM S_PA WHERE PA_ID = '030401001'"), "3");
  // The widened columns take values of their full width.
  executa(b.dm, {"UPDATE S_MOL SET MOL_NMPCN = '" + QByteArray(30, 'X') + "', MOL_RACA = '99'",
                 "UPDATE S_PAP SET PAP_PA = '0304010014', PAP_CNPJ = '12345678000195'"});
}

TEST(AtualizaBanco, TheMarkerIsReadTrimmedFromTheLabel) {
  BancoEm b("0120");
  // The padded " 0120  " is taken as "0120", so exactly one step runs and the marker is stored
  // without the blanks.
  MarcadorEmMemoria m(" 0120  ");
  ASSERT_TRUE(AtualizaVersaoBanco(b.dm, m));
  EXPECT_EQ(b.mensagens.textos(), sucessos({"0121"}));
  EXPECT_EQ(m.texto(), QByteArray("0121"));
}

TEST(AtualizaBanco, HalfDoneChangesOfEarlierRunsAreBroughtForwardWithoutError) {
  BancoTeste b;
  // Columns, tables, an index and rows that steps 0104 to 0121 would create are already present.
  // The chain must still report all 18 steps and reach the fresh schema.
  executa(b.dm,
          {
              "ALTER TABLE S_PA ADD PA_EXIGCBO CHAR(1)",  // added, never set
              "ALTER TABLE S_PRD ADD PRD_ETNIA CHAR(4)",
              "CREATE TABLE CADMED (CADMED_CNS CHAR(15) NOT NULL, CADMED_NOME VARCHAR(30) NOT NULL)",
              "CREATE INDEX CADMED02 ON CADMED (CADMED_NOME)",
              "ALTER TABLE CADCNS DROP CONSTRAINT CADCNS01",
              "CREATE INDEX CADCNS02 ON CADCNS (CNS)",
              "ALTER TABLE CADCNS ADD ETNIA VARCHAR(4)",
              "ALTER TABLE S_PACID ADD PACID_CMP CHAR(6)",  // its index not yet re-created
              "ALTER TABLE S_PA ADD PA_CMP CHAR(6)",
              "DROP INDEX S_PA01",
              "CREATE TABLE S_PAREGR (REG_CMP CHAR(6) NOT NULL, REG_PA CHAR(9) NOT NULL, REG_REGRA CHAR(4) NOT NULL)",
              "CREATE TABLE S_CEP (CO_CEP CHAR(8) NOT NULL, CO_MUNICIPIO CHAR(6))",
              "ALTER TABLE S_CEP ADD CONSTRAINT S_CEP01 PRIMARY KEY (CO_CEP)",
              "ALTER TABLE S_PRD ADD PRD_INE VARCHAR(10)",
              "ALTER TABLE S_CID ADD CMP_INI VARCHAR(6)",
              "INSERT INTO S_PA (PA_ID, PA_EXIGCBO) VALUES ('030101001', NULL)",
              "INSERT INTO S_PA (PA_ID, PA_EXIGCBO) VALUES ('030101002', 'N')",
          });
  MarcadorEmMemoria m(MarcadorDoBanco(b.dm));
  ASSERT_TRUE(AtualizaVersaoBanco(b.dm, m));
  EXPECT_EQ(b.mensagens.textos(), sucessos(numerados(104, 121)));
  ComparaEsquema(LeEsquema(b.dm), EsquemaEsperado(), true);
  // The PA_EXIGCBO left NULL becomes 'S', and the 'N' already set is kept.
  EXPECT_EQ(linhas(b.dm, "SELECT PA_ID, PA_EXIGCBO FROM S_PA ORDER BY PA_ID"), (Linhas{"030101001|S", "030101002|N"}));
}

// --- failures ------------------------------------------------------------------------

TEST(AtualizaBanco, AFailingStep0113ReportsItsMarkerAndARerunCompletesIt) {
  BancoEm b("0112");
  // The trigger makes every UPDATE of S_PRD raise, so step 0113 fails while splitting teams.
  executa(b.dm, {
                    "INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_CNSMED, PRD_CBO, PRD_EQUIPE) "
                    "VALUES ('ZKI', '2000001', '202401', '001', '01', '800000000000001', '225125', '000012340042')",
                    "INSERT INTO CADCNS (CNS, NOME) VALUES ('700000000000001', 'ANA')",
                    "CREATE EXCEPTION E_TESTE 'falha de teste'",
                    // The team split fails after the team columns were added and committed.
                    "CREATE TRIGGER T_TESTE FOR S_PRD BEFORE UPDATE AS BEGIN EXCEPTION E_TESTE; END",
                });
  // Here the chain returns false rather than throwing. It leaves one error message naming the
  // step, and the marker stays at 0112 in memory and in the database.
  EXPECT_FALSE(b.atualiza());
  EXPECT_FALSE(b.dm.inTransaction());  // the failed step's pending work was rolled back
  ASSERT_EQ(b.mensagens.pedidos().size(), 1u);
  EXPECT_EQ(b.mensagens.pedidos()[0].tipo, TipoMensagem::Erro);
  EXPECT_EQ(b.mensagens.pedidos()[0].texto,
            QString::fromUtf8("ATENÇÃO : Problemas para atualizar a versão do banco de dados [0113]"));
  EXPECT_EQ(b.marcador.texto(), QByteArray("0112"));
  EXPECT_EQ(MarcadorDoBanco(b.dm), QByteArray("0112"));
  // What the step committed before the failure stays; the split did not happen.
  EXPECT_TRUE(existeColuna(b.dm, "S_PRD", "PRD_CNPJ"));
  EXPECT_EQ(um(b.dm, "SELECT PRD_EQP_SEQ FROM S_PRD"), "NULL");
  EXPECT_FALSE(existeColuna(b.dm, "CADCNS", "ID_CADCNS"));

  // With the trigger gone, the rerun starts from the stored 0112 and runs 0113 again, on top of
  // the columns it had already committed.
  executa(b.dm, {"DROP TRIGGER T_TESTE", "DROP EXCEPTION E_TESTE"});
  b.mensagens.limpa();
  ASSERT_TRUE(b.atualiza());
  EXPECT_EQ(b.mensagens.textos(), sucessos(numerados(113, 121)));
  EXPECT_EQ(um(b.dm, "SELECT PRD_EQP_SEQ || '/' || PRD_EQP_AREA FROM S_PRD"), "00001234/0042");
  EXPECT_EQ(um(b.dm, "SELECT ID_CADCNS FROM CADCNS"), "1");
  ComparaEsquema(LeEsquema(b.dm), EsquemaEsperado());
}

TEST(AtualizaBanco, AStepThatRaisesLeavesThePreviousMarkerAndIsRepeatedNextTime) {
  BancoTeste b;
  // The second addition of step 0105 fails after the first was committed.
  executa(b.dm, {"CREATE EXCEPTION E_TESTE 'falha de teste'",
                 "CREATE TRIGGER T_TESTE BEFORE ALTER TABLE AS BEGIN "
                 "IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') = 'S_PRD_TEMP') THEN EXCEPTION E_TESTE; END"});
  MarcadorEmMemoria m(MarcadorDoBanco(b.dm));
  // Unlike the 0113 case, this failure reaches the caller as `fb::Error`. Only 0104 reports
  // success, and the marker, in memory and stored, stops there.
  EXPECT_THROW(AtualizaVersaoBanco(b.dm, m), fb::Error);
  EXPECT_EQ(b.mensagens.textos(), sucessos({"0104"}));
  EXPECT_EQ(m.texto(), QByteArray("0104"));
  EXPECT_EQ(MarcadorDoBanco(b.dm), QByteArray("0104"));
  EXPECT_TRUE(existeColuna(b.dm, "S_PRD", "PRD_ETNIA"));
  EXPECT_FALSE(existeColuna(b.dm, "S_PRD_TEMP", "PRD_ETNIA"));

  // The pending work is rolled back before the cleanup DROPs, so they run and commit on their own.
  b.dm.rollback();
  executa(b.dm, {"DROP TRIGGER T_TESTE", "DROP EXCEPTION E_TESTE"});
  b.mensagens.limpa();
  // The same marker object, now at "0104", resumes with 0105. The step that failed runs again from
  // its start.
  ASSERT_TRUE(AtualizaVersaoBanco(b.dm, m));
  EXPECT_EQ(b.mensagens.textos(), sucessos(numerados(105, 121)));
  ComparaEsquema(LeEsquema(b.dm), EsquemaEsperado());
}

// --- the production corrections ------------------------------------------------------

TEST(AtualizaBanco, MarcaExcessoQtdPacienteMarksPatientTotalsAboveTheMaximum) {
  BancoAtualizado b;
  executa(b.dm, {"INSERT INTO S_PA (PA_CMP, PA_ID, PA_QTDMAX) VALUES ('202401', '030101001', 3)",
                 "INSERT INTO S_PA (PA_CMP, PA_ID, PA_QTDMAX) VALUES ('202401', '030101002', 0)"});
  struct Caso {
    const char *seq, *cmp, *pa, *cns;
    double qt;
    const char *esperado;
  };
  // The quantities are summed per month, procedure and card. The 10-character PRD_PA matches the
  // 9-character PA_ID '030101001' or '030101002'. For card …001, 2 + 2 = 4 > 3, so both of its
  // rows get "04". A card with 3 equals the maximum and is not marked. Rows without a card are
  // never marked.
  const Caso casos[] = {
      {"01", "202401", "0301010012", "700000000000001", 2, "04"},  // 2 + 2 > 3
      {"02", "202401", "0301010012", "700000000000001", 2, "04"},
      {"03", "202401", "0301010012", "700000000000002", 3, "NULL"},    // equal to the maximum
      {"04", "202401", "0301010099", "700000000000001", 100, "NULL"},  // no S_PA row
      {"05", "202401", "0301010020", "700000000000001", 1, "04"},      // maximum 0
      {"06", "202401", "0301010012", "", 10, "NULL"},                  // no card
      {"07", "202401", "0301010012", nullptr, 10, "NULL"},
      {"08", "202402", "0301010012", "700000000000001", 10, "NULL"},  // no S_PA row in that month
  };
  // A null `cns` becomes a NULL value, so the empty card and the missing card are both tested.
  for (const Caso &c : casos)
    b.dm.exec(
        "INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_FLH, PRD_SEQ, PRD_CMP, PRD_PA, PRD_CNSPAC, PRD_QT_P) "
        "VALUES ('ZKI', '2000001', '001', :seq, :cmp, :pa, :cns, :qt)",
        {{"seq", c.seq}, {"cmp", c.cmp}, {"pa", c.pa}, {"cns", c.cns ? fb::Value(c.cns) : fb::Value()}, {"qt", c.qt}});
  b.dm.commit();
  MarcaExcessoQtdPaciente(b.dm);
  b.dm.rollback();  // what it marked was committed
  const Linhas l = linhas(b.dm, "SELECT PRD_SEQ, PRD_ADVQT FROM S_PRD ORDER BY PRD_SEQ");
  ASSERT_EQ(l.size(), std::size(casos));
  for (size_t i = 0; i < l.size(); ++i) EXPECT_EQ(l[i], std::string(casos[i].seq) + "|" + casos[i].esperado);
}

TEST(AtualizaBanco, CorrigeClassificacaoServicoRewrites12Of103) {
  BancoAtualizado b;
  struct Caso {
    const char *seq, *srv, *csf, *esperado;
  };
  // Only service '103' with '12' changes, and a leading blank, as in ' 12', does not stop the
  // match. '012', service '104', '121' and '1' stay as they are.
  const Caso casos[] = {
      {"01", "103", "12", "012"}, {"02", "103", " 12", "012"}, {"03", "103", "012", "012"},
      {"04", "104", "12", "12"},  {"05", "103", "121", "121"}, {"06", "103", "1", "1"},
  };
  for (const Caso &c : casos)
    b.dm.exec(
        "INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_SEQ, PRD_SERVICO, PRD_CLASSIFICACAO) "
        "VALUES ('ZKI', '2000001', :seq, :srv, :csf)",
        {{"seq", c.seq}, {"srv", c.srv}, {"csf", c.csf}});
  b.dm.commit();
  CorrigeClassificacaoServico(b.dm);
  b.dm.rollback();
  const Linhas l = linhas(b.dm, "SELECT PRD_SEQ, PRD_CLASSIFICACAO FROM S_PRD ORDER BY PRD_SEQ");
  ASSERT_EQ(l.size(), std::size(casos));
  for (size_t i = 0; i < l.size(); ++i) EXPECT_EQ(l[i], std::string(casos[i].seq) + "|" + casos[i].esperado);
}

// --- the next patient id -------------------------------------------------------------

TEST(ProximoIdPaciente, NeverRepeatsAndNeverFallsBelowTheHighestStoredId) {
  BancoAtualizado b;
  // An empty register hands out 1 first.
  EXPECT_EQ(ProximoIdPaciente(b.dm), 1);
  EXPECT_EQ(ProximoIdPaciente(b.dm), 2);
  // A row stored without the generator (an older program, an import).
  executa(b.dm, {"INSERT INTO CADCNS (CNS, NOME, ID_CADCNS) VALUES ('700000000000001', 'ANA', 50)"});
  EXPECT_EQ(ProximoIdPaciente(b.dm), 51);
  EXPECT_EQ(ProximoIdPaciente(b.dm), 52);
  // A second workstation on the same database.
  TRUX_Data_Module outro;
  outro.setDatabaseName(b.dm.databaseName());
  ASSERT_TRUE(outro.ConectaBanco());
  EXPECT_EQ(ProximoIdPaciente(outro), 53);
  EXPECT_EQ(ProximoIdPaciente(b.dm), 54);
}

TEST(ProximoIdPaciente, WithoutTheGeneratorTheHighestPlusOne) {
  // At 0113 the register has ID_CADCNS. The next id is 1 when it is empty and the highest stored
  // plus one afterwards, 4 giving 5.
  BancoEm b("0113");
  EXPECT_EQ(ProximoIdPaciente(b.dm), 1);
  executa(b.dm, {"INSERT INTO CADCNS (CNS, NOME, ID_CADCNS) VALUES ('700000000000001', 'ANA', 4)"});
  EXPECT_EQ(ProximoIdPaciente(b.dm), 5);
}

TEST(ProximoIdPaciente, DatabaseErrorsReachTheCaller) {
  BancoTeste b;  // no ID_CADCNS yet
  // A register without ID_CADCNS makes the call throw `fb::Error` instead of returning an id.
  EXPECT_THROW(ProximoIdPaciente(b.dm), fb::Error);
}
