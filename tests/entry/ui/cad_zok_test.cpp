#include "entry/ui/cad_zok.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "core/base/funcoes_padrao.h"
#include "entry/ui/f_totfolha.h"
#include "entry/zok_consolidado.h"
#include "tests/support/estado.h"
#include "tests/support/telas.h"
#include "tests/support/fixtures.h"

namespace {

// The two boxes of a sheet another workstation holds.
const QStringList kBloqueio = {
    QString::fromUtf8("A Produção desse estabelecimento está sendo alterada por outro usuário!\r\r"
                      "               Enquanto isso este ZOK ficará BLOQUEADO."),
    QString::fromUtf8("Por favor, clique em OK e selecione outro ZOK")};

const QByteArray P1 = DigitoProcedimento("030101007");  // takes an age 0..130, needs a CBO
const QByteArray P2 = DigitoProcedimento("030101008");  // no age (999/999)

// Answers the sheet-total prompt with `total` (Enter) once its exec() shows it.
void respondeTotal(const QString &total) {
  quandoAberto<TFTotFolha>([total](TFTotFolha *d) {
    auto *e = d->findChild<QLineEdit *>(QStringLiteral("QTDTOT_Edit"));
    e->setText(total);
    QTest::keyClick(e, Qt::Key_Return);
  });
}

class CadZok : public ::testing::Test {
 protected:
  void SetUp() override {
    pa("030101007", 0, 130, "S", "S");
    pa("030101008", 999, 999, "S", "S");
    for (const char *cbo : {"225125", "223505"})
      b.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('50', :it, 'X')", {{"it", cbo}});
    b.dm.commit();
  }
  void pa(const char *id, int mn, int mx, const char *ide, const char *exigcbo) {
    b.dm.exec(
        "INSERT INTO S_PA (PA_ID, PA_CMP, PA_DOC, PA_SEXO, PA_IDADEMN, PA_IDADEMX, PA_QTDMAX, PA_IDEZOK, "
        "PA_CNSPCN, PA_EXIGCBO, PA_6MESES) VALUES (:id, '201402', '0', 'A', :mn, :mx, 0, :ide, 'N', :cbo, 'N')",
        {{"id", id}, {"mn", mn}, {"mx", mx}, {"ide", ide}, {"cbo", exigcbo}});
  }

  std::unique_ptr<TFCad_ZOK> abre(int inclusao, const QByteArray &uid = {}, const QByteArray &mes = {},
                                  const QByteArray &ano = {}, const QByteArray &flh = {}) {
    auto t = std::make_unique<TFCad_ZOK>(b.dm, estado);
    t->DefineCabecalho(uid, mes, ano, flh);
    t->InclusaoFolha = inclusao;
    EXPECT_TRUE(MostraAtiva(t.get()));
    return t;
  }
  // Types into the focused field, then Enter when asked.
  static void digita(const QString &s, bool enter = true) {
    QTest::keyClicks(QApplication::focusWidget(), s);
    if (enter) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  }
  static QString nome() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "-"; }
  QStringList linhas(const QByteArray &flh = "001") {
    return b.consultaFora(
        "SELECT PRD_SEQ, PRD_PA, PRD_CBO, PRD_IDADE, PRD_QT_P, PRD_FLPA, PRD_FLCBO, PRD_FLIDA, PRD_FLQT FROM S_PRD "
        "WHERE PRD_ORG = 'ZOK' AND PRD_UID = '1234560' AND PRD_CMP = '201402' AND PRD_FLH = '" +
        flh + "' ORDER BY PRD_SEQ");
  }

  BancoAtualizado b;
  EstadoTrabalho estado = EstadoTeste();
};

