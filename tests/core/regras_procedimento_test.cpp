/*
 * Tests the procedure rules against a small kit of procedure rows that the fixture writes before
 * each test. SetUp fills S_PA rows per procedure and competence, the S_CDN code tables, the
 * allowed occupations, the services and the rule rows. The helpers pa, cdn, linha and valida wrap
 * those inserts and the whole check. Tables of cases run through confere or EXPECT_EQ, so each
 * expected code traces back to one row of this kit. The last tests show that MemoriaDeLeituras
 * keeps its first answers while it lives, and that a dropped connection throws everywhere except
 * in two lookups.
 */
#include "core/rules/regras_procedimento.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "core/base/funcoes_padrao.h"
#include "core/rules/regras_sql.h"
#include "tests/core/regras_casos.h"
#include "tests/support/fixtures.h"

namespace {

// Procedures of the small kit (9 bytes) and their 10-byte codes with the check digit.
const QByteArray P1 = "030101007";  // instrument C, both sexes, 0..130 years, at most 10, card required
const QByteArray P2 = "030101008";  // instrument 1 (individualized), women, 10..60, no maximum, no CBO needed
const QByteArray P3 = "030101009";  // every column NULL but the instrument 0
const QByteArray P4 = "030101010";  // instrument 4, ages 999/999, at most 5
const QByteArray P6 = "030101013";  // a service listed with a blank classification
// It has rows at 201402 and 201502. ProcedimentoRestrito answers "V" for it at K, so whole checks
// with it stop there unless the competences fall in its exempt window.
const QByteArray RESTRITO = "020301001";
// It has no S_PA row at any competence, so lookups on it show each rule's no-row answer.
const QByteArray DESCONHECIDO = "030101011";
const QByteArray K = "201402";  // competence of the kit
// Kit version passed to the capped lookups. As the "201412 KIT" case of AplicaTetoKit shows, only
// its leading competence, here 201402, sets the cap.
const QByteArray KIT = "201402 KIT 01";
const QByteArray CNES = "1234567";
const QByteArray CNS_PAC = "123456789010000";
// linha stores this as the doctor's card on every production line, and the exclusion lambda passes
// it back unchanged.
const QByteArray CNS_MED = "800123456780001";

// Tests pass both this 10-character form and the bare 9 characters to the same lookups, showing
// that either key reaches the same row. Only VerificaDigitoProcedimento and the whole check insist
// on 10 characters.
QByteArray c10(const QByteArray &p9) { return DigitoProcedimento(p9); }

// Each test gets its own BancoAtualizado b, holding the kit rows that SetUp writes. Every helper
// writes and reads through b.dm.
class RegrasProcedimento : public ::testing::Test {
 protected:
  void SetUp() override {
    // Arguments follow pa's order: procedure, competence, instrument, sex, minimum and maximum
    // age, maximum quantity, then the PA_IDEZOK, PA_CNSPCN, PA_EXIGCBO and PA_6MESES flags.
    pa(P1, K, "C", "A", 0, 130, 10, "S", "S", "S", "S");
    pa(P2, K, "1", "F", 10, 60, 0, "N", "N", "N", "N");
    // A second P2 row at 201404, with instrument 2 and sex M. The "April as it is" case shows a
    // check at 201404 reads this row rather than the kit's, so sex F is refused with "2".
    pa(P2, "201404", "2", "M", 10, 60, 0, "N", "N", "N", "N");
    // Only PA_DOC is set, so every other column is NULL. The "NULL" cases read this row: the sex
    // is refused, age limits fail, and an occupation is required.
    exec("INSERT INTO S_PA (PA_ID, PA_CMP, PA_DOC) VALUES ('030101009', '201402', '0')");
    // Ages 999/999 make ValidaIdadeProcedimento and ValidaIdade skip the limits; "age no limits"
    // and "typed age minimum 999" both answer "0".
    pa(P4, K, "4", "A", 999, 999, 5, "S", "N", "S", "N");
    // P6 is listed in S_PASRV only with the blank classification '   ', which is the case "blank
    // classification listed" reads.
    pa(P6, K, "C", "A", 0, 130, 0, "S", "N", "S", "N");
    pa(RESTRITO, K, "C", "A", 0, 130, 0, "S", "N", "S", "N");
    // The 201502 row lets the exempt case at 201502 find a row and pass with "0" instead of "1".
    pa(RESTRITO, "201502", "C", "A", 0, 130, 0, "S", "N", "S", "N");
    // Table 50 holds the known occupations. 999999 is absent, so ValidaCBO answers "4" for it.
    // 223505 is known but missing from P1's S_PACBO list, so it answers "5".
    for (const char *cbo : {"225125", "223505"}) cdn("50", cbo);
    // Table 05 lists only services 135 and 121. P2's sole S_PASRV service 999 is absent from it,
    // which drives the P2 cases of the service checks.
    for (const char *srv : {"135", "121"}) cdn("05", srv);
    // These entries mirror the listed pairs 135/001, 135/002 and 121/001. Service 121 with a blank
    // classification has no entry.
    for (const char *csf : {"135001", "135002", "121001"}) cdn("06", csf);
    // The only allowed occupation of P1, and only at 201402. At 201403 there is no row, so "CBO no
    // cap" accepts any occupation.
    exec("INSERT INTO S_PACBO (PACBO_PA, PACBO_CBO, PACBO_CMP) VALUES ('030101007', '225125', '201402')");
    for (const char *r : {"'030101007', '135', '001'", "'030101007', '135', '002'", "'030101008', '999', '001'",
                          "'030101013', '121', '   '"})
      exec("INSERT INTO S_PASRV (PASRV_PA, PASRV_SRV, PASRV_CSF, PASRV_CMP) VALUES (" + QByteArray(r) + ", '201402')");
    // Rule 0003 is inserted before 0001. RegraProcedimento still answers "0001", the lowest, not
    // the first row stored.
    exec("INSERT INTO S_PAREGR (REG_CMP, REG_PA, REG_REGRA) VALUES ('201402', '030101007', '0003')");
    exec("INSERT INTO S_PAREGR (REG_CMP, REG_PA, REG_REGRA) VALUES ('201402', '030101007', '0001')");
  }

