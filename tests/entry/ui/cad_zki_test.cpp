/*
 * Tests the TFCad_ZKI sheet screen by driving it from the keyboard with QTest, the way a typist
 * moves from field to field. SetUp seeds the reference rows the typed values must match. abreNova
 * opens a blank screen and abreGuardada opens a stored sheet the way the sheet list does. The
 * cabecalho, paciente and procedimento helpers then type the header, patient and procedure panels
 * in that order. Each test checks the focus path, the S_PRD rows and registers written, the
 * message boxes recorded by b.mensagens, and the sheet lock that a second TRUX_Data_Module on the
 * same folder observes.
 */
#include "entry/ui/cad_zki.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"
#include "entry/zok_individualizado.h"
#include "tests/support/estado.h"
#include "tests/support/fixtures.h"
#include "tests/support/servico_nubrel.h"
#include "tests/support/telas.h"

// Failures show the texts.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The two boxes of a sheet another workstation holds.
const QStringList kBloqueio = {
    QString::fromUtf8("A Produção desse estabelecimento está sendo alterada por outro usuário!\r\r"
                      "               Enquanto isso este ZOK ficará BLOQUEADO."),
    QString::fromUtf8("Por favor, clique em OK e selecione outro ZOK")};

// P1 and P2 are the two procedures seeded in SetUp, passed through DigitoProcedimento; the
// expected rows compare PRD_PA against these same bytes.
const QByteArray P1 = DigitoProcedimento("030101007");
const QByteArray P2 = DigitoProcedimento("030101008");
const QString PROF = QStringLiteral("898001160660702");
const QString ANA = QStringLiteral("700000000000005");
const QString BIA = QStringLiteral("700000000000013");

// Each test gets a fresh BancoAtualizado, so rows written by one test never reach another.
class CadZki : public ::testing::Test {
 protected:
  void SetUp() override {
    // The procedure rows have competence 201402, ages 0 to 130, quantity up to 10 and 'S' in
    // PA_EXIGCBO; the sheets below use month 201402 and quantities from 1 to 4.
    for (const char *pa : {"030101007", "030101008"})
      b.dm.exec(
          "INSERT INTO S_PA (PA_ID, PA_CMP, PA_DC, PA_DOC, PA_SEXO, PA_IDADEMN, PA_IDADEMX, PA_QTDMAX, "
          "PA_CNSPCN, PA_EXIGCBO) VALUES (:id, '201402', 'CONSULTA', '1', 'A', 0, 130, 10, 'N', 'S')",
          {{"id", pa}});
    // One code row for each value typed later: the CBO 225125, the nationality 010 and the street
    // type 081.
    for (const auto &[tb, it] :
         std::vector<std::pair<const char *, const char *>>{{"50", "225125"}, {"31", "010"}, {"61", "081"}})
      b.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES (:tb, :it, 'X')", {{"tb", tb}, {"it", it}});
    // Postal code 70000000 points to municipality 530010, which is UF 53 plus 0010; that is how
    // Municipio_Edit gets "530010" in paciente.
    b.dm.exec("INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('53', '0010', 'BRASILIA')");
    b.dm.exec("INSERT INTO S_CEP (CO_CEP, CO_MUNICIPIO) VALUES ('70000000', '530010')");
    b.dm.commit();
  }

