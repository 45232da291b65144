/*
 * Unit tests pin down the text, number, check-digit and competence helpers with table-driven
 * cases, and each loop prints the failing input beside its assertion. ConsultasTest seeds a real
 * database with two competences of one procedure, one municipality and one code-table item. It
 * then checks how the look-ups match, that they leave the shared queries closed, that they commit
 * nothing and that connection errors reach the caller. The last two tests cover the program folder
 * path and the processing of pending events.
 */
#include "core/base/funcoes_padrao.h"
#include "core/rules/funcoes_banco.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <limits>

#include "core/db/data_module.h"
#include "core/base/texto.h"
#include "tests/support/fixtures.h"

using texto::cp;

namespace {
// An input and its expected output, shared by the tables whose function takes one text and returns
// one.
struct Caso {
  QByteArray entrada;
  QByteArray esperado;
};
}  // namespace

// ---------------------------------------------------------------------------
// Padding and cutting

TEST(Preenchimento, CompletaCutsOrFillsAroundTheWidth) {
  // One text, width and fill are checked in both directions at once: direita is the expected
  // result of CompletaDireita and esquerda that of CompletaEsquerda.
  struct C {
    QByteArray text;
    int width;
    QByteArray fill, direita, esquerda;
  };
  // A width of zero or below gives an empty result whatever the text, while an empty text is
  // filled out to the whole width.
  const C casos[] = {
      {"ab", 5, "0", "ab000", "000ab"},   {"abcdef", 4, "0", "abcd", "abcd"},  // the start is kept on both sides
      {"abcd", 3, " ", "abc", "abc"},                                          // width - 1
      {"abcd", 4, " ", "abcd", "abcd"},                                        // width
      {"abcd", 5, " ", "abcd ", " abcd"},                                      // width + 1
      {"7", 3, "0", "700", "007"},        {"a", 3, "xy", "axyxy", "xyxya"},    // the fill repeated width - length times
      {"", 2, "0", "00", "00"},           {"abc", 0, "0", "", ""},
      {"abc", -1, "0", "", ""},
  };
  for (const C &c : casos) {
    // The streamed text and width label a failing case, since the loop gives no index of its own.
    EXPECT_EQ(CompletaDireita(c.text, c.width, c.fill), c.direita) << c.text.data() << " " << c.width;
    EXPECT_EQ(CompletaEsquerda(c.text, c.width, c.fill), c.esquerda) << c.text.data() << " " << c.width;
  }
}

// Preenche adds the whole fill each turn while the text is shorter than the width, so a two-byte
// fill can overshoot: "a" with "xy" to width 4 grows 1, 3, 5 bytes and stops.
TEST(Preenchimento, PreencheNeverCuts) {
  struct C {
    QByteArray text, fill;
    int width;
    QByteArray esquerda, direita;
  };
  // A negative width is below any length, so the text comes back as it was.
  const C casos[] = {
      {"ab", "0", 5, "000ab", "ab000"}, {"abcd", "0", 3, "abcd", "abcd"},  // longer than the width: unchanged
      {"abcd", "0", 4, "abcd", "abcd"}, {"abcd", "0", 5, "0abcd", "abcd0"},
      {"a", "xy", 4, "xyxya", "axyxy"},                             // while the length is below the width
      {"", " ", 3, "   ", "   "},       {"ab", "", 5, "ab", "ab"},  // an empty fill never loops
      {"ab", "0", -3, "ab", "ab"},
  };
  for (const C &c : casos) {
    EXPECT_EQ(PreencheEsquerda(c.text, c.fill, c.width), c.esquerda) << c.text.data() << " " << c.width;
    EXPECT_EQ(PreencheDireita(c.text, c.fill, c.width), c.direita) << c.text.data() << " " << c.width;
  }
}

