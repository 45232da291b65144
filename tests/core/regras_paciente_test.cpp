/*
 * Tests of the patient rules: the date check over competence, birth and attendance, the CNS card
 * check, and the lookups of municipality, ethnicity, street type, postal code, nationality and CID
 * against a database. The fixture fills the database with one municipality, code-table items,
 * postal codes, CID rows with sex restrictions and competence windows, and a CID list for one
 * procedure. Each database test builds a table of cases and hands it to confere, which reports a
 * failing case by its name. The last test disconnects first and expects the lookups to throw.
 */
#include "core/rules/regras_paciente.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "core/base/funcoes_padrao.h"
#include "tests/core/regras_casos.h"
#include "tests/support/fixtures.h"

// The results the table fixes: 1 for a blank competence, 3 for a birth date missing, not a real
// day or after the attendance, 4 for an attendance date not a real day or past the competence's
// month, 0 otherwise. Leap years decide the 29th of February: 20120229 and 20000229 pass, 20130229
// and 19000229 give 3. Year 0001 passes and year 0000 does not.
TEST(ValidaDatasTest, RealDaysAndTheirOrder) {
  const std::vector<std::tuple<const char *, const char *, const char *, int>> casos = {
      // competence, birth, attendance, result
      {"", "xx", "yy", 1},
      {"  ", "19800101", "20140210", 1},
      {"201402", "", "", 3},
      {"201402", "        ", "20140210", 3},
      {"201402", "19800231", "xx", 3},
      {"201402", "20130229", "", 3},
      {"201402", "19000229", "", 3},
      {"201402", "20120229", "", 0},
      {"201402", "20000229", "", 0},
      {"201402", "800101", "", 3},
      {"201402", "1980O101", "", 3},
      {"201402", "19801301", "", 3},
      {"201402", "19800001", "", 3},
      {"201402", "19801231", "", 0},
      {"201402", "19800430", "", 0},
      {"201402", "19800431", "", 3},
      {"201402", "00010101", "", 0},
      {"201402", "19800100", "", 3},
      {"201402", "00000101", "", 3},
      {"201402", " 19800101 ", "", 0},
      {"201402", "19800101", "  ", 0},
      {"201402", "19800101", "20140228", 0},
      {"201402", "19800101", "20140229", 4},
      {"201402", "19800101", "20140301", 4},
      {"201402", "19800101", "2014021", 4},
      {"201402", "19800101", "10/02/2014", 4},
      {"201402", "20140211", "20140210", 3},
      {"201402", "20140210", "20140210", 0},
      {"201402", "19800101", "20131231", 0},
  };
  // Every case uses procedure 0301010072; the message joins the three dates with bars so the
  // failing row can be found.
  for (const auto &[cmp, nasc, aten, esperado] : casos)
    EXPECT_EQ(ValidaDatas(cmp, nasc, aten, "0301010072"), esperado) << cmp << "|" << nasc << "|" << aten;
  // A blank attendance date is accepted whatever the procedure.
  EXPECT_EQ(ValidaDatas("201402", "19800101", "", "0101010010"), 0);
}

// ValidaCNS answers "0" or "F". Blanks around the number are accepted, but a blank inside it, a
// letter, or 14 or 16 digits gives "F".
TEST(ValidaCNSTest, DefinitiveAndProvisionalCards) {
  const std::vector<std::pair<const char *, const char *>> casos = {
      {"123456789010000", "0"},                              // definitive, digit below 10
      {"123456789010001", "F"},                              // the same with its last digit changed
      {"123456789110000", "F"},                              // ... and one of the first eleven
      {"210000000090018", "0"},                              // definitive through the "001" form
      {"210000000090008", "F"},   {"800123456780001", "0"},  // provisional: weighted sum divisible by 11
      {"800123456780002", "F"},   {"987654321010001", "0"},
      {"700000000010000", "0"},   {"300000000010005", "F"},  // divisible, but a first digit never used
      {"600000000000009", "F"},  // divisible and of the definitive form, but a first digit never used
      {"000000000000000", "F"},   {"500000000010005", "F"},
      {" 800123456780001 ", "0"}, {"", "F"},
      {"               ", "F"},   {"79", "F"},
      {"80012345678000", "F"},    // 14 digits
      {"8001234567800010", "F"},  // 16 digits
      {"7AAAAAAAAAAAAA5", "F"},   {"A00000000000000", "F"},
      {"80012345678000 1", "F"},
  };
  for (const auto &[cns, esperado] : casos) EXPECT_EQ(ValidaCNS(cns), esperado) << "[" << cns << "]";
  // The helpers are checked directly too; a 14-digit number fails the definitive check.
  EXPECT_TRUE(ValidaNumeroCNS("123456789010000"));
  EXPECT_TRUE(ValidaCNSDefinitivo("210000000090018"));
  EXPECT_FALSE(ValidaCNSDefinitivo("21000000009001"));
}