  // InclusaoFolha = 1 and an empty header give a new sheet; processEvents lets the first focus
  // settle on Unidade_Edit before any key is sent.
  std::unique_ptr<TFCad_ZKI> abreNova() {
    auto t = std::make_unique<TFCad_ZKI>(b.dm, estado);
    t->DefineCabecalho({}, {}, {}, {}, {}, {});
    t->InclusaoFolha = 1;
    EXPECT_TRUE(MostraAtiva(t.get()));
    QApplication::processEvents();
    return t;
  }
  // As the sheet list opens a stored sheet.
  std::unique_ptr<TFCad_ZKI> abreGuardada(int linha) {
    auto t = std::make_unique<TFCad_ZKI>(b.dm, estado);
    t->DefineCabecalho("1234560", "02", "2014", "001", texto::deQString(PROF), "225125");
    t->InclusaoFolha = 0;
    t->CNS_EditExit();
    t->LinhaInicial = linha;
    t->HabilitaPaineis();
    EXPECT_TRUE(MostraAtiva(t.get()));
    QApplication::processEvents();
    return t;
  }
  // Every key goes to whichever widget holds the focus, so the helpers depend entirely on the
  // screen's own focus movement; nome() returns "-" when nothing is focused.
  static QWidget *foco() { return QApplication::focusWidget(); }
  static QString nome() { return foco() ? foco()->objectName() : "-"; }
  // processEvents after each key lets focus changes the screen queues arrive before the next key
  // or assertion.
  static void tecla(Qt::Key k) {
    QTest::keyClick(foco(), k);
    QApplication::processEvents();
  }
  static void digita(const QString &s, bool enter = true) {
    QTest::keyClicks(foco(), s);
    if (enter) tecla(Qt::Key_Return);
  }
  // The header by the keyboard, from the establishment to the sheet number.
  static void cabecalho(const QString &folha) {
    ASSERT_EQ(nome(), "Unidade_Edit");
    digita("1234560", false);  // full: moves on by itself
    ASSERT_EQ(nome(), "CNS_Edit");
    // Each Enter here confirms one field and moves on: the card, the professional's name, then the
    // CBO.
    digita(PROF);
    digita("DR PAULO");
    digita("225125");
    digita("");  // team
    digita("");  // the working month and year are there
    digita("");
    ASSERT_EQ(nome(), "Folha_Edit");
    // The sheet number is padded when it is left: "1" becomes "001", as the first test checks.
    digita(folha);
    QApplication::processEvents();
  }
  // The patient panel from its card to the e-mail, by the keyboard.
  void paciente(TFCad_ZKI *t, const QString &cns, const QString &nomePac, const QString &nasc) {
    ASSERT_EQ(nome(), "CNS_Edit_paciente");
    digita(cns);
    ASSERT_EQ(nome(), "BtCartaoYuq");
    // Counts the boxes shown so far, so the check after Enter proves that passing the register
    // button opens none.
    const qsizetype caixas = b.mensagens.textos().size();
    tecla(Qt::Key_Return);  // moves on; the register (not configured here) is not asked
    EXPECT_EQ(b.mensagens.textos().size(), caixas);
    ASSERT_EQ(nome(), "Nome_Edit");
    digita(nomePac);
    // "f" is the sex and nasc is typed as DDMMYYYY; "01022000" is stored as 20000201.
    digita("f");
    digita(nasc);
    ASSERT_EQ(nome(), "Nacionalidade_Edit");
    tecla(Qt::Key_Return);  // "010" is there
    ASSERT_EQ(nome(), "RacaCor_ComboBox");
    // Index 2 is stored as race code "03"; the expected rows and CADCNS both show it.
    filho<QComboBox>(t, "RacaCor_ComboBox")->setCurrentIndex(2);
    tecla(Qt::Key_Return);
    ASSERT_EQ(nome(), "EDT_CEP_PCNTE");
    digita("70000000");
    EXPECT_EQ(filho<QLineEdit>(t, "Municipio_Edit")->text(), "530010");  // from the postal code
    tecla(Qt::Key_Return);
    // The street type is padded: "81" is stored as "081".
    digita("81");
    EXPECT_EQ(filho<QLineEdit>(t, "EDT_LOGRAD_PCNTE")->text(), "081");
    digita("RUA A");
    digita("10");
    digita("");  // complement
    digita("CENTRO");
    // "61" is the phone area code, stored in PRD_DDTEL_PCNTE.
    digita("61");
    ASSERT_EQ(nome(), "EDT_TEL_PCNTE");
    digita("32221234");
    digita("");  // e-mail: on to the procedure
  }
  // The procedure panel from the attendance date to "Incluir".
  void procedimento(TFCad_ZKI *t, const QByteArray &pa, const QString &qtd) {
    ASSERT_EQ(nome(), "DT_ATEND_MaskEdit");
    // 05/02/2014 is stored as 20140205; against the birth date 01/02/2000 it gives the age "014"
    // in the expected rows.
    digita("05022014");
    digita(QString::fromLatin1(pa), false);  // ten digits: on to the quantity
    ASSERT_EQ(nome(), "QTD_Edit");
    digita(qtd);
    ASSERT_EQ(nome(), "EdtServico");
    digita("");
    digita("");
    ASSERT_EQ(nome(), "CID_Edit");
    digita("");
    ASSERT_EQ(nome(), "CmbCaraterAtendimento");
    // Index 1 is stored as PRD_CATEN "01".
    filho<QComboBox>(t, "CmbCaraterAtendimento")->setCurrentIndex(1);
    tecla(Qt::Key_Return);
    digita("");  // authorization
    ASSERT_EQ(nome(), "btnOK");
    // Enter only moves the focus from btnOK to btnNovo to btnGravar, and PA_Edit still holds the
    // code, which shows nothing was included or cleared on the way.
    tecla(Qt::Key_Return);  // passes "Incluir" and "Limpar" by without pressing them
    ASSERT_EQ(nome(), "btnNovo");
    tecla(Qt::Key_Return);
    ASSERT_EQ(nome(), "btnGravar");
    EXPECT_EQ(filho<QLineEdit>(t, "PA_Edit")->text(), QString::fromLatin1(pa));
    // Space on a focused QPushButton presses it, so this is the one real press of "Incluir".
    filho<QPushButton>(t, "btnOK")->setFocus();
    tecla(Qt::Key_Space);  // Incluir
    QApplication::processEvents();
  }
  // consultaFora returns one string per row with the columns joined by '|'; the WHERE clause is
  // the sheet key the header typed, and ORDER BY PRD_SEQ lines the rows up with linha().
  QStringList linhas() {
    return b.consultaFora(
        "SELECT PRD_SEQ, PRD_CNSPAC, PRD_NMPAC, PRD_DTNASC, PRD_SEXO, PRD_IBGE, PRD_DTATEN, PRD_PA, PRD_QT_P, "
        "PRD_CATEN, PRD_RACA, PRD_NAC, PRD_CEP_PCNTE, PRD_LOGRAD_PCNTE, PRD_END_PCNTE, PRD_NUM_PCNTE, "
        "PRD_BAIRRO_PCNTE, PRD_DDTEL_PCNTE, PRD_TEL_PCNTE, PRD_IDADE, PRD_FLPA, PRD_FLCA, PRD_FLQT, PRD_FLER, "
        "PRD_FLMUN, PRD_FLCID, PRD_ADVQT, PRD_MVM FROM S_PRD WHERE PRD_ORG = 'ZKI' AND PRD_UID = '1234560' AND "
        "PRD_CMP = '201402' AND PRD_FLH = '001' AND PRD_CNSMED = '898001160660702' AND PRD_CBO = '225125' "
        "ORDER BY PRD_SEQ");
  }