TEST(Preenchimento, EspacosAndZerosEsquerda) {
  // Espacos returns nothing for a count of zero or less.
  EXPECT_EQ(Espacos(3), QByteArray("   "));
  EXPECT_EQ(Espacos(0), QByteArray());
  EXPECT_EQ(Espacos(-2), QByteArray());

  // ZerosEsquerda zero-fills the digits up to the width but never cuts them, and a width of zero
  // or below still writes the number.
  EXPECT_EQ(ZerosEsquerda(5, 4), QByteArray("0005"));
  EXPECT_EQ(ZerosEsquerda(1234, 4), QByteArray("1234"));
  EXPECT_EQ(ZerosEsquerda(12345, 4), QByteArray("12345"));  // written whole
  EXPECT_EQ(ZerosEsquerda(0, 0), QByteArray("0"));
  EXPECT_EQ(ZerosEsquerda(0, 2), QByteArray("00"));
  EXPECT_EQ(ZerosEsquerda(7, -1), QByteArray("7"));
  // The sign goes before the zeros and does not count toward the width, so -5 at width 4 keeps
  // four digits after the minus.
  EXPECT_EQ(ZerosEsquerda(-5, 4), QByteArray("-0005"));
  // The most negative 64-bit value has no positive counterpart, yet it still prints whole.
  EXPECT_EQ(ZerosEsquerda(std::numeric_limits<qint64>::min(), 1), QByteArray("-9223372036854775808"));
}

// SubstituiTexto keeps replacing until the pattern no longer occurs. A removal that joins two
// halves into a new match is removed too: "aabb" loses its middle "ab", leaving "ab", which then
// goes as well.
TEST(Preenchimento, SubstituiTextoRemovesEveryOccurrenceIncludingNewOnes) {
  EXPECT_EQ(SubstituiTexto("12.345.678/0001-90", ".", ""), QByteArray("12345678/0001-90"));
  EXPECT_EQ(SubstituiTexto("12345678/0001-90", "/", ""), QByteArray("123456780001-90"));
  EXPECT_EQ(SubstituiTexto("aabb", "ab", ""), QByteArray(""));  // a removal forms a new "ab"
  // Matches do not overlap: "..." loses its first two dots, and the one left no longer matches.
  EXPECT_EQ(SubstituiTexto("a...b", "..", ""), QByteArray("a.b"));
  EXPECT_EQ(SubstituiTexto("abc", "x", ""), QByteArray("abc"));
  EXPECT_EQ(SubstituiTexto("a-b-c", "-", "+"), QByteArray("a+b+c"));
  // Degenerate arguments end instead of looping for ever.
  EXPECT_EQ(SubstituiTexto("abc", "", "x"), QByteArray("abc"));
  // A replacement that contains the pattern is applied once per occurrence in the input, so each
  // "a" doubles and the result stops growing.
  EXPECT_EQ(SubstituiTexto("aXa", "a", "aa"), QByteArray("aaXaa"));
}

// ---------------------------------------------------------------------------
// Numbers

TEST(Numeros, TextoParaValorReadsHundredthsAsTenThousandths) {
  // Moeda holds ten-thousandths, and the digits are read as hundredths: separators are dropped,
  // the last two digits are the cents and the count is scaled by 100. So "1.234,56" is 123456
  // hundredths, 12345600. Blanks around the text are trimmed and one leading minus is allowed. A
  // plus, an inner blank, an exponent, a letter, an empty text or a count past the largest
  // accepted gives 0 rather than an error.
  const std::pair<QByteArray, Moeda> casos[] = {
      {"1.234,56", 12345600},
      {"10,00", 100000},  // 1000 with a comma before the last two: 10
      {"1000", 100000},
      {"0,01", 100},
      {" 10,00 ", 100000},
      {"-5,25", -52500},
      {"", 0},
      {"   ", 0},
      {"12a,00", 0},
      {"abc", 0},
      {"-", 0},
      {"--5", 0},
      {"+5", 0},
      {"1 000", 0},
      {"1e5", 0},
      {"922337203685477", 922337203685477 * 100},  // largest value of the money type
      {"922337203685478", 0},
      {"99999999999999999999999", 0},
  };
  for (const auto &[text, valor] : casos) EXPECT_EQ(TextoParaValor(text), valor) << text.data();
}