  void exec(const QByteArray &sql) { b.dm.exec(sql); }
  // Table and item are bound as parameters; the description is always 'X'.
  void cdn(const char *tb, const char *it) {
    b.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES (:tb, :it, 'X')", {{"tb", tb}, {"it", it}});
  }
  // A qtdmax of 0 means no maximum ("quantity no maximum"). The four flags are bound as text, "S"
  // or "N".
  void pa(const QByteArray &id, const QByteArray &cmp, const char *doc, const char *sexo, int mn, int mx, double qtdmax,
          const char *idezok, const char *cnspcn, const char *exigcbo, const char *seis) {
    b.dm.exec(
        "INSERT INTO S_PA (PA_ID, PA_CMP, PA_DOC, PA_SEXO, PA_IDADEMN, PA_IDADEMX, PA_QTDMAX, PA_IDEZOK, "
        "PA_CNSPCN, PA_EXIGCBO, PA_6MESES) VALUES (:id, :cmp, :doc, :sexo, :mn, :mx, :q, :ide, :cns, :cbo, :seis)",
        {{"id", id},
         {"cmp", cmp},
         {"doc", doc},
         {"sexo", sexo},
         {"mn", mn},
         {"mx", mx},
         {"q", qtdmax},
         {"ide", idezok},
         {"cns", cnspcn},
         {"cbo", exigcbo},
         {"seis", seis}});
  }
  // A stored production line.
  void linha(const QByteArray &org, const QByteArray &uid, const QByteArray &pa10, const QByteArray &cnspac,
             const fb::Value &cbo, const QByteArray &flh, const QByteArray &seq) {
    // Competence is always 201402 and the doctor's card always CNS_MED. cbo is an fb::Value so
    // that a NULL occupation can be stored, which the exclusion test needs.
    b.dm.exec(
        "INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_PA, PRD_CNSPAC, PRD_CNSMED, PRD_CBO, PRD_FLH, PRD_SEQ) "
        "VALUES (:org, :uid, '201402', :pa, :pac, :med, :cbo, :flh, :seq)",
        {{"org", org},
         {"uid", uid},
         {"pa", pa10},
         {"pac", cnspac},
         {"med", CNS_MED},
         {"cbo", cbo},
         {"flh", flh},
         {"seq", seq}});
  }

  // Defaults make a plain call check at K, with working competence K, kit KIT and an empty patient
  // card. Arguments are forwarded to ValidaProcedimento in its own order.
  QByteArray valida(const QByteArray &pa10, const char *sexo, const char *cbo, int idade, const char *origem,
                    const QByteArray &cmp = K, const char *cns = "", const QByteArray &kit = KIT,
                    const QByteArray &atual = K) {
    return ValidaProcedimento(b.dm, pa10, sexo, cbo, idade, origem, cmp, cns, kit, atual);
  }

  BancoAtualizado b;
};

}  // namespace

// With UmMes, the kit's competence replaces cmp only when cmp is exactly one month later, across a
// year end too (201501 after 201412). QualquerPosterior caps every later month. An earlier cmp, a
// non-numeric cmp or an empty kit comes back unchanged.
TEST(AplicaTetoKitTest, OneMonthOrAnyLater) {
  const std::vector<std::tuple<QByteArray, QByteArray, TetoKit, QByteArray>> casos = {
      {"201403", "201402", TetoKit::UmMes, "201402"},
      {"201404", "201402", TetoKit::UmMes, "201404"},
      {"201402", "201402", TetoKit::UmMes, "201402"},
      {"201401", "201402", TetoKit::UmMes, "201401"},
      {"201501", "201412 KIT", TetoKit::UmMes, "201412"},
      {"ABCDEF", "201402", TetoKit::UmMes, "ABCDEF"},
      {"201404", "201402", TetoKit::QualquerPosterior, "201402"},
      {"201403", "201402", TetoKit::QualquerPosterior, "201402"},
      {"201401", "201402", TetoKit::QualquerPosterior, "201401"},
      {"201403", "", TetoKit::QualquerPosterior, "201403"},
      {"201403", "", TetoKit::UmMes, "201403"},
  };
  // The stream text names the failing case, since one test runs all the tuples.
  for (const auto &[cmp, kit, teto, esperado] : casos)
    EXPECT_EQ(AplicaTetoKit(cmp, kit, teto), esperado) << cmp.constData() << " kit " << kit.constData();
}