  BancoAtualizado b;
  EstadoTrabalho estado = EstadoTeste();
};

// Builds a row in the column order of linhas(); only the sequence, card, name, procedure and
// quantity vary, and the rest is what paciente and procedimento always type: F, 530010, race 03,
// nationality 010, age 014, every flag 0 and movement 201402.
QString linha(const QString &seq, const QString &cns, const QString &nomePac, const QByteArray &pa,
              const QString &qtd) {
  return seq + "|" + cns + "|" + nomePac + "|20000201|F|530010|20140205|" + QString::fromLatin1(pa) + "|" + qtd +
         "|01|03|010|70000000|081|RUA A|10|CENTRO|61|32221234|014|0|0|0|0|0|0|0|201402";
}

// Covers a whole sheet's life: three lines typed, saved and closed with F4, then reopened,
// changed, cut and saved again.
TEST_F(CadZki, TypesTwoPatientsWithTheKeyboardSavesReopensChangesAndDeletes) {
  auto t = abreNova();
  ASSERT_NO_FATAL_FAILURE(cabecalho("1"));
  EXPECT_EQ(filho<QLineEdit>(t.get(), "Folha_Edit")->text(), "001");
  EXPECT_TRUE(filho<QWidget>(t.get(), "ZKI_StringGrid")->isEnabled());

  paciente(t.get(), ANA, "ANA", "01022000");
  procedimento(t.get(), P1, "2");
  EXPECT_EQ(t->grade()[1][zki::ColCns], texto::deQString(ANA));
  EXPECT_EQ(t->LinhaAtual(), 2);
  QApplication::processEvents();
  // The same patient again: the card alone, the local register fills the rest.
  ASSERT_EQ(nome(), "CNS_Edit_paciente");
  digita(ANA);
  EXPECT_EQ(nome(), "Nome_Edit");
  EXPECT_EQ(filho<QLineEdit>(t.get(), "EDT_END_PCNTE")->text(), "RUA A");
  EXPECT_EQ(filho<QComboBox>(t.get(), "RacaCor_ComboBox")->currentIndex(), 2);
  tecla(Qt::Key_F7);
  procedimento(t.get(), P2, "1");
  QApplication::processEvents();
  paciente(t.get(), BIA, "BIA", "01022000");
  procedimento(t.get(), P1, "3");
  QApplication::processEvents();

  b.mensagens.limpa();
  // The queued "No" answers the keep-header question, so F4 closes the screen.
  b.mensagens.responde(Botao::Nao);  // no further sheet
  tecla(Qt::Key_F4);
  EXPECT_FALSE(t->isVisible());
  EXPECT_EQ(b.mensagens.textos(),
            QStringList{QString::fromUtf8("Atenção deseja continuar a inclusão.\rMantendo o cabeçalho?")});
  EXPECT_EQ(linhas(), (QStringList{linha("01", ANA, "ANA", P1, "2"), linha("02", ANA, "ANA", P2, "1"),
                                   linha("03", BIA, "BIA", P1, "3")}));
  // ANA was typed twice but appears in CADCNS once, ahead of BIA.
  EXPECT_EQ(b.consultaFora("SELECT CNS, NOME, DTNASC, SEXO, RACA, IBGE, NACIONALIDADE, CEPPCN, CO_LOGRAD, LOGPCN, "
                           "NUMPCN, BAIRRO_PCNTE, DDTEL_PCNTE, TEL_PCNTE FROM CADCNS ORDER BY ID_CADCNS"),
            (QStringList{ANA + "|ANA|20000201|F|03|530010|010|70000000|081|RUA A|10|CENTRO|61|32221234",
                         BIA + "|BIA|20000201|F|03|530010|010|70000000|081|RUA A|10|CENTRO|61|32221234"}));
  EXPECT_EQ(b.consultaFora("SELECT CADMED_CNS, CADMED_NOME FROM CADMED"), QStringList{PROF + "|DR PAULO"});
  EXPECT_EQ(b.consultaFora("SELECT MED_CNS, MED_CBO, MED_CNES FROM CADMED_CBO_CNES"),
            QStringList{PROF + "|225125|1234560"});

  // Reopened on line 2 as the list does it: change its quantity, delete line 3, save.
  auto r = abreGuardada(2);
  EXPECT_FALSE(filho<QWidget>(r.get(), "Unidade_Edit")->isEnabled());
  EXPECT_EQ(filho<QLineEdit>(r.get(), "Nome_Prof_Edit")->text(), "DR PAULO");
  EXPECT_EQ(filho<QLineEdit>(r.get(), "PA_Edit")->text(), QString::fromLatin1(P2));
  auto *qtd = filho<QLineEdit>(r.get(), "QTD_Edit");
  qtd->setFocus();
  qtd->setText("4");
  filho<QPushButton>(r.get(), "btnOK")->setFocus();
  filho<QPushButton>(r.get(), "btnOK")->click();
  QApplication::processEvents();
  EXPECT_EQ(r->grade()[2][zki::ColQtd], QByteArray("4"));
  auto *g = filho<QTableWidget>(r.get(), "ZKI_StringGrid");
  g->setFocus();
  g->setCurrentCell(2, 1);
  tecla(Qt::Key_Delete);
  EXPECT_TRUE(r->grade()[3].vazia());
  r->Grava_ZKI();
  EXPECT_FALSE(r->isVisible());
  EXPECT_EQ(linhas(), (QStringList{linha("01", ANA, "ANA", P1, "2"), linha("02", ANA, "ANA", P2, "4")}));
}