// Vazio also treats tabs, carriage returns and newlines as blank.
TEST(Numeros, VazioAndSoDigitos) {
  EXPECT_TRUE(Vazio(""));
  EXPECT_TRUE(Vazio("   "));
  EXPECT_TRUE(Vazio("\t\r\n "));
  EXPECT_FALSE(Vazio(" a "));

  // SoDigitos wants digits only, with no blank or sign, and a value above zero that fits a signed
  // 64-bit integer. Leading zeros do not count toward that limit, and a text of zeros alone fails.
  const std::pair<QByteArray, bool> casos[] = {
      {"123", true},
      {"0001", true},
      {"9223372036854775807", true},
      {"00009223372036854775807", true},
      {"9223372036854775808", false},  // beyond 64 bits
      {"000", false},
      {"0", false},
      {"", false},
      {"12a", false},
      {" 123", false},
      {"123 ", false},
      {"-1", false},
      {"+1", false},
  };
  for (const auto &[text, ok] : casos) EXPECT_EQ(SoDigitos(text), ok) << text.data();
}

// ---------------------------------------------------------------------------
// Names, e-mail and accents

TEST(Nomes, ValidaNomeInModeOneAndOtherModes) {
  // pessoa is the expected result in mode 1 and outro the one in mode 0; the loop also checks that
  // mode 2 behaves as mode 0.
  struct C {
    QByteArray text;
    bool pessoa, outro;  // mode 1, mode 0
  };
  // Mode 1 rejects names under three letters, digits, three equal letters in a row except a roman
  // III, and three hyphens in a row. It accepts repeated blanks and a trailing dot. Every mode
  // rejects a leading blank, hyphen or dot, lowercase, accented letters and tabs.
  const C casos[] = {
      {"ABC", true, true},          {"AB", false, true},         {"", false, true},
      {"JOSE 2", false, true},      {"MARIA AAAB", false, true},  // three equal letters
      {"AAA", false, true},         {"JOAO III", true, true},     // roman numeral
      {"JOAO   SILVA", true, true}, {"JOAO--SILVA", true, true}, {"JOAO---SILVA", false, true},
      {" JOAO", false, false},      {"-JOAO", false, false},     {".JOAO", false, false},
      {"JOAO.", true, true},        {"joao", false, false},      {cp("JOSÉ"), false, false},
      {"ANA\tMARIA", false, false},
  };
  for (const C &c : casos) {
    EXPECT_EQ(ValidaNome(c.text, 1), c.pessoa) << c.text.data();
    EXPECT_EQ(ValidaNome(c.text, 0), c.outro) << c.text.data();
    EXPECT_EQ(ValidaNome(c.text, 2), c.outro) << c.text.data();
  }
  // Modes 0 and 1 both reject these placeholders, which must match the whole trimmed text: the
  // longer "NAO INFORMADOS" is accepted.
  for (const char *g : {"NAO INFORMADO", "NAO CADASTRADO", "INEXISTENTE", "OMITIDO", "OMITIDA", "A DECLARAR",
                        "NAO DECLARADO", "NADA CONSTA", "NAO PREENCHIDO"}) {
    EXPECT_FALSE(ValidaNome(g, 1)) << g;
    EXPECT_FALSE(ValidaNome(g, 0)) << g;
    EXPECT_FALSE(ValidaNome(QByteArray(g) + "  ", 1)) << g;  // compared trimmed
  }
  EXPECT_TRUE(ValidaNome("NAO INFORMADOS", 1));
}

TEST(Nomes, ValidaEmail) {
  // ValidaEmail trims the text, then wants an '@' after the first byte and a '.' no earlier than
  // the third byte after the '@'; "A@.BB" fails because its dot comes first.
  const std::pair<QByteArray, bool> casos[] = {
      {"@BB.COM", false},  // "@" first
      {"A@B.COM", false},  // "." second in the rest
      {"A@BB.COM", true},  // "." third in the rest
      {"nome@dominio.com.br", true},
      {"  a@bb.com  ", true},  // trimmed
      {"A@BBCOM", false},      // no "."
      {"A@", false},
      {"ABC", false},
      {"", false},
      {"A@.BB", false},
  };
  for (const auto &[text, ok] : casos) EXPECT_EQ(ValidaEmail(text), ok) << text.data();
}