TEST_F(CadZok, TypesANewSheetWithTheKeyboardAloneAndReopensIt) {
  auto t = abre(1);
  EXPECT_EQ(nome(), "Unidade_Edit");
  digita("1234560", false);  // full: moves on by itself
  EXPECT_EQ(nome(), "Mes_Edit");
  digita("");  // the working month is there
  digita("");
  digita("1");
  EXPECT_EQ(t->findChild<QLineEdit *>("Folha_Edit")->text(), "001");
  ASSERT_EQ(nome(), "PROC01_Edit");
  digita(QString::fromLatin1(P1), false);
  EXPECT_EQ(nome(), "CBO01_Edit");
  digita("225125", false);
  EXPECT_EQ(nome(), "IDADE01_Edit");
  digita("30");
  digita("2");
  ASSERT_EQ(nome(), "PROC02_Edit");
  // Line 02: no age field; a CBO of the table 50 that is fine; quantity 0 kept ("S").
  digita(QString::fromLatin1(P2), false);
  EXPECT_FALSE(t->idade(2)->isVisible());
  digita("223505", false);
  EXPECT_EQ(nome(), "QTD02_Edit");
  b.mensagens.responde(Botao::Sim);
  digita("0");
  EXPECT_EQ(t->codigos(2).flqt, QByteArray("1"));
  ASSERT_EQ(nome(), "PROC03_Edit");
  // Line 03 repeats line 02 by F8 and gets a quantity.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
  EXPECT_EQ(t->procedimento(3)->text(), QString::fromLatin1(P2));
  EXPECT_EQ(nome(), "CBO03_Edit");
  // Same procedure and CBO with both ages disabled: a duplicate of line 02.
  b.mensagens.limpa();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(b.mensagens.textos().value(0), QString::fromUtf8("Produção já digitada na linha 2"));
  EXPECT_EQ(nome(), "CBO03_Edit");
  t->cbo(3)->clear();
  digita("225125", false);
  digita("4");

  b.mensagens.limpa();
  respondeTotal("6");
  b.mensagens.responde(Botao::Nao);  // no further sheet
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
  EXPECT_FALSE(t->isVisible());
  EXPECT_EQ(linhas(), (QStringList{"01|" + QString::fromLatin1(P1) + "|225125|030|2|0|0|0|0",
                                   "02|" + QString::fromLatin1(P2) + "|223505|000|0|0|0|0|1",
                                   "03|" + QString::fromLatin1(P2) + "|225125|000|4|0|0|0|0"}));

  // Reopened as the list does it: line 02 keeps its flag and its colour; delete it.
  auto r = abre(0, "1234560", "02", "2014", "001");
  EXPECT_EQ(t->findChild<QWidget *>("GroupBox1")->isEnabled(), true);  // the first screen's
  EXPECT_FALSE(r->findChild<QWidget *>("GroupBox1")->isEnabled());
  EXPECT_EQ(r->quantidade(2)->palette().color(QPalette::Base), QColor(178, 34, 34));
  EXPECT_EQ(r->codigos(2).flqt, QByteArray("1"));
  r->procedimento(2)->setFocus();
  r->procedimento(3)->setFocus();
  b.mensagens.responde(Botao::Sim);
  b.mensagens.limpa();
  r->findChild<QPushButton *>("APG_LIN_BitBtn")->click();  // LinhaAtual is 3
  EXPECT_EQ(b.mensagens.textos(), QStringList{"Exclui a linha 03 ?"});
  EXPECT_TRUE(r->procedimento(3)->text().isEmpty());
  r->procedimento(1)->setFocus();
  respondeTotal("2");
  r->Grava_ZOK();
  EXPECT_EQ(linhas().size(), 2);
  EXPECT_EQ(linhas().value(1), "02|" + QString::fromLatin1(P2) + "|223505|000|0|0|0|0|1");
}

TEST_F(CadZok, SaveRefusesAWrongTotalAndAChangedHeader) {
  auto t = abre(1);
  digita("1234560", false);
  digita("");
  digita("");
  digita("5");
  digita(QString::fromLatin1(P1), false);
  digita("225125", false);
  digita("30");
  digita("3");
  b.mensagens.limpa();
  respondeTotal("4");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Diferença no Total da Folha!")});
  EXPECT_TRUE(linhas("005").isEmpty());
  // The sheet number typed over after the load is not the sheet that was loaded.
  t->findChild<QLineEdit *>("Folha_Edit")->setText("006");
  QApplication::setActiveWindow(t.get());
  t->Grava_ZOK();
  EXPECT_EQ(nome(), "Folha_Edit");
  EXPECT_TRUE(linhas("006").isEmpty());
  EXPECT_TRUE(linhas("005").isEmpty());
  // Esc asks; the default answer (Cancelar) stays.
  b.mensagens.limpa();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_TRUE(t->isVisible());
  b.mensagens.responde(Botao::Ok);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(t->isVisible());
}