// Sheet 999 is saved, but continuing with the same header would need a sheet 1000.
TEST_F(CadZki, NoSheetFollows999) {
  auto t = abreNova();
  cabecalho("999");
  paciente(t.get(), ANA, "ANA", "01022000");
  procedimento(t.get(), P1, "2");
  QApplication::processEvents();

  b.mensagens.limpa();
  // "Yes" asks to keep the header for the next sheet, which leads to the second box.
  b.mensagens.responde(Botao::Sim);  // go on with the next sheet
  tecla(Qt::Key_F4);
  EXPECT_EQ(b.mensagens.textos(),
            (QStringList{QString::fromUtf8("Atenção deseja continuar a inclusão.\rMantendo o cabeçalho?"),
                         QString::fromUtf8("Folha inválida!")}));
  ASSERT_EQ(b.mensagens.pedidos().size(), 2u);
  // The second box is an error box.
  EXPECT_EQ(b.mensagens.pedidos()[1].tipo, TipoMensagem::Erro);
  // The sheet was saved; the screen stays on it, its header open.
  EXPECT_EQ(b.consultaFora("SELECT PRD_FLH, PRD_SEQ FROM S_PRD WHERE PRD_ORG = 'ZKI'"), QStringList{"999|01"});
  EXPECT_TRUE(t->isVisible());
  EXPECT_EQ(filho<QLineEdit>(t.get(), "Folha_Edit")->text(), "999");
  EXPECT_TRUE(filho<QWidget>(t.get(), "PnlCabecalho")->isEnabled());
}