TEST(Nomes, RemoveAcentosOverEveryByte) {
  // Once de is converted by cp, de and para line up byte for byte, so the index found in acentos
  // picks the plain letter.
  const char *de = "çªéãüêôáàóúõÇºÉÃÜÊÔÁÀÓÚÕ";
  const char *para = "caeaueoaaouoCoEAUEOAAOUO";
  const QByteArray acentos = cp(de);
  // Each accented letter must convert to a single byte, or the positions in acentos would drift
  // from those in para.
  ASSERT_EQ(acentos.size(), 24);
  // All 256 byte values are checked against one rule. A listed accented letter becomes its plain
  // letter; quotes, bytes 126 and up and bytes 20 and below become blanks; any other byte is kept.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    char esperado;
    const qsizetype i = acentos.indexOf(c);
    if (i >= 0)
      esperado = para[i];
    else if (c == '"' || c == '\'' || b >= 126 || b <= 20)
      esperado = ' ';
    else
      esperado = c;
    EXPECT_EQ(RemoveAcentos(QByteArray(1, c)), QByteArray(1, esperado)) << "byte " << b;
  }
  // Letters outside the table such as í, ñ, â and è, along with ~, § and both quotes, become
  // blanks, so the result keeps the input's 29 bytes.
  EXPECT_EQ(RemoveAcentos(cp("Ação São João d'Ávila íñâè~§\"")), QByteArray("Acao Sao Joao d Avila        "));
  EXPECT_EQ(RemoveAcentos(""), QByteArray());
}

// ---------------------------------------------------------------------------
// Codes and check digits (vectors computed by hand)

TEST(Digitos, DigitoProcedimento) {
  // DigitoProcedimento appends one digit. From the second byte on, non-blank positions take
  // weights 9 down to 2. A remainder below 2 gives 0, and any other remainder gives 11 minus it.
  const Caso casos[] = {
      {"030101001", "0301010013"},  // 3*9 + 1*7 + 1*5 + 1*2 = 41, 41 mod 11 = 8 -> 3
      {"930101001", "9301010013"},  // position 1 carries no weight
      {"040101002", "0401010023"},
      {"0 3010100", "0 30101005"},  // a blank takes no weight: 3*9 + 1*7 + 1*5 = 39 -> 5
      {"000000006", "0000000060"},  // 12 mod 11 = 1, below 2 -> 0
      {"000000000", "0000000000"},
      {"0301A1001", "0301A1001"},  // a non-digit: unchanged
      {"03", "036"},               // 3*9 = 27, 27 mod 11 = 5 -> 6
  };
  for (const Caso &c : casos) EXPECT_EQ(DigitoProcedimento(c.entrada), c.esperado) << c.entrada.data();
}

TEST(Digitos, ValidaCNES) {
  // ValidaCNES wants exactly seven digits and checks the last one against the first six weighted 7
  // down to 2: for 1234560 that is 1*7 + 2*6 + 3*5 + 4*4 + 5*3 + 6*2 = 77.
  const std::pair<QByteArray, bool> casos[] = {
      {"1234560", true},                       // 77 mod 11 = 0 -> 0
      {"1234561", false},  {"2000008", true},  // 14 mod 11 = 3 -> 8
      {"2000007", false},  {"0000019", true},  // 2 -> 9
      {"0000060", true},                       // 12 mod 11 = 1 -> 0
      {"2548755", true},   {"0000000", true},   {"123456", false},
      {"12345600", false}, {" 1234560", false}, {"1234560 ", false},  // no trimming
      {"12A4560", false},  {"", false},
  };
  for (const auto &[code, ok] : casos) EXPECT_EQ(ValidaCNES(code), ok) << code.data();
}