TEST_F(CadZok, FieldChecksPaintAndKeepTheirCodes) {
  auto t = abre(1);
  digita("1234560", false);
  digita("");
  digita("");
  digita("1");
  // A short procedure: code 4, kept.
  b.mensagens.responde(Botao::Sim);
  digita("123");
  EXPECT_EQ(t->codigos(1).flpa, QByteArray("4"));
  EXPECT_EQ(t->procedimento(1)->palette().color(QPalette::Base), QColor(178, 34, 34));
  // An unknown CBO: code 4, refused ("N"): the focus stays.
  b.mensagens.limpa();
  digita("999999", false);
  EXPECT_EQ(t->codigos(1).flcbo, QByteArray("4"));
  EXPECT_EQ(nome(), "CBO01_Edit");
  // Age 131 is refused, 130 accepted; pasted letters and signs never get in.
  t->cbo(1)->clear();
  t->procedimento(1)->setText(QString::fromLatin1(P1));
  digita("225125", false);
  b.mensagens.limpa();
  digita("131");
  EXPECT_EQ(b.mensagens.textos().value(0), QString::fromUtf8("Idade Máxima de 130 Anos!"));
  t->idade(1)->clear();
  t->idade(1)->insert("-9a");
  EXPECT_EQ(t->idade(1)->text(), "9");
  // A pasted code is filtered before it is cut to the field's length.
  QApplication::clipboard()->setText(QStringLiteral("02.91.25.991-0"));
  QTest::keyClick(t->procedimento(2), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(t->procedimento(2)->text(), "0291259910");
  t->procedimento(2)->clear();
  t->idade(1)->setFocus();
  t->idade(1)->clear();
  digita("130");
  EXPECT_EQ(t->idade(1)->text(), "130");
  EXPECT_EQ(nome(), "QTD01_Edit");
}

TEST_F(CadZok, GoingOnWithTheNextSheetClearsLinesAndCodesAndStopsAt999) {
  auto t = abre(1);
  digita("1234560", false);
  digita("");
  digita("");
  digita("998", false);  // full: moves on by itself
  auto linha = [&](const char *idade, const char *qt, bool mantem) {
    digita(QString::fromLatin1(P1), false);
    digita("225125", false);
    digita(idade);
    if (mantem) b.mensagens.responde(Botao::Sim);
    digita(qt);
  };
  linha("30", "0", true);
  linha("31", "1", false);
  EXPECT_EQ(t->codigos(1).flqt, QByteArray("1"));
  respondeTotal("1");
  b.mensagens.responde(Botao::Sim);  // go on with the next sheet
  t->Grava_ZOK();
  auto *folha = t->findChild<QLineEdit *>("Folha_Edit");
  EXPECT_EQ(folha->text(), "999");
  EXPECT_FALSE(t->findChild<QWidget *>("GroupBox1")->isEnabled());
  EXPECT_TRUE(t->procedimento(1)->text().isEmpty());
  EXPECT_EQ(t->codigos(1).flqt, QByteArray("0"));
  EXPECT_EQ(t->quantidade(1)->palette().color(QPalette::Base), QPalette().color(QPalette::Base));
  EXPECT_EQ(linhas("998").size(), 2);

  QApplication::setActiveWindow(t.get());
  t->procedimento(1)->setFocus();
  linha("30", "2", false);
  respondeTotal("2");
  b.mensagens.limpa();
  b.mensagens.responde(Botao::Sim);
  t->Grava_ZOK();
  EXPECT_EQ(linhas("999").size(), 1);
  EXPECT_EQ(b.mensagens.textos().value(1), QString::fromUtf8("Folha inválida!"));
  EXPECT_EQ(folha->text(), "999");
  EXPECT_TRUE(t->isVisible());
}

TEST_F(CadZok, ANewSheetSavedMeanwhileElsewhereIsNotOverwritten) {
  auto t = abre(1);
  digita("1234560", false);
  digita("");
  digita("");
  digita("1");
  ASSERT_EQ(nome(), "PROC01_Edit");
  // Another workstation saves sheet 001 while this one types it.
  b.executaFora(
      "INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_PA, PRD_CBO, PRD_IDADE, "
      "PRD_QT_P, PRD_MVM) VALUES ('ZOK', '1234560', '201402', '001', '01', '" +
      P2 + "', '225125', '000', 7, '201402')");
  digita(QString::fromLatin1(P1), false);
  digita("225125", false);
  digita("30");
  digita("2");
  b.mensagens.limpa();
  respondeTotal("2");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
  EXPECT_EQ(b.mensagens.textos(), kBloqueio);
  EXPECT_EQ(linhas(), QStringList{"01|" + QString::fromLatin1(P2) + "|225125|000|7||||"});
  EXPECT_EQ(t->findChild<QLineEdit *>("Folha_Edit")->text(), "002");
  EXPECT_EQ(t->procedimento(1)->text(), QString::fromLatin1(P1));  // the typed lines stay
  respondeTotal("2");
  b.mensagens.responde(Botao::Nao);
  t->Grava_ZOK();
  EXPECT_EQ(linhas("002"), QStringList{"01|" + QString::fromLatin1(P1) + "|225125|030|2|0|0|0|0"});
}

TEST_F(CadZok, ASheetHeldByAnotherWorkstationIsRefusedAndNothingIsSaved) {
  b.executaFora(
      "INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_PA, PRD_CBO, PRD_IDADE, "
      "PRD_QT_P, PRD_MVM) VALUES ('ZOK', '1234560', '201402', '001', '01', '" +
      P1 + "', '225125', '030', 2, '201402')");
  TRUX_Data_Module outra;
  outra.ApontaBanco(b.pasta.path());
  ASSERT_TRUE(outra.ConectaBanco());
  ASSERT_EQ(zokc::CarregaFolha(outra, {"1234560", "201402", "001"}).size(), 1u);

  auto t = abre(0, "1234560", "02", "2014", "001");
  EXPECT_EQ(b.mensagens.textos(), kBloqueio);
  EXPECT_TRUE(t->procedimento(1)->text().isEmpty());
  EXPECT_TRUE(t->findChild<QWidget *>("GroupBox1")->isEnabled());
  // Typed anyway and saved: nothing is written, the focus goes to the CNES field.
  t->procedimento(1)->setText(QString::fromLatin1(P1));
  t->quantidade(1)->setText("9");
  b.mensagens.limpa();
  t->Grava_ZOK();
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
  EXPECT_EQ(nome(), "Unidade_Edit");
  outra.commit();
  EXPECT_EQ(linhas(), QStringList{"01|" + QString::fromLatin1(P1) + "|225125|030|2||||"});
}

TEST_F(CadZok, ALoadedLineWithoutAgeHasNoAgeCodeAndTheCboCheckTestsTheCurrentLine) {
  // Lines 01 and 02 repeat each other (no age); line 02 was stored with an age code.
  for (const char *seq : {"01", "02"})
    b.executaFora(QByteArray("INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_PA, PRD_CBO, "
                             "PRD_IDADE, PRD_QT_P, PRD_MVM, PRD_FLPA, PRD_FLCBO, PRD_FLIDA, PRD_FLQT) VALUES ('ZOK', "
                             "'1234560', '201402', '001', '") +
                  seq + "', '" + P2 + "', '225125', '000', 1, '201402', '0', '0', '" +
                  (QByteArray(seq) == "02" ? "3" : "0") + "', '0')");
  auto t = abre(0, "1234560", "02", "2014", "001");
  ASSERT_EQ(t->procedimento(2)->text(), QString::fromLatin1(P2));
  EXPECT_FALSE(t->idade(2)->isEnabled());
  EXPECT_EQ(t->codigos(2).flida, QByteArray("0"));

  // Line 02 is the current one; the operator goes to line 03's CBO without passing its
  // procedure: the duplicate test is line 02's.
  t->procedimento(2)->setFocus();
  EXPECT_EQ(t->LinhaAtual(), 2);
  t->cbo(3)->setFocus();
  EXPECT_EQ(t->LinhaAtual(), 2);
  t->procedimento(3)->setText(QString::fromLatin1(P1));  // its age field stays enabled
  b.mensagens.limpa();
  QTest::keyClicks(t->cbo(3), "225125");
  EXPECT_EQ(nome(), "CBO03_Edit");
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Produção já digitada na linha 1")});

  // Saved, line 02 is written with FLIDA "0".
  t->cbo(3)->clear();
  t->procedimento(3)->clear();
  t->procedimento(1)->setFocus();
  b.mensagens.limpa();
  b.mensagens.responde(Botao::Nao);
  respondeTotal("2");
  // Duplicates are refused by the save: make line 02 another CBO first.
  t->cbo(2)->setText("223505");
  t->Grava_ZOK();
  EXPECT_EQ(linhas().value(1), "02|" + QString::fromLatin1(P2) + "|223505|000|1|0|0|0|0");
}

TEST_F(CadZok, ARefusedCheckLeavesTheCurrentLineAndTheLineButtons) {
  auto t = abre(1);
  digita("1234560", false);
  digita("");
  digita("");
  digita("1");
  digita(QString::fromLatin1(P1), false);
  digita("225125", false);
  digita("30");
  digita("2");
  ASSERT_EQ(nome(), "PROC02_Edit");
  digita(QString::fromLatin1(P1), false);
  digita("225125", false);
  digita("31");
  ASSERT_EQ(nome(), "QTD02_Edit");
  auto *repete = t->findChild<QPushButton *>("RepeteLinha_BitBtn");
  EXPECT_EQ(t->LinhaAtual(), 2);
  EXPECT_FALSE(repete->isEnabled());
  // Quantity 0 kept? "N": the focus stays on line 02 and nothing of line 03 ran.
  b.mensagens.responde(Botao::Nao);
  digita("0");
  EXPECT_EQ(nome(), "QTD02_Edit");
  EXPECT_EQ(t->LinhaAtual(), 2);
  EXPECT_FALSE(repete->isEnabled());
  // "Apagar Linha" still acts on line 02.
  b.mensagens.limpa();
  b.mensagens.responde(Botao::Nao);
  t->findChild<QPushButton *>("APG_LIN_BitBtn")->setFocus();
  t->findChild<QPushButton *>("APG_LIN_BitBtn")->click();
  EXPECT_EQ(b.mensagens.textos().value(1), "Exclui a linha 02 ?");
  // Accepted, the next line is entered as usual.
  t->quantidade(2)->setFocus();
  t->quantidade(2)->setText("1");
  QTest::keyClick(t->quantidade(2), Qt::Key_Return);
  EXPECT_EQ(nome(), "PROC03_Edit");
  EXPECT_EQ(t->LinhaAtual(), 3);
  EXPECT_TRUE(repete->isEnabled());
}

TEST_F(CadZok, EveryLineFieldShowsAllItsDigits) {
  auto t = abre(1);
  for (int n : {1, 11, 20}) {
    for (QLineEdit *e : {t->procedimento(n), t->cbo(n), t->idade(n), t->quantidade(n)}) {
      e->setText(QString(e->maxLength(), QLatin1Char('0')));
      e->end(false);
      e->grab();  // paints it, which scrolls the text when it does not fit
      EXPECT_EQ(e->cursorPositionAt(QPoint(1, e->height() / 2)), 0) << e->objectName().toStdString();
    }
  }
}

}  // namespace