// The card look-up fills the name after the focus entered its field: the name stands
// selected there, so the name typed from the paper replaces it instead of following it.
TEST_F(CadZki, TheNameTheCardFillsIsReplacedByTyping) {
  // A professional already registered, so leaving the card field fills the name.
  b.dm.exec("INSERT INTO CADMED (CADMED_CNS, CADMED_NOME) VALUES (:cns, 'JOAO DA SILVA')",
            {{"cns", texto::deQString(PROF)}});
  b.dm.commit();
  auto t = abreNova();
  digita("1234560", false);
  ASSERT_EQ(nome(), "CNS_Edit");
  digita(PROF);
  ASSERT_EQ(nome(), "Nome_Prof_Edit");
  auto *campo = filho<QLineEdit>(t.get(), "Nome_Prof_Edit");
  EXPECT_EQ(campo->text(), "JOAO DA SILVA");
  EXPECT_EQ(campo->selectedText(), "JOAO DA SILVA");
  digita("JOAO DA SILVA", false);
  EXPECT_EQ(campo->text(), "JOAO DA SILVA");
}

TEST_F(CadZki, HeaderAndPatientChecksRefuseBadValues) {
  auto t = abreNova();
  // The last digit of "1234560" changed; the field is refused and keeps the focus.
  digita("1234561", false);  // wrong check digit
  EXPECT_EQ(b.mensagens.textos().value(0), QString::fromUtf8("Numero inválido!"));
  EXPECT_EQ(nome(), "Unidade_Edit");
  filho<QLineEdit>(t.get(), "Unidade_Edit")->setText("1234560");
  ASSERT_EQ(nome(), "CNS_Edit");
  b.mensagens.limpa();
  digita("");
  EXPECT_EQ(b.mensagens.textos().value(0), QString::fromUtf8("CNS Profissional Obrigatorio!"));
  filho<QLineEdit>(t.get(), "CNS_Edit")->insert(PROF);
  tecla(Qt::Key_Return);
  // Pasted text keeps only what the field accepts; a TAB parts the words as a blank.
  filho<QLineEdit>(t.get(), "Nome_Prof_Edit")->insert(QStringLiteral("dr\tpaulo1"));
  EXPECT_EQ(filho<QLineEdit>(t.get(), "Nome_Prof_Edit")->text(), "DR PAULO");
  filho<QLineEdit>(t.get(), "Nome_Prof_Edit")->clear();
  digita("DR PAULO");
  b.mensagens.limpa();
  digita("2251");  // too short: code "4"
  EXPECT_EQ(b.mensagens.textos().size(), 1);
  EXPECT_EQ(nome(), "CBO_Edit");
  filho<QLineEdit>(t.get(), "CBO_Edit")->setText("225125");
  tecla(Qt::Key_Return);
  digita("");
  b.mensagens.limpa();
  // Month 10 with the year field left as it is; the Enters leave the month and then the year.
  filho<QLineEdit>(t.get(), "Mes_Edit")->setText("10");
  digita("");
  digita("");  // 201310: four months back, refused
  EXPECT_EQ(b.mensagens.textos().value(0), QString::fromUtf8("Competência inválida!"));
  EXPECT_EQ(nome(), "Mes_Edit");
  filho<QLineEdit>(t.get(), "Mes_Edit")->setText("02");
  digita("");
  digita("");
  digita("1");
  QApplication::processEvents();
  ASSERT_EQ(nome(), "CNS_Edit_paciente");
  b.mensagens.limpa();
  // The patient card field refuses the professional's own card and keeps the focus.
  digita(PROF);  // the professional's own card
  EXPECT_EQ(b.mensagens.textos().value(0), QString::fromUtf8("CNS do Usuario é igual ao CNS do Profissional!"));
  EXPECT_EQ(nome(), "CNS_Edit_paciente");
  // Incluir refuses an incomplete line and writes nothing.
  filho<QLineEdit>(t.get(), "CNS_Edit_paciente")->setText(ANA);
  b.mensagens.limpa();
  // Only the card is filled; the birth date is the first complaint, and neither the grid nor
  // CADCNS changes.
  filho<QPushButton>(t.get(), "btnOK")->click();
  EXPECT_EQ(b.mensagens.textos().value(0), QString::fromUtf8("Data de Nascimento Inválida!"));
  EXPECT_TRUE(t->grade()[1].vazia());
  EXPECT_TRUE(b.consultaFora("SELECT CNS FROM CADCNS").isEmpty());
  // Esc with an empty first row closes at once.
  b.mensagens.limpa();
  // No box appears and the screen closes at once.
  tecla(Qt::Key_Escape);
  EXPECT_FALSE(t->isVisible());
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
}