TEST(Digitos, DigitoCpfCnpjAndValidaCNPJ) {
  // DigitoCpfCnpj completes nine digits to eleven and twelve to fourteen. For 111444777, weights
  // 10 down to 2 sum to 162, remainder 8, so the first digit is 3. With the 3 appended, weights 11
  // down to 2 sum to 204, remainder 6, so the second digit is 5.
  const Caso casos[] = {
      {"111444777", "11144477735"},       {"000000006", "00000000604"},  // first digit 11 - 1 = 10 -> 0
      {"000000000", "00000000000"},                                      // 11 -> 0
      {"112223330001", "11222333000181"}, {"12345678", "12345678"},      // other lengths unchanged
      {"1234567890", "1234567890"},       {"", ""},
      {"11144477A", "11144477A"},
  };
  for (const Caso &c : casos) EXPECT_EQ(DigitoCpfCnpj(c.entrada), c.esperado) << c.entrada.data();

  // ValidaCNPJ wants exactly fourteen digits with both check digits right: 11222333000171 fails on
  // the first digit and 11222333000182 on the second.
  const std::pair<QByteArray, bool> cnpj[] = {
      {"11222333000181", true},
      {"11222333000182", false},
      {"11222333000171", false},
      {"11222333000181 ", false},  // 15 bytes
      {"1122233300018", false},
      {"00000000000000", true},
      {"112223330001  ", false},
      {"1122233300A1  ", false},
      {"", false},
  };
  for (const auto &[text, ok] : cnpj) EXPECT_EQ(ValidaCNPJ(text), ok) << text.data();
}

TEST(Digitos, ConverteInstrumento) {
  // 0 and 6 map to 7, 1 and 7 to 8, 2 and 9 to Z, and 4 to 3. Anything else, empty included, maps
  // to 9, and a leading blank does not hide the 4.
  const Caso casos[] = {{"0", "7"}, {"6", "7"}, {"1", "8"}, {"7", "8"}, {"2", "Z"}, {"9", "Z"},
                        {"3", "9"}, {"4", "3"}, {"5", "9"}, {"", "9"},  {"B", "9"}, {" 4", "3"}};
  for (const Caso &c : casos) EXPECT_EQ(ConverteInstrumento(c.entrada), c.esperado) << c.entrada.data();
}

// ---------------------------------------------------------------------------
// Competences

TEST(Competencias, SomaMesesCarriesTheYear) {
  struct C {
    QByteArray comp;
    qint16 n;
    QByteArray esperado;
  };
  // SomaMeses counts months from year zero and floor-divides back. 201001 plus 32767 is 24120 +
  // 32767 = 56887 months, year 4740 and month index 7, so 474008. Below year zero, 24120 - 32768 =
  // -8648 floors to year -721 and index 4, written "-0721" then "05".
  const C casos[] = {
      {"201001", -1, "200912"},      {"200912", 2, "201002"},   {"201012", 1, "201101"},
      {"201001", 0, "201001"},       {"2010 1", 0, "201001"},                                 // rewritten zero-filled
      {"201006", 12, "201106"},      {"201006", -12, "200906"}, {"201001", 32767, "474008"},  // 2730 years and 7 months
      {"201001", -24120, "000001"},                                                           // 2010 years back
      {"201001", -32768, "-072105"},
  };
  for (const C &c : casos) EXPECT_EQ(SomaMeses(c.comp, c.n), c.esperado) << c.comp.data() << " " << c.n;

  // A competence whose year or month is not numeric, or that is too short, throws
  // fb::ConversionError instead of giving a value.
  for (const char *ruim : {"ABCD01", "2010XY", "2010", ""})
    EXPECT_THROW(SomaMeses(ruim, 1), fb::ConversionError) << ruim;
}

TEST(Competencias, FormataCompetencia) {
  // The month comes from bytes 5 and 6 and the year from the first four; a short input leaves the
  // missing parts empty around the slash.
  EXPECT_EQ(FormataCompetencia("201003"), QByteArray("03/2010"));
  EXPECT_EQ(FormataCompetencia("2010"), QByteArray("/2010"));
  EXPECT_EQ(FormataCompetencia(""), QByteArray("/"));
}