// The answers group by procedure. For 020301001, "0" comes only with a competence of 201501 or
// later and a working competence within 201504..201606. The neighbours 201412/201504,
// 201502/201503 and 201502/201607 stay "V". A 10-character code is accepted as well.
TEST(ProcedimentoRestritoTest, ReservedProceduresAndTheExemptionWindow) {
  const std::vector<std::tuple<QByteArray, QByteArray, QByteArray, QByteArray>> casos = {
      // procedure, competence, working competence, result
      {"020301001", "201402", "201402", "V"}, {"0203010010", "200001", "201402", "V"},
      {"020301001", "201501", "201504", "0"}, {"020301001", "201606", "201606", "0"},
      {"020301001", "201412", "201504", "V"}, {"020301001", "201502", "201607", "V"},
      {"020301001", "201502", "201503", "V"}, {"020302002", "201502", "201505", "0"},
      {"080101001", "201502", "201505", "X"}, {"080101002", "199001", "201402", "X"},
      {"020403003", "200908", "201402", "0"}, {"020403003", "200909", "201402", "Y"},
      {"020403018", "201502", "201505", "0"}, {"020302007", "201607", "201606", "Y"},
      {"030101007", "201402", "201402", "0"},
  };
  for (const auto &[pa, cmp, atual, esperado] : casos)
    EXPECT_EQ(ProcedimentoRestrito(pa, cmp, atual), esperado) << pa.constData() << " " << cmp.constData();
}

TEST_F(RegrasProcedimento, CodeShapeAndGroupCodes) {
  QByteArray errado = c10(P1);
  // Bumps the last digit, wrapping 9 to 0 so it stays a digit, and so the code always differs from
  // the right check digit.
  errado[9] = errado[9] == '9' ? '0' : static_cast<char>(errado[9] + 1);
  // Every code that is not exactly 10 digits with the right check digit gives "4", both from
  // VerificaDigitoProcedimento and from the whole check.
  confere({
      {"check digit right", VerificaDigitoProcedimento(c10(P1)), "0"},
      {"check digit wrong", VerificaDigitoProcedimento(errado), "4"},
      {"short code", VerificaDigitoProcedimento(P1), "4"},
      {"letters", VerificaDigitoProcedimento("03010100AA"), "4"},
      {"wrong digit", valida(errado, "", "", 999, "ZOK"), "4"},
      {"letter", valida("03010A0077", "", "", 999, "ZOK"), "4"},
      {"9 characters", valida(P1, "", "", 999, "ZOK"), "4"},
      {"11 characters", valida(c10(P1) + "0", "", "", 999, "ZOK"), "4"},
      {"sign", valida("-" + c10(P1).mid(1), "", "", 999, "ZOK"), "4"},
      {"empty", valida("", "", "", 999, "ZOK"), "4"},
      // A group code is "S" even when it has no row, a wrong sex and a CBO.
      {"group", valida(c10("030101000"), "X", "999999", 200, "ZKI"), "S"},
  });
}

TEST_F(RegrasProcedimento, InstrumentByOrigin) {
  // instrument, consolidated, individualized
  const std::vector<std::tuple<const char *, const char *, const char *>> casos = {
      {"0", "0", "7"}, {"1", "8", "0"}, {"2", "Z", "0"}, {"3", "9", "9"}, {"4", "0", "3"},
      {"6", "0", "7"}, {"7", "8", "0"}, {"9", "Z", "0"}, {"B", "0", "0"}, {"C", "0", "0"},
      {"D", "0", "0"}, {"E", "0", "0"}, {"A", "9", "9"},
  };
  int n = 0;
  for (const auto &[doc, zok, zki] : casos) {
    // Gives each instrument its own row: ids 040201010 through 040201022 for the 13 cases, all
    // still 9 characters.
    const QByteArray id = "0402010" + QByteArray::number(10 + n++);
    pa(id, K, doc, "A", 0, 130, 0, "S", "N", "S", "N");
    EXPECT_EQ(ValidaInstrumento(b.dm, id, "ZOK", K), zok) << doc;
    // The ZKI call passes the 10-character form and the ZOK call the 9-character one, so both key
    // shapes meet each instrument.
    EXPECT_EQ(ValidaInstrumento(b.dm, c10(id), "ZKI", K), zki) << doc;
    EXPECT_EQ(ValidaInstrumento(b.dm, id, "MOLQ", K), "0") << doc;
  }
  // A blank code, a missing row and a competence without rows all give "1". 020101056 has no row
  // in the kit, yet at 200810 it answers "0" for ZKI and "1" for ZOK.
  confere({
      {"blank", ValidaInstrumento(b.dm, "  ", "ZOK", K), "1"},
      {"no row", ValidaInstrumento(b.dm, DESCONHECIDO, "MOLQ", K), "1"},
      {"other competence", ValidaInstrumento(b.dm, P1, "ZOK", "201403"), "1"},
      {"200810 exception", ValidaInstrumento(b.dm, c10("020101056"), "ZKI", "200810"), "0"},
      {"200810 consolidated", ValidaInstrumento(b.dm, "020101056", "ZOK", "200810"), "1"},
  });
}