TEST_F(CadZki, ASheetHeldByAnotherWorkstationIsRefusedAndNothingIsSaved) {
  b.executaFora(
      "INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_CNSMED, PRD_CBO, PRD_PA, "
      "PRD_CNSPAC, PRD_NMPAC, PRD_QT_P, PRD_MVM) VALUES ('ZKI', '1234560', '201402', '001', '01', '" +
      texto::deQString(PROF) + "', '225125', '" + P1 + "', '" + texto::deQString(ANA) + "', 'ANA', 2, '201402')");
  // Loading the sheet through a second data module holds it until that module's commit, as if
  // another workstation had it open.
  TRUX_Data_Module outra;
  outra.ApontaBanco(b.pasta.path());
  ASSERT_TRUE(outra.ConectaBanco());
  // The sheet key is unit, competence, sheet, professional card and CBO.
  ASSERT_EQ(zki::CarregaFolha(outra, {"1234560", "201402", "001", texto::deQString(PROF), "225125"}).linhas.size(), 1u);

  auto t = abreGuardada(1);
  EXPECT_EQ(b.mensagens.textos(), kBloqueio);
  // The held sheet loads no lines and leaves the grid and the procedure group disabled.
  EXPECT_TRUE(t->grade()[1].vazia());
  EXPECT_FALSE(filho<QWidget>(t.get(), "ZKI_StringGrid")->isEnabled());
  EXPECT_FALSE(filho<QWidget>(t.get(), "GroupBox1")->isEnabled());  // even though the list enabled it
  EXPECT_EQ(nome(), "Unidade_Edit");
  b.mensagens.limpa();
  // Saving a held sheet shows no box, and after the other module commits the row still has
  // quantity 2.
  t->Grava_ZKI();
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
  outra.commit();
  EXPECT_EQ(linhas().size(), 1);
  EXPECT_TRUE(linhas().value(0).contains("|2|"));
}

