/*
 * Tests for the ZOK list window (TFrmLstZOKC) run against S_PRD lines of three ZOK sheets, plus a
 * ZKI line that shares one sheet's key. They check the master grid of sheets and its header
 * sorting and styling, and the detail colours. They also cover searches and the filter strip,
 * deleting a sheet after confirmation, and opening TFCad_ZOK. Message answers are queued in
 * b.mensagens before the action that asks. The modal form is inspected through a callback handed
 * to quandoAberto.
 */
#include "entry/ui/frm_lst_zokc.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "entry/ui/cad_zok.h"
#include "tests/support/estado.h"
#include "tests/support/telas.h"
#include "tests/support/fixtures.h"

namespace {

class LstZokc : public ::testing::Test {
 protected:
  // The ZKI row has the same CNES, competence and sheet as sheet 001, so the listing and the
  // delete must tell the two origins apart.
  void SetUp() override {
    guarda("1234560", "201402", "001", "01", "0");
    guarda("1234560", "201402", "001", "02", "1");  // flagged, in a sheet of two lines
    guarda("1234560", "201401", "002", "01", "5");  // flagged, but alone in its sheet
    guarda("2000008", "201402", "010", "01", "0");
    guarda("1234560", "201402", "001", "03", "0", "ZKI");  // another bulletin
  }
  // All rows share procedure, quantity 1 and FLPA 0; only the key fields, FLQT and the origin
  // vary.
  void guarda(const char *uid, const char *cmp, const char *flh, const char *seq, const char *flqt,
              const char *org = "ZOK") {
    b.executaFora(QByteArray("INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_PA, PRD_QT_P, "
                             "PRD_FLPA, PRD_FLQT) VALUES ('") +
                  org + "', '" + uid + "', '" + cmp + "', '" + flh + "', '" + seq + "', '0301010072', 1, '0', '" +
                  flqt + "')");
  }
  // Columns 0 to 2 of the master model are taken as CNES, competence and sheet.
  static QStringList chaves(const TFrmLstZOKC &l) {
    QStringList r;
    for (int i = 0; i < l.folhas().rowCount(); ++i)
      r << l.folhas().value(i, 0).asText() + "/" + l.folhas().value(i, 1).asText() + "/" +
               l.folhas().value(i, 2).asText();
    return r;
  }
  BancoAtualizado b;
  EstadoTrabalho estado = EstadoTeste();
};

TEST_F(LstZokc, ListsSearchesSortsAndColours) {
  TFrmLstZOKC l(b.dm, estado);
  l.show();
  // Sorted by CNES and then by competence, so 201401/002 comes before 201402/001.
  EXPECT_EQ(chaves(l), (QStringList{"1234560/201401/002", "1234560/201402/001", "2000008/201402/010"}));
  auto *grade1 = l.findChild<QTableView *>("DBGrid1");
  auto *grade2 = l.findChild<QTableView *>("DBGrid2");
  // A single-line sheet is never coloured.
  EXPECT_FALSE(grade2->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
  grade1->setCurrentIndex(grade1->model()->index(1, 0));
  ASSERT_EQ(l.detalhe().rowCount(), 2);
  EXPECT_FALSE(grade2->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
  EXPECT_EQ(grade2->model()->index(1, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 128, 128));
  // No title is clipped.
  for (QTableView *g : {grade1, grade2})
    for (int c = 0; c < g->model()->columnCount(); ++c)
      EXPECT_GE(g->horizontalHeader()->sectionSize(c), g->horizontalHeader()->sectionSizeHint(c))
          << g->objectName().toStdString() << c;

  // Sorting by a title, reversed on the second click.
  grade1->horizontalHeader()->sectionClicked(2);
  // The first click on the sheet title sorts ascending (001 first); the second reverses it (010
  // first).
  EXPECT_EQ(chaves(l).value(0), "1234560/201402/001");
  grade1->horizontalHeader()->sectionClicked(2);
  EXPECT_EQ(chaves(l).value(0), "2000008/201402/010");
  // Back on a column sorted earlier: its last direction. The sorted title is maroon,
  // the others black; all bold.
  grade1->horizontalHeader()->sectionClicked(0);
  EXPECT_EQ(chaves(l).value(0), "1234560/201401/002");
  // Column 2 resumes its last direction, descending: sheets 010, 002, 001.
  grade1->horizontalHeader()->sectionClicked(2);
  EXPECT_EQ(chaves(l), (QStringList{"2000008/201402/010", "1234560/201401/002", "1234560/201402/001"}));
  auto *titulos = grade1->model();
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(titulos->headerData(c, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(),
              c == 2 ? QColor(0x80, 0, 0) : QColor(Qt::black))
        << c;
    const QVariant fonte = titulos->headerData(c, Qt::Horizontal, Qt::FontRole);
    // Bold may come from the model's FontRole or, when none is set, from the header's own font.
    EXPECT_TRUE(fonte.isValid() ? fonte.value<QFont>().bold() : grade1->horizontalHeader()->font().bold()) << c;
  }

  // Searches: the text is a parameter; pasted characters the kind refuses are dropped.
  auto *texto = l.findChild<QLineEdit *>("EdtDescricao");
  auto *tipo = l.findChild<QComboBox *>("CmbFiltro");
  auto *faixa = l.findChild<QWidget *>("PnlCancelaFiltro");
  EXPECT_FALSE(faixa->isVisibleTo(&l));
  // Kind 1 keeps the slash and drops the quote from the inserted text; the search then runs on
  // 201402 and shows the filter strip.
  tipo->setCurrentIndex(1);
  texto->insert("2014/'02");
  EXPECT_EQ(texto->text(), "2014/02");
  texto->setText("201402");
  l.findChild<QPushButton *>("btnPesquisar")->click();
  EXPECT_EQ(chaves(l), (QStringList{"1234560/201402/001", "2000008/201402/010"}));
  EXPECT_TRUE(faixa->isVisibleTo(&l));
  tipo->setCurrentIndex(2);
  texto->setText("1");
  // PesquisaFolhas runs the same search as the button.
  l.PesquisaFolhas();
  EXPECT_EQ(chaves(l), (QStringList{"1234560/201402/001", "2000008/201402/010"}));
  // The check box cancels the filter: the three sheets return, the strip hides and the kind goes
  // back to 0.
  l.findChild<QCheckBox *>("CheckBox1")->click();
  EXPECT_EQ(chaves(l).size(), 3);
  EXPECT_FALSE(faixa->isVisibleTo(&l));
  EXPECT_EQ(tipo->currentIndex(), 0);
}

TEST_F(LstZokc, DeleteRemovesOnlyTheSelectedSheetAfterYes) {
  TFrmLstZOKC l(b.dm, estado);
  ASSERT_TRUE(MostraAtiva(&l));
  auto *grade1 = l.findChild<QTableView *>("DBGrid1");
  grade1->setCurrentIndex(grade1->model()->index(1, 0));
  auto *texto = l.findChild<QLineEdit *>("EdtDescricao");
  texto->setFocus();
  QTest::keyClick(texto, Qt::Key_Delete);  // "N" by default: nothing goes
  EXPECT_EQ(b.mensagens.textos(), QStringList{"Deseja Excluir o ZOK do CNES 1234560 Comp. 201402 Folha 001 ?"});
  EXPECT_EQ(chaves(l).size(), 3);
  b.mensagens.responde(Botao::Sim);
  // With Sim queued, the keypad Delete removes sheet 001's two ZOK lines; only the ZKI line with
  // the same key remains.
  QTest::keyClick(texto, Qt::Key_Delete, Qt::KeypadModifier);  // the numeric keypad's
  EXPECT_EQ(chaves(l), (QStringList{"1234560/201401/002", "2000008/201402/010"}));
  EXPECT_EQ(b.consultaFora("SELECT PRD_ORG, PRD_SEQ FROM S_PRD WHERE PRD_FLH = '001'"), QStringList{"ZKI|03"});
}

TEST_F(LstZokc, DoubleClickOpensTheSheetAndInsertStartsNewOnes) {
  TFrmLstZOKC l(b.dm, estado);
  ASSERT_TRUE(MostraAtiva(&l));
  auto *grade1 = l.findChild<QTableView *>("DBGrid1");
  grade1->setCurrentIndex(grade1->model()->index(1, 0));
  QStringList vistos;
  auto fecha = [&] {
    quandoAberto<TFCad_ZOK>([&](TFCad_ZOK *t) {
      vistos << t->findChild<QLineEdit *>("Unidade_Edit")->text() + "/" +
                    t->findChild<QLineEdit *>("Mes_Edit")->text() + "/" +
                    t->findChild<QLineEdit *>("Ano_Edit")->text() + "/" +
                    t->findChild<QLineEdit *>("Folha_Edit")->text() + "/" + t->procedimento(2)->text() + "/" +
                    QString::number(t->InclusaoFolha);
      t->reject();
    });
  };
  fecha();
  l.AbreFolha();
  fecha();
  QTest::keyClick(grade1, Qt::Key_Insert, Qt::KeypadModifier);  // the numeric keypad's
  // Insert opens a blank sheet: CNES, sheet and procedure are empty, month and year come from the
  // working state, and InclusaoFolha is 1.
  EXPECT_EQ(vistos, (QStringList{"1234560/02/2014/001/0301010072/0", "/02/2014///1"}));
  // Escape, even from the keypad, closes the list.
  QTest::keyClick(grade1, Qt::Key_Escape, Qt::KeypadModifier);
  EXPECT_FALSE(l.isVisible());
}

}  // namespace