TEST_F(RegrasProcedimento, SexCardAndOccupation) {
  // A blank sex passes, but a NULL sex column refuses like a wrong sex. A blank card counts as
  // missing. A seven-character occupation is "5", while a trailing blank is ignored. A procedure
  // with no S_PACBO rows, or a blank procedure, accepts any known occupation.
  confere({
      {"sex blank", ValidaSexo(b.dm, P2, " ", K), "0"},
      {"sex both", ValidaSexo(b.dm, P1, "M", K), "0"},
      {"sex allowed", ValidaSexo(b.dm, c10(P2), "F", K), "0"},
      {"sex refused", ValidaSexo(b.dm, c10(P2), "M", K), "2"},
      {"sex NULL column", ValidaSexo(b.dm, P3, "M", K), "2"},
      {"sex no row", ValidaSexo(b.dm, DESCONHECIDO, "M", K), "1"},
      {"card required", ExigeCNSPaciente(b.dm, c10(P1), " ", K), "Z"},
      {"card given", ExigeCNSPaciente(b.dm, P1, CNS_PAC, K), "0"},
      {"card optional", ExigeCNSPaciente(b.dm, P2, "", K), "0"},
      {"card no row", ExigeCNSPaciente(b.dm, DESCONHECIDO, "", K), "0"},
      {"CBO blank", ValidaCBO(b.dm, "", P1, K), "0"},
      {"CBO unknown", ValidaCBO(b.dm, "999999", P1, K), "4"},
      {"CBO listed", ValidaCBO(b.dm, "225125", c10(P1), K), "0"},
      {"CBO not listed", ValidaCBO(b.dm, "223505", c10(P1), K), "5"},
      {"CBO any for unlisted procedure", ValidaCBO(b.dm, "223505", P2, K), "0"},
      {"CBO blank procedure", ValidaCBO(b.dm, "223505", " ", K), "0"},
      {"CBO too long", ValidaCBO(b.dm, "2251250", P1, K), "5"},
      {"CBO listed, trailing blank", ValidaCBO(b.dm, "225125 ", c10(P1), K), "0"},
      {"CBO no cap", ValidaCBO(b.dm, "223505", P1, "201403"), "0"},
  });
  // Up to 200808 the procedure's list binds no occupation.
  for (const char *cmp : {"200808", "200809"})
    exec("INSERT INTO S_PACBO (PACBO_PA, PACBO_CBO, PACBO_CMP) VALUES ('030101007', '225125', '" + QByteArray(cmp) +
         "')");
  EXPECT_TRUE(CboPermitido(b.dm, "223505", P1, "200808"));
  EXPECT_FALSE(CboPermitido(b.dm, "223505", P1, "200809"));
  // A blank competence also accepts an occupation outside the list.
  EXPECT_TRUE(CboPermitido(b.dm, "223505", P1, " "));
  EXPECT_FALSE(CboPermitido(b.dm, "223505", P1, K));
  EXPECT_TRUE(CboPermitido(b.dm, "225125", P1, K));
}

TEST_F(RegrasProcedimento, KeptLookUpsAnswerAsTheTablesDid) {
  // Ten answers drawn from the occupation, sex, age, whole-check and rule lookups, each of which
  // reads a table that the block below empties or changes.
  auto respostas = [&] {
    return std::vector<QByteArray>{ValidaCBO(b.dm, "225125", c10(P1), K),  ValidaCBO(b.dm, "223505", c10(P1), K),
                                   ValidaCBO(b.dm, "225125 ", c10(P1), K), ValidaCBO(b.dm, "999999", P1, K),
                                   ValidaSexo(b.dm, c10(P2), "M", K),      ValidaIdadeProcedimento(b.dm, 5, P2, K),
                                   valida(c10(P2), "F", "", 0, "ZKI"),     RegraProcedimento(b.dm, P1, K),
                                   ValidaCBO(b.dm, "223505", P2, K),       ValidaCBO(b.dm, "2251250", P1, K)};
  };
  // Read straight from the tables, before any memory exists.
  const std::vector<QByteArray> lidas = respostas();
  {
    // The memory lives only inside these braces. Once it is destroyed, the lookups read the tables
    // again.
    regras::MemoriaDeLeituras memoria(b.dm);
    EXPECT_EQ(respostas(), lidas);
    // While it lives, the first answers hold whatever the tables do afterwards.
    exec("DELETE FROM S_PACBO");
    exec("DELETE FROM S_CDN WHERE CDN_TB = '50'");
    exec("UPDATE S_PA SET PA_SEXO = 'A', PA_IDADEMN = 0");
    exec("DELETE FROM S_PAREGR");
    EXPECT_EQ(respostas(), lidas);
  }
  // Now the changed tables answer. With table 50 and S_PACBO empty, every occupation is unknown
  // ("4"). With sex A and minimum age 0 the sex and age checks pass. With no S_PAREGR rows the
  // rule is "0000".
  EXPECT_EQ(respostas(), (std::vector<QByteArray>{"4", "4", "4", "4", "0", "0", "0", "0000", "4", "4"}));
}