namespace {

// Per the rows inserted in the fixture, P1's list holds A000 and N400 for 201402 and A000 for
// 201803, 200809 and 200810.
const QByteArray P1 = "030101007";  // with a CID list
const QByteArray P2 = "030101008";  // without one

class RegrasPaciente : public ::testing::Test {
 protected:
  void SetUp() override {
    // Municipality 35 with 5030 is what the tests look up as "355030", both in ValidaMunicipio and
    // as the municipality of postal code 01001000.
    exec("INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('35', '5030', 'SAO PAULO')");
    // The items the ethnicity, street-type and nationality checks find; "081" and "08100000" both
    // exist, so the 8-byte street type is found while a 9-byte one is not.
    for (const auto &[tb, it] : std::vector<std::pair<const char *, const char *>>{
             {"58", "0001"}, {"61", "081"}, {"61", "08100000"}, {"31", "010"}, {"31", "020"}})
      b.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES (:tb, :it, 'X')", {{"tb", tb}, {"it", it}});
    // A postal code with a municipality, one with NULL and one with blanks; the last two make
    // MunicipioDoCep return "0", as an unknown code does.
    exec("INSERT INTO S_CEP (CO_CEP, CO_MUNICIPIO) VALUES ('01001000', '355030')");
    exec("INSERT INTO S_CEP (CO_CEP, CO_MUNICIPIO) VALUES ('01001001', NULL)");
    exec("INSERT INTO S_CEP (CO_CEP, CO_MUNICIPIO) VALUES ('01001002', '      ')");
    // code, SUBCAT, RESTRSEXO, CMP_INI, CMP_FIM
    for (const char *r :
         {"'A000', 'S', '0', '201001', '201712'", "'A00', 'N', '0', '201001', '201712'",
          "'N400', 'S', '1', '201001', '201712'", "'O800', 'S', '3', '201001', '201712'",
          "'B001', 'S', '0', '200801', '200912'", "'B002', 'S', '0', '200801', '200912'",
          "'B002', 'S', '0', '201001', '201712'", "'C001', 'S', '0', NULL, NULL", "'C002', 'S', '0', '  ', '200101'",
          "'D001', 'N', '0', '200801', '200912'", "'D001', 'S', '0', '201001', '201712'"})
      exec("INSERT INTO S_CID (CD_COD, SUBCAT, RESTRSEXO, CMP_INI, CMP_FIM) VALUES (" + QByteArray(r) + ")");
    // A competence with no row for the procedure leaves its list unchecked, as 201403 shows in
    // CidAgainstTheProcedure.
    for (const char *r :
         {"'030101007', 'A000', '201402'", "'030101007', 'N400', '201402'", "'030101007', 'A000', '201803'",
          "'030101007', 'A000', '200809'", "'030101007', 'A000', '200810'"})
      exec("INSERT INTO S_PACID (PACID_PA, PACID_CID, PACID_CMP) VALUES (" + QByteArray(r) + ")");
  }
  // Runs one statement on the fixture's database.
  void exec(const QByteArray &sql) { b.dm.exec(sql); }

  BancoAtualizado b;
};

}  // namespace