// ---------------------------------------------------------------------------
// Look-ups against a real database

class ConsultasTest : public ::testing::Test {
 protected:
  // Seeds two competences of one procedure with different TPCC values, one municipality split into
  // state and municipality codes, and one item of code table 50.
  void SetUp() override {
    // PA_CMP comes with the upgrade chain; a database fresh from CriaBanco lacks it.
    const bool temCompetencia = b.consulta(
                                     "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE "
                                     "RDB$RELATION_NAME = 'S_PA' AND RDB$FIELD_NAME = 'PA_CMP'")
                                    .asInteger() > 0;
    // Ends the module's transaction before the changes made outside it, so the module's later
    // reads start afresh and see them.
    b.dm.commit();
    if (!temCompetencia) b.executaFora("ALTER TABLE S_PA ADD PA_CMP CHAR(6)");
    b.executaFora("INSERT INTO S_PA (PA_CMP, PA_ID, PA_TPCC) VALUES ('201001', '030101001', '5')");
    b.executaFora("INSERT INTO S_PA (PA_CMP, PA_ID, PA_TPCC) VALUES ('201002', '030101001', '1')");
    b.executaFora("INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('35', '5030', 'SAO PAULO')");
    b.executaFora("INSERT INTO S_CDN (CDN_TB, CDN_IT) VALUES ('50', '225125')");
  }
  // Changes the working competence inside the module's open transaction without committing, so
  // MesCompetencia reads it through that same transaction.
  void setMvm(const char *mvm) { b.dm.exec("UPDATE S_CTR SET CTR_MVM = :m", {{"m", QByteArray(mvm)}}); }
  BancoTeste b;
};

TEST_F(ConsultasTest, BuscaTpccProcedimentoUsesTheFirstNineAndTheCompetence) {
  // Only the first nine bytes of the procedure count, so its check digit is ignored. A competence
  // or procedure with no row gives "0", and a text full of quotes is matched as a plain value.
  EXPECT_EQ(BuscaTpccProcedimento(b.dm, "201001", "0301010013"), QByteArray("5"));
  EXPECT_EQ(BuscaTpccProcedimento(b.dm, "201001", "030101001"), QByteArray("5"));
  EXPECT_EQ(BuscaTpccProcedimento(b.dm, "201002", "0301010013"), QByteArray("1"));
  EXPECT_EQ(BuscaTpccProcedimento(b.dm, "201003", "0301010013"), QByteArray("0"));
  EXPECT_EQ(BuscaTpccProcedimento(b.dm, "201001", "0301010029"), QByteArray("0"));
  EXPECT_EQ(BuscaTpccProcedimento(b.dm, "201001", "' OR 1=1 -"), QByteArray("0"));
  // A trailing blank still matches the six-byte competence, but a seventh digit does not.
  EXPECT_EQ(BuscaTpccProcedimento(b.dm, "201001 ", "030101001"), QByteArray("5"));
  EXPECT_EQ(BuscaTpccProcedimento(b.dm, "2010011", "030101001"), QByteArray("0"));
}

TEST_F(ConsultasTest, NomeMunicipioAndExisteCodigoTabela) {
  // The six-digit code splits into the first two bytes as CODUF and the rest as CODMUNIC. A miss,
  // a short code and an empty code all give the same not-found text.
  EXPECT_EQ(NomeMunicipio(b.dm, "355030"), QByteArray("SAO PAULO"));
  EXPECT_EQ(NomeMunicipio(b.dm, "355031"), cp("Não Encontrado"));
  EXPECT_EQ(NomeMunicipio(b.dm, "35"), cp("Não Encontrado"));
  EXPECT_EQ(NomeMunicipio(b.dm, ""), cp("Não Encontrado"));

  EXPECT_TRUE(ExisteCodigoTabela(b.dm, "50", "225125"));
  // ExisteCodigoTabela leaves RUX_IBQuery_Consulta closed, with its SQL cleared, for whoever uses
  // it next.
  EXPECT_FALSE(b.dm.RUX_IBQuery_Consulta.isOpen());
  EXPECT_TRUE(b.dm.RUX_IBQuery_Consulta.sql().isEmpty());
  EXPECT_FALSE(ExisteCodigoTabela(b.dm, "50", "225126"));
  EXPECT_FALSE(ExisteCodigoTabela(b.dm, "05", "225125"));
  EXPECT_FALSE(ExisteCodigoTabela(b.dm, "50", "' OR ''='"));  // longer than the column
  EXPECT_FALSE(ExisteCodigoTabela(b.dm, "50", "' OR ''="));
  // Trailing blanks still match, while a three-byte table code does not fall back to 50.
  EXPECT_TRUE(ExisteCodigoTabela(b.dm, "50", "225125    "));
  EXPECT_FALSE(ExisteCodigoTabela(b.dm, "500", "225125"));
}