TEST_F(CadZki, AStoredSheetShowsItsFlagsRepeatsTheRowAboveAndStaysLockedAfterAnInclusion) {
  // Sequence 01 gets ANA's card ("05" ending) and 02 and 05 get BIA's ("13"); 02 carries PRD_FLPA
  // 2 and 05 carries PRD_FLMUN 1; the others are 0.
  for (const char *seq : {"01", "02", "05"})
    b.executaFora(QByteArray("INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_CNSMED, PRD_CBO, "
                             "PRD_PA, PRD_CNSPAC, PRD_NMPAC, PRD_DTNASC, PRD_SEXO, PRD_IBGE, PRD_DTATEN, PRD_QT_P, "
                             "PRD_RACA, PRD_NAC, PRD_CATEN, PRD_MVM, PRD_FLPA, PRD_FLMUN) VALUES ('ZKI', '1234560', "
                             "'201402', '001', '") +
                  seq + "', '" + texto::deQString(PROF) + "', '225125', '" + P1 + "', '7000000000000" +
                  (seq[1] == '1' ? "05" : "13") + "', 'P" + seq +
                  "', '20000201', 'F', '530010', '20140205', 1, '03', "
                  "'010', '01', '201402', '" +
                  (seq[1] == '2' ? "2" : "0") + "', '" + (seq[1] == '5' ? "1" : "0") + "')");
  auto t = abreGuardada(0);
  EXPECT_EQ(t->LinhaAtual(), 4);  // one past the three lines read
  auto *g = filho<QTableWidget>(t.get(), "ZKI_StringGrid");
  // Each line sits in table row sequence minus one: sequence 02 in row 1 colours its procedure,
  // sequence 05 in row 4 colours its municipality, and row 0, with no flags, has no background.
  EXPECT_EQ(g->item(1, zki::ColProcedimento)->background().color(), QColor(238, 232, 170));
  EXPECT_EQ(g->item(4, zki::ColMunicipio)->background().color(), QColor(178, 34, 34));
  EXPECT_EQ(g->item(0, zki::ColProcedimento)->data(Qt::BackgroundRole), QVariant());
  // Row 2 is sequence 03, which is not stored, so its card is blank.
  EXPECT_EQ(g->item(2, zki::ColCns)->text(), "");
  // Enter on row 3: the patient of row 2 is the one "+" repeats.
  g->setFocus();
  g->setCurrentCell(2, 1);
  tecla(Qt::Key_Return);
  ASSERT_EQ(nome(), "CNS_Edit_paciente");
  // "+" in the card field copies the patient of the row above; the race code "03" selects index 2.
  QTest::keyClick(foco(), Qt::Key_Plus);
  EXPECT_EQ(filho<QLineEdit>(t.get(), "CNS_Edit_paciente")->text(), BIA);
  EXPECT_EQ(filho<QLineEdit>(t.get(), "Nome_Edit")->text(), "P02");
  EXPECT_EQ(filho<QComboBox>(t.get(), "RacaCor_ComboBox")->currentIndex(), 2);  // "03 Parda" by its code

  // An inclusion commits the registers; the sheet's rows are locked again at once.
  auto *cli = filho<QTableWidget>(t.get(), "ZKI_StringGrid");
  cli->setCurrentCell(0, 1);
  Q_EMIT cli->cellClicked(0, 1);
  QApplication::processEvents();
  filho<QPushButton>(t.get(), "btnOK")->click();
  QApplication::processEvents();
  // Including commits the patient register, yet another module loading the sheet right after
  // throws FolhaBloqueada, so the screen holds the sheet again.
  EXPECT_EQ(b.consultaFora("SELECT CNS FROM CADCNS"), QStringList{ANA});
  TRUX_Data_Module outra;
  outra.ApontaBanco(b.pasta.path());
  ASSERT_TRUE(outra.ConectaBanco());
  EXPECT_THROW(zki::CarregaFolha(outra, {"1234560", "201402", "001", texto::deQString(PROF), "225125"}),
               folha::FolhaBloqueada);
  outra.commit();
}

