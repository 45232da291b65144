// The authorization: the variable part's layout in both directions, its dates and
// checks, and saving and loading S_MOL and S_PAP with the header lock.

#include "entry/molq.h"

#include <gtest/gtest.h>

#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"
#include "tests/support/estado.h"
#include "tests/support/fixtures.h"

using namespace molq;

namespace {

// Every field of a type's layout with a value of its own width, different per field.
Campos Preenchidos(const QByteArray &tipo) {
  // Builds a full set of distinct values, so a field written to the wrong position or cut short
  // fails the round trip.
  Campos c;
  int n = 0;
  for (const PosicaoVariavel &p : LeiauteVariavel(tipo)) {
    // A field may sit at several positions of the layout (ESQUEMA_Edit is split in two stretches,
    // see the type 03 test). It gets one value, so n counts distinct fields.
    if (c.count(p.campo)) continue;
    ++n;
    if (p.data) {
      // Day 10+n, month n%9+1, year 20nn: the 3rd field gets "13/04/2003", so each date field
      // carries a different year.
      c[p.campo] = ZerosEsquerda(10 + n, 2) + "/0" + QByteArray::number(n % 9 + 1) + "/20" + ZerosEsquerda(n, 2);
    } else {
      // Fills the whole width with a letter that follows n and ends in a digit. The 2nd field, of
      // width 3, becomes "CC2".
      const int largura = LarguraComplemento(p.campo);
      c[p.campo] = QByteArray(largura, static_cast<char>('A' + n % 26));
      c[p.campo][largura - 1] = static_cast<char>('0' + n % 10);
    }
  }
  return c;
}

// Round trip per report type: the assembled part must fit kTamanhoVariavel and, read back with the
// full set (true), give the same fields.
TEST(MolqVariavel, EachReportTypeReadsBackWhatItWrote) {
  for (const char *tipo : {"01", "02", "03", "04"}) {
    const Campos c = Preenchidos(tipo);
    const QByteArray v = MontaVariavel(tipo, c);
    EXPECT_LE(v.size(), kTamanhoVariavel) << tipo;
    EXPECT_EQ(LeVariavel(tipo, v, true), c) << tipo;
  }
  // An unknown type writes nothing, and reads nothing even from 141 characters.
  EXPECT_EQ(MontaVariavel("00", Preenchidos("04")), QByteArray());
  EXPECT_TRUE(LeVariavel("00", QByteArray(141, 'X'), true).empty());
}

TEST(MolqVariavel, FieldsSitAtTheirWrittenPositions) {
  // Position p (1-based) of the variable part.
  auto em = [](const QByteArray &v, int p, int n) { return v.mid(p - 1, n); };

  Campos c1{{"PESO_Edit", "70"},
            {"ALTURA_Edit", "175"},
            {"TRANSPLANTADO_Edit", "S"},
            {"QTD_Edit", "2"},
            {"GESTANTE_Edit", "N"}};
  // Values are left-aligned and padded with spaces to their width ("70" takes "70 ", QTD "2" takes
  // "2 "). The first position holds a fixed character for each type.
  EXPECT_EQ(MontaVariavel("01", c1), QByteArray("370 175S2 N"));

  Campos c2{{"DTPRIDIALISE_MaskEdi", "05/01/2014"},
            {"ALBUMINA_Edit", "35"},
            {"HB_Edit", "11"},
            {"CIDPRI_Edit", "N18"},
            {"CIDSECUN_Edit", "I10"}};
  const QByteArray v2 = MontaVariavel("02", c2);
  // Dates are stored as yyyymmdd right after the leading character: 05/01/2014 becomes 20140105 at
  // positions 2 to 9.
  EXPECT_EQ(em(v2, 1, 9), QByteArray("N20140105"));
  // An absent field is written as spaces over its whole width.
  EXPECT_EQ(em(v2, 26, 7), QByteArray(7, ' '));
  EXPECT_EQ(em(v2, 33, 2), QByteArray("35"));
  // HB "11", then the two CIDs, each padded to 4 as "N18 " and "I10 ".
  EXPECT_EQ(em(v2, 38, 10), QByteArray("11N18 I10 "));
  // The part ends with its last field and is not padded out to kTamanhoVariavel.
  EXPECT_EQ(v2.size(), 47);

  Campos c3{{"DTINITRAT_MaskEdit", "01/02/2014"},
            {"ESQUEMA_Edit", "ABCDEFGHIJKLMNO"},
            {"TOTMESESPLAN_Edit", "12"},
            {"CIDSECUN_Edit", "C50"}};
  const QByteArray v3 = MontaVariavel("03", c3);
  EXPECT_EQ(em(v3, 1, 1), QByteArray("Q"));
  // ESQUEMA_Edit's 15 characters are split in two. The first 5 follow the treatment start date and
  // the other 10 follow the secondary CID at 78 to 81. LeVariavel joins the stretches back.
  EXPECT_EQ(em(v3, 55, 16), QByteArray("20140201ABCDE12 "));
  EXPECT_EQ(em(v3, 78, 14), QByteArray("C50 FGHIJKLMNO"));
  EXPECT_EQ(LeVariavel("03", v3, true)["ESQUEMA_Edit"], QByteArray("ABCDEFGHIJKLMNO"));

  Campos c4{{"FINALIDADE_Edit", "4"},
            {"CIDAREA1_Edit", "C61"},
            {"NUMCAMPOS1_Edit", "3"},
            {"DTFIM3_MaskEdit", "31/12/2014"},
            {"NUMCAMPOS3_Edit", "999"}};
  const QByteArray v4 = MontaVariavel("04", c4);
  EXPECT_EQ(em(v4, 1, 1), QByteArray("R"));
  // FINALIDADE, then CIDAREA1 padded to 4.
  EXPECT_EQ(em(v4, 63, 5), QByteArray("4C61 "));
  EXPECT_EQ(em(v4, 76, 3), QByteArray("3  "));
  EXPECT_EQ(em(v4, 119, 8), QByteArray("20141231"));
  EXPECT_EQ(em(v4, 138, 3), QByteArray("999"));
  // Type 04's part ends with NUMCAMPOS3 at position 140.
  EXPECT_EQ(v4.size(), 140);
}

TEST(MolqVariavel, Type02WithoutNephrologyReadsOnlyTheCids) {
  Campos c = Preenchidos("02");
  // With false, type 02 reads back only the two CID fields; the nephrology fields written into the
  // part are dropped.
  const Campos lidos = LeVariavel("02", MontaVariavel("02", c), false);
  EXPECT_EQ(lidos, (Campos{{"CIDPRI_Edit", c["CIDPRI_Edit"]}, {"CIDSECUN_Edit", c["CIDSECUN_Edit"]}}));
}

TEST(MolqCampos, DatesAndValidityStart) {
  // DataParaBanco turns dd/mm/yyyy into yyyymmdd and an unfilled mask into an empty value;
  // DataDoBanco does the reverse.
  EXPECT_EQ(DataParaBanco("05/01/2014"), QByteArray("20140105"));
  EXPECT_EQ(DataParaBanco("  /  /    "), QByteArray());
  EXPECT_EQ(DataDoBanco("20140105"), QByteArray("05/01/2014"));
  EXPECT_EQ(DataDoBanco(""), QByteArray());

  const struct {
    const char *data;
    Validade esperada;
  } casos[] = {
      {"30/09/2007", Validade::AntesDoInicio},   {"01/10/2007", Validade::Aceita},
      {"31/09/2007", Validade::AntesDoInicio},  // not a date: the earliest one
      {"  /  /    ", Validade::AntesDoInicio},   {"28/02/2014", Validade::Aceita},
      {"01/03/2014", Validade::AposCompetencia},
  };
  // Checked against competence 201402. The start must be after 30/09/2007 and no later than the
  // competence month's last day: 28/02/2014 is accepted and 01/03/2014 is not.
  for (const auto &c : casos) EXPECT_EQ(ConfereInicioValidade(c.data, "201402"), c.esperada) << c.data;
}

TEST(MolqCampos, RepeatedCodeIsTheTypedTextOnAnotherRow) {
  const std::vector<Linha> l = {{"0304010014", {}, {}, {}, {}, {}, {}, {}}, {"0304010022", {}, {}, {}, {}, {}, {}, {}}};
  // The typed code is compared with the procedure text of the other rows. Row 3 finds it on row 2
  // (1-based), and 0 means no other row holds it.
  EXPECT_EQ(LinhaRepetida(l, 3, "0304010022"), 2);
  EXPECT_EQ(LinhaRepetida(l, 2, "0304010022"), 0);  // its own row
  EXPECT_EQ(LinhaRepetida(l, 3, "304010022"), 0);   // as typed, not as a number
  // Type 05 has no panels; TipoDoRotulo takes the code before the label's " - ".
  EXPECT_EQ(PaineisDoTipo("05"), std::vector<QByteArray>{});
  EXPECT_EQ(TipoDoRotulo("03 - ONCOLOGIA"), QByteArray("03"));
}

class MolqBanco : public ::testing::Test {
 protected:
  // Two S_PA rows for one procedure: 201401 with report type 01 and 201402 with 03. A lookup must
  // therefore take the latest competence to get 03 and QUIMIOTERAPIA. S_CDN table 52 labels types
  // 03 and 02. All of it is committed before each test.
  void SetUp() override {
    b.dm.exec(
        "INSERT INTO S_PA (PA_ID, PA_CMP, PA_DOC, PA_SEXO, PA_DC, PA_LAUDO) VALUES "
        "('030401001', '201401', '3', 'A', 'QUIMIO ANTIGA', '01')");
    b.dm.exec(
        "INSERT INTO S_PA (PA_ID, PA_CMP, PA_DOC, PA_SEXO, PA_DC, PA_LAUDO) VALUES "
        "('030401001', '201402', '3', 'A', 'QUIMIOTERAPIA', '03')");
    b.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('52', '03', 'ONCOLOGIA')");
    b.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('52', '02', 'NEFROLOGIA')");
    b.dm.commit();
  }

