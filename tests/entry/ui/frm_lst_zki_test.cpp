/*
 * Tests for the ZOK-I list window (TFrmLstZKI) run against a fixture database seeded with S_PRD
 * lines for two professionals who share sheet 001. Each test builds the window on b.dm and the
 * test working state, then checks the master grid of sheets and the detail grid of lines,
 * including the detail's colours from the line flags. It also covers the typed search, deleting a
 * sheet, and the values TFCad_ZKI opens with. Dialogs are answered through b.mensagens before the
 * action that raises them. The modal TFCad_ZKI is handled by a callback handed to quandoAberto
 * before the call that opens it.
 */
#include "entry/ui/frm_lst_zki.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "entry/ui/cad_zki.h"
#include "tests/support/estado.h"
#include "tests/support/fixtures.h"
#include "tests/support/telas.h"

// Failures show the texts.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class LstZki : public ::testing::Test {
 protected:
  // Rows 01 to 03 of 898001160660702 form one sheet of three lines. The single row of
  // 898001160660710 makes a second master row with the same sheet number, but it has no CADMED
  // name and no INE, so its key ends in two empty segments.
  void SetUp() override {
    guarda("898001160660702", "001", "01", "2", "1");  // a warning and an error: the warning's colour
    guarda("898001160660702", "001", "02", "0", "1");
    guarda("898001160660702", "001", "03", "0", "0");
    guarda("898001160660710", "001", "01", "0", "5");  // another professional, the same sheet number; alone
    b.executaFora("INSERT INTO CADMED (CADMED_CNS, CADMED_NOME) VALUES ('898001160660702', 'PAULO SOUZA')");
    b.executaFora("UPDATE S_PRD SET PRD_INE = '0001234567' WHERE PRD_CNSMED = '898001160660702'");
  }
  // Every line gets the same CBO, procedure, patient and birth date; only the professional, sheet,
  // sequence, FLPA and FLQT vary.
  void guarda(const char *cnsmed, const char *flh, const char *seq, const char *flpa, const char *flqt) {
    b.executaFora(QByteArray("INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_CNSMED, PRD_CBO, "
                             "PRD_PA, PRD_CNSPAC, PRD_NMPAC, PRD_DTNASC, PRD_QT_P, PRD_MVM, PRD_FLPA, PRD_FLQT, "
                             "PRD_EQP_AREA, PRD_EQP_SEQ) VALUES ('ZKI', '1234560', '201402', '") +
                  flh + "', '" + seq + "', '" + cnsmed +
                  "', '225125', '0301010072', '700000000000005', 'ANA', "
                  "'20000201', 1, '201402', '" +
                  flpa + "', '" + flqt + "', '', '')");
  }
  // Joins CNS, sheet, name and team of each master row with slashes, so a whole listing is
  // compared in one assertion; a missing name or team leaves an empty segment.
  static QStringList chaves(const TFrmLstZKI &l) {
    QStringList r;
    for (int i = 0; i < l.folhas().rowCount(); ++i)
      r << l.folhas().value(i, "PRD_CNSMED").asText() + "/" + l.folhas().value(i, "PRD_FLH").asText() + "/" +
               l.folhas().value(i, "CADMED_NOME").asText() + "/" + l.folhas().value(i, "PRD_EQUIPE").asText();
    return r;
  }
  BancoAtualizado b;
  EstadoTrabalho estado = EstadoTeste();
};

TEST_F(LstZki, ListsSearchesAndColours) {
  TFrmLstZKI l(b.dm, estado);
  l.show();
  EXPECT_EQ(l.windowTitle(), "ZOK-I - Boletins Existentes no Movimento");
  EXPECT_EQ(chaves(l), (QStringList{"898001160660702/001/PAULO SOUZA/0001234567", "898001160660710/001//"}));
  auto *faixa = l.findChild<QWidget *>("PnlCancelaFiltro");
  EXPECT_TRUE(faixa->isVisibleTo(&l));  // the open is a search without a kind
  auto *grade2 = l.findChild<QTableView *>("DBGrid2");
  ASSERT_EQ(l.detalhe().rowCount(), 3);
  // Row 0 has FLPA 2 and FLQT 1 and is pale yellow; row 1 has only FLQT 1 and is red; row 2, with
  // both flags 0, has no background.
  EXPECT_EQ(grade2->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(238, 232, 170));
  EXPECT_EQ(grade2->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(178, 34, 34));
  EXPECT_FALSE(grade2->model()->index(2, 0).data(Qt::BackgroundRole).isValid());
  // The stored birth date 20000201 is shown as day/month/year.
  EXPECT_EQ(grade2->model()->index(0, 3).data().toString(), "01/02/2000");
  auto *grade1 = l.findChild<QTableView *>("DBGrid1");
  // Picking the second master row reloads the detail with that professional's only line, whose
  // FLQT of 5 still leaves it uncoloured.
  grade1->setCurrentIndex(grade1->model()->index(1, 0));
  ASSERT_EQ(l.detalhe().rowCount(), 1);
  EXPECT_FALSE(grade2->model()->index(0, 0).data(Qt::BackgroundRole).isValid());  // a single line

  // Typing searches at once; the kind sets the length and the characters.
  auto *tipo = l.findChild<QComboBox *>("CmbFiltro");
  auto *texto = l.findChild<QLineEdit *>("EdtDescricao");
  // Kind 4 is the professional's name, limited to 25 characters.
  tipo->setCurrentIndex(4);
  EXPECT_EQ(l.findChild<QLabel *>("LblFiltro")->text(), "PROFISSIONAL");
  EXPECT_EQ(texto->maxLength(), 25);
  // The digit and the quote are dropped and the letters upper-cased, so only PAULO SOUZA matches.
  QTest::keyClicks(texto, "pau1'lo");
  EXPECT_EQ(texto->text(), "PAULO");  // shown as it is searched
  EXPECT_EQ(chaves(l), QStringList{"898001160660702/001/PAULO SOUZA/0001234567"});
  tipo->setCurrentIndex(2);
  EXPECT_EQ(texto->maxLength(), 15);
  EXPECT_TRUE(texto->text().isEmpty());
  // A 14-digit start of 898001160660710 already leaves only that professional, since the other CNS
  // differs at the 14th digit.
  QTest::keyClicks(texto, "89800116066071");
  EXPECT_EQ(chaves(l), QStringList{"898001160660710/001//"});
  // The check box cancels the filter: both master rows come back and the filter strip hides.
  l.findChild<QCheckBox *>("CheckBox1")->click();
  EXPECT_EQ(chaves(l).size(), 2);
  EXPECT_FALSE(faixa->isVisibleTo(&l));
}