// The refusal codes: "1" for the municipality, "5" for the ethnicity, "L" for the street type, "G"
// for the nationality. MunicipioDoCep returns the municipality or "0". The cases expect an
// ethnicity only for race "05" with nationality "010". There, "0001" is refused before 201010 and
// accepted from then on, while a blank passes before 201010. Race "01" with "0001" is refused, but
// with no ethnicity it passes.
TEST_F(RegrasPaciente, AddressAndOriginCodes) {
  confere({
      {"municipality known", ValidaMunicipio(b.dm, "355030"), "0"},
      {"municipality unknown", ValidaMunicipio(b.dm, "355031"), "1"},
      {"municipality blank", ValidaMunicipio(b.dm, ""), "1"},
      {"municipality short", ValidaMunicipio(b.dm, "35"), "1"},

      {"ethnicity before 201010", ValidaEtnia(b.dm, "0001", "201009", "05", "010"), "5"},
      {"ethnicity from 201010", ValidaEtnia(b.dm, "0001", "201010", "05", "010"), "0"},
      {"ethnicity not in table", ValidaEtnia(b.dm, "9999", "201010", "05", "010"), "5"},
      {"ethnicity missing", ValidaEtnia(b.dm, "", "201402", "05", "010"), "5"},
      {"ethnicity not asked before 201010", ValidaEtnia(b.dm, " ", "201009", "05", "010"), "0"},
      {"ethnicity for another race", ValidaEtnia(b.dm, "0001", "201402", "01", "010"), "5"},
      {"ethnicity too long", ValidaEtnia(b.dm, "000100000", "201402", "05", "010"), "5"},
      {"ethnicity of a foreigner", ValidaEtnia(b.dm, "0001", "201402", "05", "020"), "0"},
      {"no ethnicity, another race", ValidaEtnia(b.dm, "", "201402", "01", "010"), "0"},

      {"street type known", ValidaLogradouro(b.dm, "081"), "0"},
      {"street type unknown", ValidaLogradouro(b.dm, "999"), "L"},
      {"street type blank", ValidaLogradouro(b.dm, ""), "L"},
      {"street type of 8 bytes", ValidaLogradouro(b.dm, "08100000"), "0"},
      {"street type too long", ValidaLogradouro(b.dm, "081000000"), "L"},

      {"postal code known", MunicipioDoCep(b.dm, "01001000"), "355030"},
      {"postal code NULL municipality", MunicipioDoCep(b.dm, "01001001"), "0"},
      {"postal code blank municipality", MunicipioDoCep(b.dm, "01001002"), "0"},
      {"postal code unknown", MunicipioDoCep(b.dm, "99999999"), "0"},
      {"postal code too long", MunicipioDoCep(b.dm, "010010000"), "0"},

      {"nationality blank up to 201012", ValidaNacionalidade(b.dm, "", "201012"), "0"},
      {"nationality blank after", ValidaNacionalidade(b.dm, " ", "201101"), "G"},
      {"nationality known", ValidaNacionalidade(b.dm, "020", "201402"), "0"},
      {"nationality unknown", ValidaNacionalidade(b.dm, "999", "201012"), "G"},
      {"nationality too long", ValidaNacionalidade(b.dm, "010010010", "201402"), "G"},
  });
}

// The codes: "0" when the procedure has no list, "6" for a blank CID against a list, "2" for a CID
// outside it. The 10-character procedure from DigitoProcedimento finds the same list as its 9
// characters. A blank after the CID still matches.
TEST_F(RegrasPaciente, CidAgainstTheProcedure) {
  confere({
      {"no list, blank CID", ValidaCidProcedimento(b.dm, " ", P2, "201402"), "0"},
      {"no list, any CID", ValidaCidProcedimento(b.dm, "ZZZZ", P2, "201402"), "0"},
      {"list, blank CID", ValidaCidProcedimento(b.dm, "", P1, "201402"), "6"},
      {"list, CID in it", ValidaCidProcedimento(b.dm, "A000", P1, "201402"), "0"},
      {"list, 10-character procedure", ValidaCidProcedimento(b.dm, "A000 ", DigitoProcedimento(P1), "201402"), "0"},
      {"list, CID not in it", ValidaCidProcedimento(b.dm, "B002", P1, "201402"), "2"},
      {"list of another competence", ValidaCidProcedimento(b.dm, "B002", P1, "201403"), "0"},
  });
}