TEST_F(RegrasProcedimento, ProcedureReadsKeptPerCompetenceAnswerAsTheTablesDo) {
  // Each key as the rules are asked it: a 10-character code, a code with a trailing
  // blank, a procedure without its row, a competence without rows.
  const std::vector<std::pair<QByteArray, QByteArray>> chaves = {
      {c10(P1), K}, {P2 + " ", K}, {DESCONHECIDO, K}, {c10(P2), "201404"}, {P1, "201312"}};
  auto respostas = [&] {
    std::vector<QByteArray> r;
    for (const auto &[pa, cmp] : chaves) {
      r.push_back(ValidaInstrumento(b.dm, pa, "ZOK", cmp));
      r.push_back(ValidaIdade(b.dm, pa, 61, "ZKI", cmp, KIT));
      r.push_back(ExigeCBO(b.dm, pa, cmp, KIT) ? "S" : "N");
      r.push_back(ExigeSeisMeses(b.dm, pa, cmp) ? "S" : "N");
      r.push_back(RegraProcedimento(b.dm, pa, cmp));
    }
    return r;
  };
  const std::vector<QByteArray> lidas = respostas();
  regras::MemoriaDeLeituras memoria(b.dm);
  // This call alone loads the rows for every key. No answer is asked under the memory before the
  // tables change.
  GuardaLeiturasDeProcedimentos(b.dm, chaves);
  // Answered from what was read at once, whatever the tables hold afterwards.
  exec("DELETE FROM S_PA");
  exec("DELETE FROM S_PAREGR");
  EXPECT_EQ(respostas(), lidas);
}

TEST_F(RegrasProcedimento, AgesAndQuantities) {
  const QByteArray ateUm = "030101012";  // ages 0..1
  pa(ateUm, K, "C", "A", 0, 1, 0, "S", "N", "S", "N");
  // Age limits are inclusive. A negative age gives "6" even for a blank procedure. ValidaIdade
  // checks ZOK only where PA_IDEZOK is S (P1, not P2), and it passes with no row, NULL maximum or
  // zero code. At 201403 it reads the kit's row, at 201405 none. A quantity of zero or less is "1"
  // even without a row. A maximum of 0 or NULL sets no limit.
  confere({
      {"age low limit", ValidaIdadeProcedimento(b.dm, 10, P2, K), "0"},
      {"age high limit", ValidaIdadeProcedimento(b.dm, 60, c10(P2), K), "0"},
      {"age below", ValidaIdadeProcedimento(b.dm, 9, P2, K), "6"},
      {"age above", ValidaIdadeProcedimento(b.dm, 61, P2, K), "6"},
      {"age negative", ValidaIdadeProcedimento(b.dm, -1, P2, K), "6"},
      {"age negative blank procedure", ValidaIdadeProcedimento(b.dm, -1, "", K), "6"},
      {"age zero blank procedure", ValidaIdadeProcedimento(b.dm, 0, "", K), "0"},
      {"age blank procedure", ValidaIdadeProcedimento(b.dm, 5, "", K), "0"},
      {"age no limits", ValidaIdadeProcedimento(b.dm, 5, P4, K), "0"},
      {"age no row", ValidaIdadeProcedimento(b.dm, 5, DESCONHECIDO, K), "1"},
      {"age NULL limits", ValidaIdadeProcedimento(b.dm, 1, P3, K), "6"},

      {"typed age above, typed on consolidated", ValidaIdade(b.dm, P1, 131, "ZOK", K, KIT), "2"},
      {"typed age inside", ValidaIdade(b.dm, P1, 130, "ZOK", K, KIT), "0"},
      {"typed age not typed on consolidated", ValidaIdade(b.dm, P2, 61, "ZOK", K, KIT), "0"},
      {"typed age other origin", ValidaIdade(b.dm, c10(P2), 9, "ZKI", K, KIT), "2"},
      {"typed age at minimum", ValidaIdade(b.dm, P2, 10, "ZKI", K, KIT), "0"},
      {"typed age at maximum", ValidaIdade(b.dm, P2, 60, "ZKI", K, KIT), "0"},
      {"typed age past maximum", ValidaIdade(b.dm, P2, 61, "ZKI", K, KIT), "2"},
      {"typed age at a maximum of 1", ValidaIdade(b.dm, ateUm, 1, "ZKI", K, KIT), "0"},
      {"typed age past a maximum of 1", ValidaIdade(b.dm, ateUm, 2, "ZKI", K, KIT), "2"},
      {"typed age minimum 999", ValidaIdade(b.dm, P4, 5, "ZKI", K, KIT), "0"},
      {"typed age NULL maximum", ValidaIdade(b.dm, P3, 500, "ZKI", K, KIT), "0"},
      {"typed age zero procedure", ValidaIdade(b.dm, "000000000", 500, "ZKI", K, KIT), "0"},
      {"typed age no row", ValidaIdade(b.dm, DESCONHECIDO, 500, "ZKI", K, KIT), "0"},
      {"typed age capped", ValidaIdade(b.dm, P2, 61, "ZKI", "201403", KIT), "2"},
      {"typed age two months later", ValidaIdade(b.dm, P2, 61, "ZKI", "201405", KIT), "0"},

      {"quantity zero", ValidaQuantidade(b.dm, DESCONHECIDO, 0, K), "1"},
      {"quantity negative", ValidaQuantidade(b.dm, P1, -5, K), "1"},
      {"quantity one", ValidaQuantidade(b.dm, P1, 1, K), "0"},
      {"quantity at maximum", ValidaQuantidade(b.dm, P1, 10, K), "0"},
      {"quantity above", ValidaQuantidade(b.dm, c10(P1), 11, K), "2"},
      {"quantity no maximum", ValidaQuantidade(b.dm, P2, 100000, K), "0"},
      {"quantity NULL maximum", ValidaQuantidade(b.dm, P3, 5, K), "0"},
      {"quantity no row", ValidaQuantidade(b.dm, DESCONHECIDO, 5, K), "0"},
  });
}