  // A type 03 authorization with an unfilled birth date mask, an accented patient name converted
  // by texto::cp, and three grid rows, the second one blank.
  static Autorizacao Exemplo() {
    Autorizacao a;
    a.campos = Preenchidos("03");
    a.campos["CNESEXEC_Edit"] = "1234560";
    a.campos["CNESSOLIC_Edit"] = "7654324";
    a.campos["DTINIVAL_MaskEdit"] = "01/02/2014";
    a.campos["DTNASC_MaskEdit"] = "  /  /    ";
    a.campos["NOMEPAC_Edit"] = texto::cp("JOSÉ DA SILVA");
    a.campos["CNSUSUARIO_Edit"] = "700000000000001";
    a.campos["CIDCAS_Edit"] = "C80";
    a.tipo = "03";
    a.raca = "03";
    a.linhas = {{"0304010014", "QUIMIOTERAPIA", "225125", "1", "C50", "C80", "12345678000195", "NF1"},
                {"", "", "", "", "", "", "", ""},
                {"0304010022", "", "", "12", "", "", "", ""}};
    return a;
  }

  BancoAtualizado b;
};

TEST_F(MolqBanco, SavesHeaderAndLinesAndLoadsThemBack) {
  EXPECT_EQ(CarregaAutorizacao(b.dm, "1000000000001"), std::nullopt);
  const Autorizacao a = Exemplo();
  // true saves a new authorization. The save leaves no transaction open.
  GravaAutorizacao(b.dm, "1000000000001", a, "201402", true);
  EXPECT_FALSE(b.dm.inTransaction());
  // The blank birth date is stored empty, MOL_PRIPAL holds the first row's procedure without its
  // check digit, the competence is the one passed in, and type 03's variable part is 91
  // characters.
  EXPECT_EQ(b.consultaFora("SELECT MOL_UID, MOL_CODSOL, MOL_DTINIC, MOL_DTNASC, MOL_TPATEN, MOL_CMP, MOL_PRIPAL, "
                           "MOL_RACA, MOL_EMISSA, CHAR_LENGTH(MOL_VARIA) FROM S_MOL"),
            QStringList{"1234560|7654324|20140201||03|201402|030401001|03||91"});
  // Rows numbered by their grid row: the blank row 2 is left out.
  EXPECT_EQ(b.consultaFora("SELECT PAP_SEQ, PAP_PA, PAP_CBO, PAP_IDADE, PAP_QT_P, PAP_QT_A, PAP_FLPA, PAP_CNPJ, "
                           "PAP_NFISC, PAP_CIDPRI, PAP_CIDSEC FROM S_PAP ORDER BY PAP_SEQ")
                .join("/")
                .toStdString(),
            "01|0304010014|225125|0|1|0||12345678000195|NF1|C50|C80/03|0304010022||0|12|0|||||");

  // Every field comes back except the unfilled date mask, which reads as empty. The label joins
  // the type with its S_CDN description.
  const auto lida = CarregaAutorizacao(b.dm, "1000000000001");
  ASSERT_TRUE(lida);
  Campos esperados = a.campos;
  esperados["DTNASC_MaskEdit"] = "";
  for (const auto &[campo, valor] : esperados) EXPECT_EQ(lida->campos.at(campo), valor) << campo.constData();
  EXPECT_EQ(lida->tipo, QByteArray("03"));
  EXPECT_EQ(lida->rotulo, QByteArray("03 - ONCOLOGIA"));
  EXPECT_EQ(lida->raca, QByteArray("03"));
  // The blank row is not stored, so two lines return. The second has no description because
  // 0304010022 has no S_PA row.
  ASSERT_EQ(lida->linhas.size(), 2u);
  EXPECT_EQ(lida->linhas[0], a.linhas[0]);
  EXPECT_EQ(lida->linhas[1].procedimento, QByteArray("0304010022"));
  EXPECT_EQ(lida->linhas[1].descricao, QByteArray());  // no S_PA row
  // The load keeps the header lock (see the workstation test); the commit releases it before the
  // next save.
  b.dm.commit();

  // Saved again with one line: an update, and the other lines go.
  Autorizacao menos = a;
  menos.linhas.resize(1);
  menos.campos["NOMEPAC_Edit"] = "OUTRO";
  // Saved with false: the header is updated with the new name and competence, and S_PAP keeps only
  // sequence 01.
  GravaAutorizacao(b.dm, "1000000000001", menos, "201403", false);
  EXPECT_EQ(b.consultaFora("SELECT MOL_NMPCN, MOL_CMP FROM S_MOL"), QStringList{"OUTRO|201403"});
  EXPECT_EQ(b.consultaFora("SELECT PAP_SEQ FROM S_PAP"), QStringList{"01"});
}

TEST_F(MolqBanco, Type02OfAnotherMonthLoadsTheCidsOnly) {
  Autorizacao a;
  a.tipo = "02";
  a.campos = Preenchidos("02");
  a.campos["DTINIVAL_MaskEdit"] = "15/01/2014";  // competence 201402
  a.linhas = {{"0304010014", {}, {}, "1", {}, {}, {}, {}}};
  // A start in January, before the competence month, loads back only type 02's CIDs and not its
  // other fields.
  GravaAutorizacao(b.dm, "22", a, "201402", true);
  auto lida = CarregaAutorizacao(b.dm, "22");
  ASSERT_TRUE(lida);
  EXPECT_EQ(lida->campos["CIDPRI_Edit"], a.campos["CIDPRI_Edit"]);
  EXPECT_EQ(lida->campos["CIDSECUN_Edit"], a.campos["CIDSECUN_Edit"]);
  EXPECT_EQ(lida->campos.count("PESO_Edit"), 0u);
  EXPECT_EQ(lida->campos.count("DTPRIDIALISE_MaskEdi"), 0u);
  EXPECT_EQ(lida->rotulo, QByteArray("02 - NEFROLOGIA"));
  // The same month: everything.
  a.campos["DTINIVAL_MaskEdit"] = "15/02/2014";
  // The resave with false updates the same number; with the start inside the competence month
  // every field is read.
  GravaAutorizacao(b.dm, "22", a, "201402", false);
  lida = CarregaAutorizacao(b.dm, "22");
  EXPECT_EQ(lida->campos["PESO_Edit"], a.campos["PESO_Edit"]);
  EXPECT_EQ(lida->campos["DTPRIDIALISE_MaskEdi"], a.campos["DTPRIDIALISE_MaskEdi"]);
}

TEST_F(MolqBanco, ProcedureOfTheLatestCompetenceGivesTheReportType) {
  // The 201402 row is the one found, so both the description and report type 03 come from it.
  const auto p = LeProcedimento(b.dm, "0304010014");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->descricao, QByteArray("QUIMIOTERAPIA"));
  EXPECT_EQ(RotuloDoLaudo(*p), QByteArray("03 - ONCOLOGIA"));
  // No report type: the label names none, and no panel follows from it.
  EXPECT_EQ(RotuloDoLaudo(Procedimento{"X", "", ""}), QByteArray(" - "));
  EXPECT_EQ(PaineisDoTipo(TipoDoRotulo(" - ")), std::vector<QByteArray>{});
  // An unknown code gives nullopt.
  EXPECT_EQ(LeProcedimento(b.dm, "0999999999"), std::nullopt);
  EstadoTrabalho e = EstadoTeste();
  // Under the test state's competence and sex F, a code with the digit DigitoProcedimento computes
  // gives "0", and the same code with another last digit gives "4".
  EXPECT_EQ(CodigoProcedimento(b.dm, e, DigitoProcedimento("030401001"), "F"), QByteArray("0"));
  EXPECT_EQ(CodigoProcedimento(b.dm, e, "0304010015", "F"), QByteArray("4"));
}

