/*
 * Tests the consolidated-sheet entry code. Pure helpers come first: whole-number parsing, the
 * header competence, competence windows, the duplicate lookup and the quantity total. Database
 * cases follow on a BancoAtualizado fixture, where guarda seeds S_PRD rows and linhasDe reads them
 * back under the key CHAVE and working month MVM. BloqueioEntreEstacoes holds the lock checks and
 * runs both over two attachments to one embedded folder and over two server connections. A sheet
 * saved or loaded by one connection stays held until that connection commits.
 */
#include "entry/zok_consolidado.h"

#include <gtest/gtest.h>

#include <QDir>

#include "core/base/funcoes_padrao.h"
#include "core/session/sessao.h"
#include "tests/support/fixtures.h"

using namespace zokc;

namespace {

// Unit, competence and sheet number; linhasDe filters on these through PRD_UID, PRD_CMP and
// PRD_FLH.
const ChaveFolha CHAVE{"1234567", "201402", "001"};
// Working month that a save writes into PRD_MVM of every line it stores, replacing the 201401 of
// the seeded rows.
const QByteArray MVM = "201402";

// Fills only the four typed cells; flags and idadeHabilitada keep the defaults of LinhaTela.
LinhaTela linha(const char *pa, const char *cbo, const char *idade, const char *qt) {
  LinhaTela l;
  l.procedimento = pa;
  l.cbo = cbo;
  l.idade = idade;
  l.quantidade = qt;
  return l;
}

// Every column the screen writes, trimmed and joined, one row per stored line.
QStringList linhasDe(BancoTeste &b, const QByteArray &uid = "1234567", const QByteArray &flh = "001") {
  // Sequences compare as text, so "1" sorts between "03" and "20". Rows seeded by guarda leave the
  // bracketed columns NULL, so the whole concatenation is NULL and prints empty, while a saved
  // line prints "[]".
  return b.consultaFora(
      "SELECT PRD_SEQ, PRD_PA, PRD_CBO, PRD_IDADE, PRD_QT_P, PRD_MVM, PRD_FLPA, PRD_FLCBO, PRD_FLIDA, PRD_FLQT, "
      "PRD_FLCA, PRD_FLER, PRD_FLMUN, PRD_FLCID, '[' || PRD_CNSMED || PRD_DTATEN || PRD_CNSPAC || PRD_SEXO || "
      "PRD_IBGE || PRD_CID || PRD_CATEN || PRD_NAUT || ']' FROM S_PRD WHERE PRD_ORG = 'ZOK' AND PRD_UID = '" +
      uid + "' AND PRD_CMP = '201402' AND PRD_FLH = '" + flh + "' ORDER BY PRD_SEQ");
}

// Stored line with CBO 225125, age "030", quantity 4, FLPA "2" and FLQT "1", so a later load or
// overwrite can be told apart from it.
void guarda(BancoTeste &b, const char *flh, const char *seq, const char *mvm, const char *pa = "0301010072") {
  b.executaFora(QByteArray("INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_PA, PRD_CBO, "
                           "PRD_IDADE, PRD_QT_P, PRD_MVM, PRD_FLPA, PRD_FLCBO, PRD_FLIDA, PRD_FLQT) VALUES ('ZOK', "
                           "'1234567', '201402', '") +
                flh + "', '" + seq + "', '" + pa + "', '225125', '030', 4, '" + mvm + "', '2', '0', '0', '1')");
}

TEST(ZokConsolidadoTest, WholeNumbersAreTrimmedDigitsOnly) {
  // Only trimmed runs of digits count: a sign, a letter, an inner space, a blank or a twenty-digit
  // value too large for qint64 all read 0.
  const std::vector<std::pair<const char *, qint64>> casos{
      {"12", 12},  {" 007 ", 7}, {"", 0}, {"-5", 0}, {"+5", 0}, {"1a", 0}, {"1 2", 0}, {"99999999999999999999", 0},
      {"130", 130}};
  for (const auto &[t, v] : casos) EXPECT_EQ(NumeroInteiro(t), v) << t;
  EXPECT_EQ(CompetenciaCabecalho("2014", "1"), QByteArray("201401"));
  // A non-numeric year reads as 0 and is padded to four digits, and month 13 is not refused.
  EXPECT_EQ(CompetenciaCabecalho("x", "13"), QByteArray("000013"));
}

TEST(ZokConsolidadoTest, CompetenceWindows) {
  // Under 201110, three months back is Normal, four and five back are Atrasada, and six back or
  // any later month is Recusada. Under 201106, four back (201102) is already refused.
  const std::vector<std::tuple<const char *, const char *, Janela>> casos{
      {"201107", "201110", Janela::Normal},   {"201110", "201110", Janela::Normal},
      {"201106", "201110", Janela::Atrasada}, {"201105", "201110", Janela::Atrasada},
      {"201104", "201110", Janela::Recusada}, {"201111", "201110", Janela::Recusada},
      {"201103", "201106", Janela::Normal},   {"201102", "201106", Janela::Recusada},
      {"201201", "201110", Janela::Recusada}};
  for (const auto &[c, atual, j] : casos) EXPECT_EQ(JanelaCompetencia(c, atual), j) << c << " " << atual;
}

// Duplicidade takes a one-based line number and returns the last earlier line with the same
// procedure, CBO and numeric age, or 0 when there is none.
TEST(ZokConsolidadoTest, DuplicatesAndTheSheetTotal) {
  Folha f;
  f[0] = linha("0301010072", "225125", "30", "2");
  f[1] = linha("0301010072", "225125", "31", "3");
  f[2] = linha("0301010072", "225125", "30", "1");
  f[3] = linha("0301010072", "225125", "030", "1");
  f[4] = linha("0301010072", "", "30", "1");
  f[5] = linha("", "", "", "40");  // not written: it counts for nothing
  EXPECT_EQ(Duplicidade(f, 1), 0);
  EXPECT_EQ(Duplicidade(f, 2), 0);
  EXPECT_EQ(Duplicidade(f, 3), 1);
  EXPECT_EQ(Duplicidade(f, 4), 3);  // the last earlier match
  EXPECT_EQ(Duplicidade(f, 5), 0);  // no CBO
  EXPECT_EQ(SomaQuantidades(f), 8);
  // Disabled ages: equal whatever was typed.
  f[1].idadeHabilitada = false;
  f[0].idadeHabilitada = false;
  EXPECT_EQ(Duplicidade(f, 2), 1);
  f[6] = linha("0301010072", "225125", "x", "-5");
  // A quantity that does not parse adds 0, so the total stays 8.
  EXPECT_EQ(SomaQuantidades(f), 8);
  // Code "1" is given only to a zero quantity with a procedure; no procedure, or any positive
  // quantity, gives "0".
  EXPECT_EQ(CodigoQuantidade(0, 301010072), QByteArray("1"));
  EXPECT_EQ(CodigoQuantidade(0, 0), QByteArray("0"));
  EXPECT_EQ(CodigoQuantidade(3, 301010072), QByteArray("0"));
}

class ZokBanco : public ::testing::Test {
 protected:
  BancoAtualizado b;
};

TEST_F(ZokBanco, SaveWritesTheTwentyLinesAndLoadReadsThemBack) {
  guarda(b, "001", "03", "201401");  // another working month: loaded and overwritten
  guarda(b, "001", "05", "201401");  // blank on the screen: deleted
  guarda(b, "001", "1", "201401");   // no field of the screen names it: untouched
  guarda(b, "001", "00", "201401");  // before the first line and ...
  guarda(b, "001", "21", "201401");  // ... past the last: untouched
  guarda(b, "002", "01", "201401");  // another sheet: untouched

  // Only sequences 03 and 05 load: "1", "00", "21" and sheet 002 fall outside the two-digit range
  // 01 to 20 of this sheet.
  const std::vector<LinhaGravada> antes = CarregaFolha(b.dm, CHAVE);
  ASSERT_EQ(antes.size(), 2u);
  EXPECT_EQ(antes[0].linha, 3);
  EXPECT_EQ(antes[0].quantidade, 4);
  EXPECT_EQ(antes[0].flpa, QByteArray("2"));
  EXPECT_EQ(antes[1].linha, 5);

  Folha f;
  // A blank age is stored as "000" and the unreadable quantity "x" at index 2 as 0; index 19
  // becomes sequence "20".
  f[0] = linha("0301010072", "225125", "", "3");
  f[0].flqt = "0";
  f[2] = linha("0301010072", "223505", "7", "x");
  f[2].flcbo = "5";
  f[2].flqt = "1";
  f[19] = linha("0301010072", "", "130", "12");
  GravaFolha(b.dm, CHAVE, f, MVM);

  // 03 is overwritten with the working month, 05 is deleted because its screen line is blank, and
  // 01 and 20 are new. "00", "1" and "21" keep their seeded values.
  EXPECT_EQ(linhasDe(b), (QStringList{"00|0301010072|225125|030|4|201401|2|0|0|1|||||",
                                      "01|0301010072|225125|000|3|201402|0|0|0|0|0|0|0|0|[]",
                                      "03|0301010072|223505|007|0|201402|0|5|0|1|0|0|0|0|[]",
                                      "1|0301010072|225125|030|4|201401|2|0|0|1|||||",
                                      "20|0301010072||130|12|201402|0|0|0|0|0|0|0|0|[]",
                                      "21|0301010072|225125|030|4|201401|2|0|0|1|||||"}));
  EXPECT_EQ(linhasDe(b, "1234567", "002").size(), 1);
  const std::vector<LinhaGravada> depois = CarregaFolha(b.dm, CHAVE);
  ASSERT_EQ(depois.size(), 3u);
  EXPECT_EQ(depois[1].flcbo, QByteArray("5"));
  EXPECT_EQ(depois[2].idade, QByteArray("130"));
}

TEST_F(ZokBanco, AFailedWriteLeavesNothingOfTheSheetPending) {
  guarda(b, "001", "02", "201402");
  Folha f;
  f[0] = linha("0301010072", "225125", "1", "1");
  f[3] = linha("03010100721234", "225125", "1", "1");  // longer than the column
  EXPECT_THROW(GravaFolha(b.dm, CHAVE, f, MVM), fb::Error);
  // In the shared transaction itself: the savepoint took back line 01 and the delete of 02.
  EXPECT_EQ(b.consulta("SELECT LIST(PRD_SEQ) FROM S_PRD WHERE PRD_FLH = '001'").asText(), QByteArray("02"));
  b.dm.commit();
  EXPECT_EQ(linhasDe(b).size(), 1);
}

TEST_F(ZokBanco, NextSheetIsTheHighestOfAnyWorkingMonthPlusOne) {
  EXPECT_FALSE(ProximaFolha(b.dm, "1234567", "201402").has_value());
  guarda(b, "007", "01", "201401");
  guarda(b, "003", "01", "201402");
  // The highest sheet of this unit and competence, under any working month, is 007, so the next
  // one is 8.
  EXPECT_EQ(ProximaFolha(b.dm, "1234567", "201402"), 8);
  EXPECT_FALSE(ProximaFolha(b.dm, "1234567", "20142").has_value());  // the unpadded month finds nothing
}

TEST_F(ZokBanco, AgeFieldFollowsTheLatestProcedureRow) {
  // S_PA rows are keyed by the first nine digits of the ten-digit procedure and by competence.
  auto pa = [&](const char *id, const char *cmp, int mn, int mx, const char *ide) {
    b.dm.exec("INSERT INTO S_PA (PA_ID, PA_CMP, PA_IDADEMN, PA_IDADEMX, PA_IDEZOK) VALUES (:id, :c, :mn, :mx, :i)",
              {{"id", id}, {"c", cmp}, {"mn", mn}, {"mx", mx}, {"i", ide}});
  };
  pa("030101007", "201401", 0, 130, "N");
  // The latest competence wins: "S" in 201402 overrides the "N" of 201401.
  pa("030101007", "201402", 0, 130, "S");
  // Age limits of 999 and 999 answer false even with "S".
  pa("030101008", "201402", 999, 999, "S");
  pa("030101009", "201402", 0, 130, "N");
  EXPECT_TRUE(ProcedimentoExigeIdade(b.dm, 301010072));
  EXPECT_FALSE(ProcedimentoExigeIdade(b.dm, 301010080));
  EXPECT_FALSE(ProcedimentoExigeIdade(b.dm, 301010090));
  // A procedure with no S_PA row asks for an age.
  EXPECT_TRUE(ProcedimentoExigeIdade(b.dm, 301010110));  // no row
}

// Workstation A holds the sheet; B is refused at once and saves nothing; once A
// commits B gets it. A sheet A accepted empty and B filled meanwhile is noticed by A.
void BloqueioEntreEstacoes(TRUX_Data_Module &a, TRUX_Data_Module &b) {
  Folha f;
  f[0] = linha("0301010072", "225125", "1", "1");
  // A's save holds sheet 001 until A commits, so B's load and emptiness check throw at once
  // instead of waiting.
  GravaFolha(a, CHAVE, f, MVM);
  ASSERT_EQ(CarregaFolha(a, CHAVE).size(), 1u);
  EXPECT_THROW(CarregaFolha(b, CHAVE), FolhaBloqueada);
  EXPECT_THROW(FolhaAindaVazia(b, CHAVE), FolhaBloqueada);
  a.commit();
  EXPECT_EQ(CarregaFolha(b, CHAVE).size(), 1u);
  b.commit();

  const ChaveFolha nova{"1234567", "201402", "002"};
  // A sees sheet 002 as empty. After B saves it, A's emptiness check answers false and A's next
  // number skips to 3.
  EXPECT_TRUE(FolhaAindaVazia(a, nova));
  GravaFolha(b, nova, f, MVM);
  EXPECT_FALSE(FolhaAindaVazia(a, nova));
  EXPECT_EQ(ProximaFolha(a, "1234567", "201402"), 3);
  a.commit();
}

TEST_F(ZokBanco, LocksBetweenTwoAttachments) {
  TRUX_Data_Module outro;
  // A second attachment to the same database folder as the fixture's connection.
  outro.ApontaBanco(b.pasta.path());
  ASSERT_TRUE(outro.ConectaBanco()) << outro.ultimoErro().toStdString();
  BloqueioEntreEstacoes(b.dm, outro);
}

TEST(ZokServidor, LocksBetweenTwoWorkstations) {
  ZOK_REQUIRE_SERVER();
  PastaTeste pasta;
  const QString dir = BancoNoServidorTeste(pasta);
  MensagensGravadas msgs;
  {
    // Scoped so both connections close before the server folder is removed.
    TRUX_Data_Module a, b;
    a.ApontaBanco("localhost:" + dir);
    ASSERT_TRUE(a.ConectaBanco()) << a.ultimoErro().toStdString();
    a.CriaBanco();
    a.commit();
    b.ApontaBanco("localhost:" + dir);
    ASSERT_TRUE(b.ConectaBanco()) << b.ultimoErro().toStdString();
    BloqueioEntreEstacoes(a, b);
  }
  QDir(dir).removeRecursively();
}

}  // namespace