TEST_F(RegrasProcedimento, OccupationRequiredAndLateWindow) {
  // Before 201008 an occupation is required whatever the procedure's row says.
  for (const char *cmp : {"201007", "201008"}) pa(P2, cmp, "1", "F", 10, 60, 0, "N", "N", "N", "N");
  // At 201007 an occupation is required although the row says N. From 201008 the row's N holds.
  EXPECT_TRUE(ExigeCBO(b.dm, P2, "201007", KIT));
  EXPECT_FALSE(ExigeCBO(b.dm, P2, "201008", KIT));
  EXPECT_FALSE(ExigeCBO(b.dm, P2, K, KIT));
  EXPECT_FALSE(ExigeCBO(b.dm, c10(P2), K, KIT));
  EXPECT_FALSE(ExigeCBO(b.dm, P2, "201403", KIT));  // one month after the kit: the kit's row
  EXPECT_TRUE(ExigeCBO(b.dm, P2, "201405", KIT));   // no row
  EXPECT_TRUE(ExigeCBO(b.dm, P1, K, KIT));
  EXPECT_TRUE(ExigeCBO(b.dm, P3, K, KIT));  // NULL column
  // With no row at all an occupation is required, as with a NULL column.
  EXPECT_TRUE(ExigeCBO(b.dm, DESCONHECIDO, K, KIT));

  EXPECT_TRUE(ExigeSeisMeses(b.dm, P1, K));
  EXPECT_TRUE(ExigeSeisMeses(b.dm, c10(P1), K));
  // ExigeSeisMeses takes no kit, so 201403 finds no row and answers false.
  EXPECT_FALSE(ExigeSeisMeses(b.dm, P1, "201403"));  // no cap
  EXPECT_FALSE(ExigeSeisMeses(b.dm, P2, K));
  EXPECT_FALSE(ExigeSeisMeses(b.dm, P3, K));
  EXPECT_FALSE(ExigeSeisMeses(b.dm, DESCONHECIDO, K));
}

TEST_F(RegrasProcedimento, ServiceAndClassification) {
  // P1 rows at 201207 and 201208 let the cases below show the service check starting at 201208.
  for (const char *cmp : {"201207", "201208"})
    exec("INSERT INTO S_PASRV (PASRV_PA, PASRV_SRV, PASRV_CSF, PASRV_CMP) VALUES ('030101007', '135', '001', '" +
         QByteArray(cmp) + "')");
  // A blank service fails whenever the procedure lists services, even when none of them is in
  // table 05. ValidaServico caps 201404 to the kit's rows, so 121 fails there.
  // ValidaServicoClassificacao finds no rows at 201405 and passes. A service with no
  // classification passes.
  confere({
      {"before 201208", ValidaServico(b.dm, P1, "201207", "", KIT), "0"},
      {"from 201208", ValidaServico(b.dm, P1, "201208", "", KIT), "H"},
      {"blank, services listed", ValidaServico(b.dm, c10(P1), K, " ", KIT), "H"},
      {"blank, none listed", ValidaServico(b.dm, P4, K, "", KIT), "0"},
      {"blank, only unknown services", ValidaServico(b.dm, P2, K, "", KIT), "H"},
      {"listed", ValidaServico(b.dm, c10(P1), K, "135", KIT), "0"},
      {"in table, not listed", ValidaServico(b.dm, P1, K, "121", KIT), "H"},
      {"unknown", ValidaServico(b.dm, P1, K, "999", KIT), "H"},
      {"too long", ValidaServico(b.dm, P1, K, "1350", KIT), "H"},
      {"no table-05 service listed", ValidaServico(b.dm, P2, K, "135", KIT), "0"},
      {"capped one month", ValidaServico(b.dm, P1, "201403", "", KIT), "H"},
      {"capped two months", ValidaServico(b.dm, P1, "201404", "121", KIT), "H"},
      {"kit of the competence", ValidaServico(b.dm, P1, "201404", "", "201404"), "0"},

      {"both blank", ValidaServicoClassificacao(b.dm, "", " ", P1, K, KIT), "0"},
      {"classification without service", ValidaServicoClassificacao(b.dm, "", "001", P1, K, KIT), "I"},
      {"pair listed", ValidaServicoClassificacao(b.dm, "135", "002", c10(P1), K, KIT), "0"},
      {"pair not listed", ValidaServicoClassificacao(b.dm, "135", "003", P1, K, KIT), "I"},
      {"pair of another service", ValidaServicoClassificacao(b.dm, "121", "001", P1, K, KIT), "I"},
      {"service without classification", ValidaServicoClassificacao(b.dm, "135", "", P1, K, KIT), "0"},
      {"blank classification listed", ValidaServicoClassificacao(b.dm, "121", "", P6, K, KIT), "I"},
      {"no table-05 service listed", ValidaServicoClassificacao(b.dm, "999", "001", P2, K, KIT), "0"},
      {"capped one month", ValidaServicoClassificacao(b.dm, "135", "003", P1, "201403", KIT), "I"},
      {"two months later", ValidaServicoClassificacao(b.dm, "135", "003", P1, "201405", KIT), "0"},
  });
}