TEST_F(MolqBanco, AFailedSaveLeavesNothingPending) {
  Autorizacao a = Exemplo();
  // All 99 lines repeat the first one, and they are all stored, numbered up to 99.
  a.linhas.assign(kLinhasMaximas, a.linhas.front());
  GravaAutorizacao(b.dm, "33", a, "201402", true);
  EXPECT_EQ(b.consultaFora("SELECT COUNT(*), MAX(PAP_SEQ) FROM S_PAP"), QStringList{"99|99"});
  // One line too many for the two-digit sequence: the update and the deletion of the
  // stored lines are undone with it.
  a.campos["NOMEPAC_Edit"] = "NAO GRAVADO";
  a.linhas.assign(kLinhasMaximas + 1, a.linhas.front());
  // The 100th line makes GravaAutorizacao throw partway through the save.
  EXPECT_ANY_THROW(GravaAutorizacao(b.dm, "33", a, "201402", false));
  // Committing after the throw shows nothing was left pending: the header keeps the first name and
  // S_PAP still holds 99 rows.
  b.dm.commit();
  EXPECT_EQ(b.consultaFora("SELECT MOL_NMPCN FROM S_MOL"), QStringList{texto::paraQString(texto::cp("JOSÉ DA SILVA"))});
  EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM S_PAP"), QStringList{"99"});
}