TEST_F(ConsultasTest, LookUpsCommitNothing) {
  // The insert stays uncommitted and the look-ups see it. After the rollback it is gone, which
  // shows that none of them committed in between.
  b.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT) VALUES ('51', 'PENDENTE')");
  EXPECT_TRUE(ExisteCodigoTabela(b.dm, "51", "PENDENTE"));
  EXPECT_EQ(NomeMunicipio(b.dm, "355030"), QByteArray("SAO PAULO"));
  EXPECT_EQ(BuscaTpccProcedimento(b.dm, "201001", "030101001"), QByteArray("5"));
  setMvm("201001");
  EXPECT_EQ(MesCompetencia(b.dm), QByteArray("JAN"));
  b.dm.rollback();
  EXPECT_FALSE(ExisteCodigoTabela(b.dm, "51", "PENDENTE"));
}

TEST_F(ConsultasTest, LookUpErrorsReachTheCaller) {
  // With the connection closed, each look-up throws instead of returning its not-found value.
  ASSERT_TRUE(b.dm.DesconectaBanco());
  EXPECT_ANY_THROW(BuscaTpccProcedimento(b.dm, "201001", "030101001"));
  EXPECT_ANY_THROW(NomeMunicipio(b.dm, "355030"));
  EXPECT_ANY_THROW(ExisteCodigoTabela(b.dm, "50", "225125"));
  EXPECT_ANY_THROW(MesCompetencia(b.dm));
}

TEST_F(ConsultasTest, MesCompetenciaOfTheWorkingCompetence) {
  const Caso casos[] = {{"201001", "JAN"}, {"201002", "FEV"}, {"201006", "JUN"},
                        {"201012", "DEZ"}, {"201013", "???"}, {"201000", "???"}};
  for (const Caso &c : casos) {
    setMvm(c.entrada.data());
    EXPECT_EQ(MesCompetencia(b.dm), c.esperado) << c.entrada.data();
    EXPECT_FALSE(b.dm.RUX_IBQuery.isOpen());
  }
  setMvm("2010XY");
  EXPECT_THROW(MesCompetencia(b.dm), fb::ConversionError);
  EXPECT_FALSE(b.dm.RUX_IBQuery.isOpen());
  b.dm.exec("DELETE FROM S_CTR");
  EXPECT_EQ(MesCompetencia(b.dm), QByteArray("???"));
}

TEST(Pasta, PastaProgramaComSeparadorEndsWithTheSeparator) {
  PastaTeste pasta;
  // '/' is appended to PastaPrograma, which does not end with one itself, so the separator appears
  // exactly once.
  EXPECT_EQ(PastaProgramaComSeparador(), PastaPrograma() + "/");
  EXPECT_FALSE(PastaPrograma().endsWith('/'));
}

TEST(Memoria, LiberaMemoriaProcessesPendingEvents) {
  bool chamado = false;
  // A queued call runs only when the application's events are processed. The test runs no event
  // loop, so chamado turning true shows that LiberaMemoria processes them.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { chamado = true; }, Qt::QueuedConnection);
  LiberaMemoria();
  EXPECT_TRUE(chamado);
}