TEST_F(RegrasProcedimento, ConditionedRuleIsTheLowest) {
  // P1 has rules 0003 and 0001 at K, and the lowest is returned.
  EXPECT_EQ(RegraProcedimento(b.dm, P1, K), "0001");
  EXPECT_EQ(RegraProcedimento(b.dm, c10(P1), K), "0001");
  // No rule row at 201403, and P2 has none, so both answer "0000".
  EXPECT_EQ(RegraProcedimento(b.dm, P1, "201403"), "0000");
  EXPECT_EQ(RegraProcedimento(b.dm, P2, K), "0000");
}

TEST_F(RegrasProcedimento, ExcludingProcedureNeverMatchesTheLineItself) {
  // Treatment 97: P2 as main, P1 as secondary.
  exec(
      "INSERT INTO S_PAPA (PAPA_CMP, PAPA_TRAT, PAPA_PRINC, PAPA_SECUN) VALUES ('201402', '97', '030101008', "
      "'030101007')");
  // Treatment 98: P3 as main, P1 as secondary.
  exec(
      "INSERT INTO S_PAPA (PAPA_CMP, PAPA_TRAT, PAPA_PRINC, PAPA_SECUN) VALUES ('201402', '98', '030101009', "
      "'030101007')");
  // The only stored line of CNS_PAC: P2 with occupation 225125, sheet 001, sequence 01.
  linha("ZKI", CNES, c10(P2), CNS_PAC, "225125", "001", "01");
  linha("ZKI", CNES, c10(P3), "700000000010000", "225125", "001", "02");  // pair of treatment 98
  // Another patient with P2 and a NULL occupation.
  linha("ZKI", CNES, c10(P2), "987654321010001", fb::Value::null(), "002", "01");

  auto exclui = [&](const QByteArray &pa, const QByteArray &cns, const QByteArray &uid, const QByteArray &cbo,
                    const QByteArray &flh, const QByteArray &seq) {
    return ProcedimentoExcludente(b.dm, pa, cns, K, uid, CNS_MED, cbo, flh, seq);
  };
  // Each of these differs from the stored P2 line in sequence, establishment or occupation. The
  // check is therefore not that line, and P2 excludes P1.
  EXPECT_TRUE(exclui(c10(P1), CNS_PAC, CNES, "225125", "001", "02"));
  EXPECT_TRUE(exclui(P1, CNS_PAC, "7654321", "225125", "001", "01"));
  EXPECT_TRUE(exclui(P1, CNS_PAC, CNES, "223505", "001", "01"));
  // Same establishment, occupation, sheet and sequence as the stored line, so it is that line
  // itself and nothing excludes it.
  EXPECT_FALSE(exclui(c10(P1), CNS_PAC, CNES, "225125", "001", "01"));  // the line itself
  EXPECT_FALSE(exclui(P1, "987654321010001", CNES, "", "002", "01"));   // itself, CBO NULL as stored
  EXPECT_TRUE(exclui(P1, "987654321010001", CNES, "", "002", "02"));
  EXPECT_TRUE(exclui(P1, "987654321010001", CNES, "225125", "002", "01"));   // NULL CBO differs from a CBO
  // This patient's only line is P3, whose pair is treatment 98, and treatment 98 does not exclude.
  EXPECT_FALSE(exclui(P1, "700000000010000", CNES, "225125", "009", "09"));  // treatment 98
  EXPECT_FALSE(exclui(P2, CNS_PAC, CNES, "225125", "009", "09"));            // P2 is the main one
  // No S_PAPA pair at 201403.
  EXPECT_FALSE(ProcedimentoExcludente(b.dm, P1, CNS_PAC, "201403", CNES, CNS_MED, "225125", "009", "09"));
  // A blank, all-zero or non-digit patient card never excludes.
  for (const char *cns : {"", "   ", "000000000000000", "12345678901000A"})
    EXPECT_FALSE(exclui(P1, cns, CNES, "225125", "009", "09")) << cns;
}