TEST_F(CadZki, TheNationalRegisterFillsAndLocksTheIdentification) {
  // The stub register answers with a person, and its configuration goes into the test folder where
  // the screen reads it.
  ServicoNubrel servico;
  servico.responde(ServicoNubrel::RespostaPessoa({}));
  servico.escreveCfg(b.pasta);
  auto t = abreNova();
  ASSERT_NO_FATAL_FAILURE(cabecalho("1"));
  ASSERT_EQ(nome(), "CNS_Edit_paciente");
  digita(ANA);
  ASSERT_EQ(nome(), "BtCartaoYuq");
  const int pedidos = servico.pedidos();
  // Space on the focused register button sends exactly one request, carrying ANA's card; the
  // answer fills the name and birth date and disables them along with the card.
  tecla(Qt::Key_Space);  // pressed while it holds the focus
  QApplication::processEvents();
  EXPECT_EQ(servico.pedidos(), pedidos + 1);
  EXPECT_TRUE(servico.requisicao().contains(texto::deQString(ANA)));
  EXPECT_EQ(filho<QLineEdit>(t.get(), "Nome_Edit")->text(), "MARIA DA SILVA");
  EXPECT_EQ(filho<QLineEdit>(t.get(), "DT_NASC_MaskEdit")->text(), "05/07/1980");
  EXPECT_FALSE(filho<QWidget>(t.get(), "Nome_Edit")->isEnabled());
  EXPECT_FALSE(filho<QWidget>(t.get(), "CNS_Edit_paciente")->isEnabled());
  EXPECT_EQ(filho<QComboBox>(t.get(), "RacaCor_ComboBox")->currentIndex(), 0);
  // The checksum field gets four characters from the answer.
  EXPECT_EQ(filho<QLineEdit>(t.get(), "EdtChkSumPaciente")->text().size(), 4);
}

TEST_F(CadZki, EnterOnTheRegisterButtonMovesOnWithoutAskingTheConfiguredRegister) {
  ServicoNubrel servico;
  servico.responde(ServicoNubrel::RespostaPessoa({}));
  servico.escreveCfg(b.pasta);
  const int pedidos = servico.pedidos();
  auto t = abreNova();
  ASSERT_NO_FATAL_FAILURE(cabecalho("1"));
  paciente(t.get(), ANA, "ANA", "01022000");
  procedimento(t.get(), P1, "2");
  // paciente pressed Enter on the register button; with a register configured, no request was made
  // and the typed name stayed.
  EXPECT_EQ(servico.pedidos(), pedidos);
  EXPECT_EQ(t->grade()[1][zki::ColNome], QByteArray("ANA"));
}

TEST_F(CadZki, AStoredLineWithBlankCodesIsSavedBackAsItWas) {
  // The flags PRD_FLPA, PRD_FLQT, PRD_FLER and PRD_FLCID are stored as blank strings, while
  // PRD_FLCA, PRD_FLMUN and PRD_ADVQT are left NULL.
  b.executaFora(
      "INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_CNSMED, PRD_CBO, PRD_PA, PRD_CNSPAC, "
      "PRD_NMPAC, PRD_DTNASC, PRD_SEXO, PRD_IBGE, PRD_DTATEN, PRD_QT_P, PRD_RACA, PRD_NAC, PRD_MVM, PRD_FLPA, "
      "PRD_FLQT, PRD_FLER, PRD_FLCID) VALUES ('ZKI', '1234560', '201402', '001', '01', '" +
      texto::deQString(PROF) + "', '225125', '" + P1 + "', '" + texto::deQString(ANA) +
      "', 'ANA', '20000201', 'F', '530010', '20140205', 1, '03', '010', '201402', '', '', '', '')");
  auto t = abreGuardada(1);  // the line in the panels, as the list opens it
  ASSERT_EQ(filho<QLineEdit>(t.get(), "PA_Edit")->text(), QString::fromLatin1(P1));
  // F4 on a reopened sheet saves and closes with no question asked.
  tecla(Qt::Key_F4);
  EXPECT_FALSE(t->isVisible());
  // Blank stays blank and NULL stays NULL: checks that never ran; only FLER's blank is "0".
  EXPECT_EQ(b.consultaFora("SELECT '[' || COALESCE(PRD_FLPA, 'N') || ']', '[' || COALESCE(PRD_FLCA, 'N') || ']', "
                           "'[' || COALESCE(PRD_FLQT, 'N') || ']', PRD_FLER, '[' || COALESCE(PRD_FLMUN, 'N') || ']', "
                           "'[' || COALESCE(PRD_FLCID, 'N') || ']', '[' || TRIM(COALESCE(PRD_ADVQT, 'N')) || ']' "
                           "FROM S_PRD WHERE PRD_ORG = 'ZKI'"),
            QStringList{"[]|[N]|[]|0|[N]|[]|[N]"});
}

}  // namespace