TEST_F(MolqBanco, AnotherWorkstationsAuthorizationIsRefused) {
  // A second data module on the same database folder plays the other workstation.
  TRUX_Data_Module outro;
  outro.ApontaBanco(b.pasta.path());
  ASSERT_TRUE(outro.ConectaBanco()) << outro.ultimoErro().toStdString();
  GravaAutorizacao(b.dm, "44", Exemplo(), "201402", true);
  // A holds it: B can neither load nor save it.
  ASSERT_TRUE(CarregaAutorizacao(b.dm, "44"));
  EXPECT_THROW(CarregaAutorizacao(outro, "44"), MolqBloqueada);
  Autorizacao x = Exemplo();
  x.campos["NOMEPAC_Edit"] = "DE B";
  EXPECT_THROW(GravaAutorizacao(outro, "44", x, "201402", false), MolqBloqueada);
  // Committing on both connections releases the lock taken by the load.
  b.dm.commit();
  outro.commit();
  // B found no row when it took a new number that A then stored: B's save is refused.
  EXPECT_EQ(CarregaAutorizacao(outro, "55"), std::nullopt);
  GravaAutorizacao(b.dm, "55", Exemplo(), "201402", true);
  // A save with true finds the row the first connection stored and throws MolqBloqueada rather
  // than overwriting it.
  EXPECT_THROW(GravaAutorizacao(outro, "55", x, "201402", true), MolqBloqueada);
  outro.commit();
  // Neither refused save changed a stored name.
  EXPECT_EQ(b.consultaFora("SELECT MOL_NUM, MOL_NMPCN FROM S_MOL ORDER BY MOL_NUM"),
            (QStringList{"44|" + texto::paraQString(texto::cp("JOSÉ DA SILVA")),
                         "55|" + texto::paraQString(texto::cp("JOSÉ DA SILVA"))}));
}

// Only a lock held by another workstation reads as a locked authorization; any other
// error keeps its own text.
TEST(MolqSemTabela, AMissingTableIsAnErrorOfItsOwn) {
  BancoTeste b;  // the schema before the upgrade chain: no S_MOL
  try {
    CarregaAutorizacao(b.dm, "1");
    ADD_FAILURE() << "no error";
  } catch (const MolqBloqueada &) {
    ADD_FAILURE() << "read as a lock";
  } catch (const fb::Error &e) {
    // The database error comes through as fb::Error, and its message names the missing table.
    EXPECT_TRUE(QString::fromStdString(e.what()).contains("S_MOL")) << e.what();
  }
}

}  // namespace