TEST_F(RegrasProcedimento, ProcedureInAnotherInstrument) {
  // Both stored lines come from origin ZOK for CNES.
  linha("ZOK", CNES, c10(P1), "", "225125", "001", "01");
  linha("ZOK", CNES, c10(P2), "", "225125", "001", "02");
  // P1 checked from ZKI or MOLQ is found in the ZOK lines.
  EXPECT_TRUE(ProcedimentoEmOutroInstrumento(b.dm, CNES, c10(P1), K, "ZKI"));
  EXPECT_TRUE(ProcedimentoEmOutroInstrumento(b.dm, CNES, P1, K, "MOLQ"));
  // The same origin as the stored line does not count as another instrument.
  EXPECT_FALSE(ProcedimentoEmOutroInstrumento(b.dm, CNES, P1, K, "ZOK"));
  // No line is stored for this establishment.
  EXPECT_FALSE(ProcedimentoEmOutroInstrumento(b.dm, "7654321", P1, K, "ZKI"));
  EXPECT_FALSE(ProcedimentoEmOutroInstrumento(b.dm, CNES, P2, K, "ZKI"));  // instrument 1
  EXPECT_FALSE(ProcedimentoEmOutroInstrumento(b.dm, CNES, " ", K, "ZKI"));
  EXPECT_FALSE(ProcedimentoEmOutroInstrumento(b.dm, CNES, DESCONHECIDO, K, "ZKI"));
}

TEST_F(RegrasProcedimento, WholeProcedureCheckRunsItsStepsInOrder) {
  // A code with no row gives "1" even with a sex and an occupation given. A reserved code gives
  // "V". An unknown occupation does not stop the check, so the age still runs. The age step is
  // skipped when the age is 999 or the occupation is blank.
  confere({
      {"valid consolidated", valida(c10(P1), "", "", 0, "ZOK"), "0"},
      {"instrument of individualized", valida(c10(P2), "", "", 0, "ZOK"), "8"},
      {"no row", valida(c10(DESCONHECIDO), "M", "225125", 0, "ZOK"), "1"},
      {"reserved", valida(c10(RESTRITO), "", "", 0, "ZOK"), "V"},
      {"reserved, only the working competence in the window",
       valida(c10(RESTRITO), "", "", 0, "ZOK", K, "", KIT, "201504"), "V"},
      {"reserved, exempt", valida(c10(RESTRITO), "", "", 0, "ZOK", "201502", "", KIT, "201504"), "0"},
      {"sex refused", valida(c10(P2), "M", "", 0, "ZKI", K, "x"), "2"},
      {"sex allowed", valida(c10(P2), "F", "", 0, "ZKI", K, "x"), "0"},
      {"card required on individualized", valida(c10(P1), "M", "", 0, "ZKI"), "Z"},
      {"card given", valida(c10(P1), "M", "", 0, "ZKI", K, CNS_PAC.constData()), "0"},
      {"card not asked on consolidated", valida(c10(P1), "M", "", 0, "ZOK"), "0"},
      {"CBO not allowed", valida(c10(P1), "", "223505", 20, "ZOK"), "5"},
      {"unknown CBO counts as valid, then the age", valida(c10(P1), "", "999999", 200, "ZOK"), "6"},
      {"unknown CBO, age inside", valida(c10(P1), "", "999999", 20, "ZOK"), "0"},
      {"age 999 skips the age step", valida(c10(P1), "", "225125", 999, "ZOK"), "0"},
      {"blank CBO skips the age step", valida(c10(P1), "", " ", 200, "ZOK"), "0"},
      {"age below minimum", valida(c10(P2), "F", "225125", 5, "ZKI", K, "x"), "6"},
      // Kit of February 2014: March uses February's rows, April its own, May none.
      {"March capped", valida(c10(P2), "F", "", 0, "ZKI", "201403", "x"), "0"},
      {"April as it is", valida(c10(P2), "F", "", 0, "ZKI", "201404", "x"), "2"},
      {"May not capped", valida(c10(P2), "F", "", 0, "ZKI", "201405", "x"), "1"},
  });
}

TEST_F(RegrasProcedimento, DatabaseErrorsReachTheCallerExceptForRuleAndExclusion) {
  // From here the connection is gone, so every lookup that reads a table fails.
  ASSERT_TRUE(b.dm.DesconectaBanco());
  EXPECT_THROW(ValidaSexo(b.dm, P1, "M", K), std::exception);
  EXPECT_THROW(ValidaProcedimento(b.dm, c10(P1), "", "", 0, "ZOK", K, "", KIT, K), std::exception);
  EXPECT_THROW(ValidaQuantidade(b.dm, P1, 1, K), std::exception);
  // These two answer their no-row defaults, "0000" and false, instead of throwing.
  EXPECT_EQ(RegraProcedimento(b.dm, P1, K), "0000");
  EXPECT_FALSE(ProcedimentoExcludente(b.dm, P1, CNS_PAC, K, CNES, CNS_MED, "225125", "001", "02"));
  // Checks that read no table still answer.
  EXPECT_EQ(ValidaQuantidade(b.dm, P1, 0, K), "1");
  EXPECT_EQ(valida(c10("030101000"), "", "", 0, "ZOK"), "S");
  // The kept statements are prepared again on the new connection.
  ASSERT_TRUE(b.dm.ConectaBanco());
  EXPECT_EQ(ValidaSexo(b.dm, P2, "M", K), "2");
  b.dm.commit();
  // After the commit the kept statements still answer.
  EXPECT_EQ(ValidaSexo(b.dm, P2, "M", K), "2");
}