// Delete pressed in the search field asks about the current sheet, naming its professional and
// CBO. With Sim, only that professional's three lines go, while the other sheet 001 stays, both on
// screen and in the table.
TEST_F(LstZki, DeleteRemovesOnlyThatProfessionalsSheet) {
  TFrmLstZKI l(b.dm, estado);
  ASSERT_TRUE(MostraAtiva(&l));
  b.mensagens.responde(Botao::Sim);
  QTest::keyClick(l.findChild<QLineEdit *>("EdtDescricao"), Qt::Key_Delete);
  EXPECT_EQ(b.mensagens.textos(), QStringList{"Deseja Excluir o ZOK-I do CNES 1234560 Comp. 201402 Folha 001 "
                                              "Profissional 898001160660702 CBO 225125 ?"});
  EXPECT_EQ(chaves(l), QStringList{"898001160660710/001//"});
  EXPECT_EQ(b.consultaFora("SELECT PRD_CNSMED FROM S_PRD"), QStringList{"898001160660710"});
}

TEST_F(LstZki, DoubleClickOpensTheClickedLineAndInsertStartsNewSheets) {
  TFrmLstZKI l(b.dm, estado);
  ASSERT_TRUE(MostraAtiva(&l));
  auto *grade2 = l.findChild<QTableView *>("DBGrid2");
  grade2->setCurrentIndex(grade2->model()->index(1, 0));
  QStringList vistos;
  auto fecha = [&] {
    quandoAberto<TFCad_ZKI>([&](TFCad_ZKI *t) {
      auto txt = [t](const char *n) { return t->findChild<QLineEdit *>(n)->text(); };
      vistos << txt("Unidade_Edit") + "/" + txt("Mes_Edit") + "/" + txt("Ano_Edit") + "/" + txt("Folha_Edit") + "/" +
                    txt("CNS_Edit") + "/" + txt("Nome_Prof_Edit") + "/" + txt("EdtCodigoIne") + "/" +
                    QString::number(t->LinhaInicial) + "/" + txt("PA_Edit") + "/" + QString::number(t->InclusaoFolha);
      t->reject();
    });
  };
  // The callback is queued before each call because the form runs modally; it records the fields
  // and rejects the form so the call returns.
  fecha();
  l.AbreFolha();
  fecha();
  QTest::keyClick(l.findChild<QTableView *>("DBGrid1"), Qt::Key_Insert);
  // Insert opens a blank sheet: only the month and year come from the working state, LinhaInicial
  // is 0 and InclusaoFolha is 1.
  EXPECT_EQ(vistos, (QStringList{"1234560/02/2014/001/898001160660702/PAULO SOUZA/0001234567/2/0301010072/0",
                                 "/02/2014/////0//1"}));
}

TEST_F(LstZki, ADoubleClickOnASheetRowOpensItsFirstLine) {
  TFrmLstZKI l(b.dm, estado);
  ASSERT_TRUE(MostraAtiva(&l));
  ASSERT_FALSE(l.findChild<QTableView *>("DBGrid2")->currentIndex().isValid());  // no line chosen
  QString visto;
  quandoAberto<TFCad_ZKI>([&](TFCad_ZKI *t) {
    visto = QString::number(t->LinhaInicial) + "/" + t->findChild<QLineEdit *>("PA_Edit")->text() + "/" +
            t->findChild<QLineEdit *>("CNS_Edit_paciente")->text();
    t->reject();
  });
  auto *grade1 = l.findChild<QTableView *>("DBGrid1");
  // The first click selects the row, the second makes it a double click.
  const QPoint ponto = grade1->visualRect(grade1->model()->index(0, 0)).center();
  QTest::mouseClick(grade1->viewport(), Qt::LeftButton, {}, ponto);
  QTest::mouseDClick(grade1->viewport(), Qt::LeftButton, {}, ponto);
  EXPECT_EQ(visto, "1/0301010072/700000000000005");
}

}  // namespace