// The codes: "1" unknown, "5" a category (SUBCAT N), "3" a sex restriction, "7" outside every
// competence window of the code, "6" blank where a CID is needed, "2" not in the procedure's list.
// Each row has its own window. B002 passes in 201402 through its 2010–2017 row and in 200901
// through its 2008–2009 row. D001 is a category only in 2008–2009, so it gives "5" in 200901
// alone. A NULL or blank start leaves the row without a window.
TEST_F(RegrasPaciente, CidCodeValiditySexAndList) {
  const QByteArray K = "201402";
  // With a list, the list's answer comes first: B001 gives "2" for P1 but "7" for P2, and A000 out
  // of its window still gives "0" when it is in P1's 201803 list. The sex refusal comes before
  // both.
  confere({
      {"valid", ValidaCid(b.dm, "A000", P2, "M", K), "0"},
      {"unknown", ValidaCid(b.dm, "ZZZZ", P2, "M", K), "1"},
      {"category", ValidaCid(b.dm, "A00", P2, "M", K), "5"},
      {"not for women", ValidaCid(b.dm, "N400", P2, "F", K), "3"},
      {"for men", ValidaCid(b.dm, "N400", P2, "M", K), "0"},
      {"not for men", ValidaCid(b.dm, "O800", P2, "M", K), "3"},
      {"window before", ValidaCid(b.dm, "A000", P2, "M", "200912"), "7"},
      {"window first month", ValidaCid(b.dm, "A000", P2, "M", "201001"), "0"},
      {"window last month", ValidaCid(b.dm, "A000", P2, "M", "201712"), "0"},
      {"window after", ValidaCid(b.dm, "A000", P2, "M", "201801"), "7"},
      {"only earlier rows", ValidaCid(b.dm, "B001", P2, "M", K), "7"},
      {"latest row holds", ValidaCid(b.dm, "B002", P2, "M", K), "0"},
      {"earlier row holds", ValidaCid(b.dm, "B002", P2, "M", "200901"), "0"},
      {"category only in an old row", ValidaCid(b.dm, "D001", P2, "M", K), "0"},
      {"category in its window", ValidaCid(b.dm, "D001", P2, "M", "200901"), "5"},
      {"no window: NULL", ValidaCid(b.dm, "C001", P2, "M", K), "0"},
      {"no window: blank start", ValidaCid(b.dm, "C002", P2, "M", K), "0"},
      {"up to 201802 the code is looked up", ValidaCid(b.dm, "ZZZZ", P2, "M", "201802"), "1"},
      {"from 201803 the code is not looked up", ValidaCid(b.dm, "ZZZZ", P2, "M", "201803"), "0"},
      {"blank CID, no list", ValidaCid(b.dm, "", P2, "M", K), "0"},
      {"blank CID, procedure that needs one", ValidaCid(b.dm, " ", "020302003", "M", K), "6"},
      {"blank CID, list", ValidaCid(b.dm, "", P1, "M", K), "6"},
      {"in the list", ValidaCid(b.dm, "A000", P1, "M", K), "0"},
      {"in the list, 10-character procedure", ValidaCid(b.dm, "N400", DigitoProcedimento(P1), "M", K), "0"},
      {"not in the list", ValidaCid(b.dm, "B002", P1, "M", K), "2"},
      {"out of window, not in the list", ValidaCid(b.dm, "B001", P1, "M", K), "2"},
      {"out of window, in the list", ValidaCid(b.dm, "A000", P1, "M", "201803"), "0"},
      {"from 201803, not in the list", ValidaCid(b.dm, "ZZZZ", P1, "M", "201803"), "2"},
      {"list of 200809 is not checked", ValidaCid(b.dm, "B002", P1, "M", "200809"), "0"},
      {"list of 200810 is checked", ValidaCid(b.dm, "B002", P1, "M", "200810"), "2"},
      {"sex refusal ends before the list", ValidaCid(b.dm, "N400", P1, "F", K), "3"},
  });
}

// With the connection closed, each lookup throws instead of returning a refusal code.
TEST_F(RegrasPaciente, DatabaseErrorsReachTheCaller) {
  ASSERT_TRUE(b.dm.DesconectaBanco());
  EXPECT_THROW(ValidaMunicipio(b.dm, "355030"), std::exception);
  EXPECT_THROW(ValidaCid(b.dm, "A000", P1, "M", "201402"), std::exception);
  EXPECT_THROW(MunicipioDoCep(b.dm, "01001000"), std::exception);
}
