// The look-up screens driven by their object names: the F1 dialog, the pick-list with
// ConsultaTabela, the code-table browse, the about box and the read-me viewer.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "core/session/sessao.h"
#include "core/base/texto.h"
#include "core/ui/f_ce_about.h"
#include "core/ui/f_consulta.h"
#include "core/ui/frm_leiame.h"
#include "core/ui/frm_localizar.h"
#include "core/ui/frm_lst_consulta.h"
#include "tests/support/telas.h"
#include "tests/support/fixtures.h"

namespace {

// Reads a cell's display text straight from the grid's model; a row or column outside the model
// gives an invalid index, and so an empty string.
QString celula(QTableView *g, int linha, int coluna) { return g->model()->index(linha, coluna).data().toString(); }

// The description column takes the width the others leave and is wider than each of
// them; the others show their whole contents; every row is one line high, never wrapped.
// Returns the description column's width.
int confereGrade(QTableView *g, int descricao) {
  // Runs pending events first so the column sizing set off by a resize or a new query is applied
  // before any width is read.
  QApplication::processEvents();
  const int n = g->model()->columnCount();
  // Needs at least two columns, or there would be no other column to compare the description
  // column with.
  EXPECT_GT(n, 1);
  int soma = 0;
  for (int c = 0; c < n; ++c) {
    soma += g->columnWidth(c);
    if (c == descricao) continue;
    // Each other column must be strictly narrower than the description column, so the description
    // column is the single widest.
    EXPECT_GT(g->columnWidth(descricao), g->columnWidth(c)) << "column " << c;
    // sizeHintForColumn is protected in QTableView but public in QAbstractItemView, hence the
    // cast. A column at least as wide as its hint shows its widest content uncut.
    EXPECT_GE(g->columnWidth(c), static_cast<QAbstractItemView *>(g)->sizeHintForColumn(c)) << "column " << c;
  }
  // Allows a shortfall of one pixel; any more would leave an empty strip at the grid's right edge.
  EXPECT_GE(soma, g->viewport()->width() - 1);  // no empty width at the right
  EXPECT_FALSE(g->wordWrap());
  EXPECT_EQ(g->textElideMode(), Qt::ElideRight);
  EXPECT_GT(g->model()->rowCount(), 0);
  for (int r = 0; r < g->model()->rowCount(); ++r) {
    // A row at least one font height tall and under two line spacings holds exactly one text line.
    // With a line spacing of 16, every row must be under 32 pixels.
    EXPECT_GE(g->rowHeight(r), g->fontMetrics().height()) << "row " << r;
    EXPECT_LT(g->rowHeight(r), 2 * g->fontMetrics().lineSpacing()) << "row " << r;
  }
  // The width is returned so confereRedimensionando can compare the description column across
  // window sizes.
  return g->columnWidth(descricao);
}

// Checks the grid at the dialog's size, then wider and narrower.
void confereRedimensionando(QWidget *dlg, QTableView *g, int descricao) {
  // The width at the dialog's current size is the baseline for both resizes.
  const int padrao = confereGrade(g, descricao);
  // Widening by 300 must widen the description column, because the free width goes to it.
  dlg->resize(dlg->width() + 300, dlg->height());
  EXPECT_GT(confereGrade(g, descricao), padrao);
  // Shrinking by 500 from the widened size ends 200 below the starting width, so the description
  // column must end narrower than the baseline.
  dlg->resize(dlg->width() - 500, dlg->height());
  EXPECT_LT(confereGrade(g, descricao), padrao);
}

// Rows with long descriptions, inserted only by the grid-layout test. They make the description
// text wider than its column, so eliding and single-line rows are actually exercised.
const char *const kDescricoesLongas[] = {
    "INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_DC, PA_DOC) VALUES ('201508', '019270614', '5', "
    "'PROCEDIMENTO DE TESTE COM UMA DESCRICAO LONGA QUE NAO CABE', '1')",
    "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('51', '1', 'ZKI (INDIVIDUALIZADO)')",
    "INSERT INTO S_CID (CD_COD, SUBCAT, CD_DESCR, RESTRSEXO) VALUES ('A000', 'S', "
    "'COLERA DEVIDA A VIBRIO CHOLERAE 01 BIOTIPO CLASSIC', 'I')",
    "INSERT INTO S_CID (CD_COD, SUBCAT, CD_DESCR, RESTRSEXO) VALUES ('B011', 'S', "
    "'ENCEFALITE POR VARICELA COM UMA DESCRICAO LONGA', 'I')",
};

// Each test starts with three municipalities, one CNS holder and two procedures of competence
// 201508 that differ only in PA_DOC. It also gets a working state set to that competence.
class Consultas : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *s : {
             "INSERT INTO CADMUN (CODUF, CODMUNIC, NOME, CONDIC, DTHABIL) VALUES ('35', '5030', 'SAO PAULO', 'GP', "
             "'2001')",
             "INSERT INTO CADMUN (CODUF, CODMUNIC, NOME, CONDIC, DTHABIL) VALUES ('33', '0455', 'RIO DE JANEIRO', "
             "'GP', '2002')",
             "INSERT INTO CADMUN (CODUF, CODMUNIC, NOME, CONDIC, DTHABIL) VALUES ('35', '0950', 'CAMPINAS', 'PA', "
             "'2003')",
             "INSERT INTO CADCNS (CNS, NOME) VALUES ('800000000000001', 'jose da silva')",
             "INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_DC, PA_DOC) VALUES ('201508', '030101007', '2', 'CONSULTA', "
             "'1')",
             "INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_DC, PA_DOC) VALUES ('201508', '030101008', '0', 'VISITA', "
             "'0')",
         })
      b.dm.exec(s);
    // Commits the inserts before any dialog queries them.
    b.dm.commit();
    // Matches the PA_CMP of the seeded procedures.
    estado.CompetenciaAtual = "201508";
    estado.VersaoKit = "201508";
  }
  BancoAtualizado b;
  EstadoTrabalho estado;
};

}  // namespace

TEST_F(Consultas, F1OnAMunicipalityReturnsTheChosenCodeAndTypingNarrowsTheList) {
  TFrm_Localizar dlg(b.dm, estado);
  dlg.DefineModoPesquisa(localizar::LocMunicipio, 0);
  mostra(&dlg);
  auto *grade = filho<QTableView>(&dlg, "Dbg_Procurar");
  auto *procurar = filho<QLineEdit>(&dlg, "Edt_Procurar");
  auto *selecao = filho<QComboBox>(&dlg, "Cb_Selecao");
  EXPECT_EQ(dlg.windowTitle(), "Localizar Municipio.");
  EXPECT_EQ(filho<QLabel>(&dlg, "StatusBar1")->text(),
            QString::fromUtf8(" F2 - Selecionar Código  /   Duplo click no registro selecionado   /    ESC - Sai "));
  // All three seeded municipalities appear before any filter is applied.
  EXPECT_EQ(grade->model()->rowCount(), 3);
  EXPECT_EQ(celula(grade, 0, 0), "330455");  // code order: CODUF, CODMUNIC

  // Choice 1 searches by name. The typed text is upper-cased, and it matches inside the name: SAO
  // PAULO does not start with PAU.
  selecao->setCurrentIndex(1);
  procurar->setFocus();
  QTest::keyClicks(procurar, "pau");
  EXPECT_EQ(procurar->text(), "PAU");
  ASSERT_EQ(grade->model()->rowCount(), 1);
  EXPECT_EQ(celula(grade, 0, 1), "SAO PAULO");
  // Choosing another search must also reset the filter, not only the label.
  selecao->setCurrentIndex(0);  // a new choice clears the text and lists everything
  EXPECT_EQ(procurar->text(), "");
  EXPECT_EQ(grade->model()->rowCount(), 3);

  // Back on the code search, "35" keeps the two rows whose code starts with 35. In code order
  // these are 350950 and then 355030.
  QTest::keyClicks(procurar, "35");
  ASSERT_EQ(grade->model()->rowCount(), 2);
  grade->setFocus();
  // One Down moves to the second row, so Return accepts with 355030.
  QTest::keyClick(grade, Qt::Key_Down);
  QTest::keyClick(grade, Qt::Key_Return);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.CodigoRetorno, "355030");
}

TEST_F(Consultas, F1EscReturnsNothingAndF2AnywhereChoosesWithTheDescription) {
  {
    TFrm_Localizar dlg(b.dm, estado);
    dlg.DefineModoPesquisa(localizar::LocUsuario, 0);
    mostra(&dlg);
    auto *grade = filho<QTableView>(&dlg, "Dbg_Procurar");
    EXPECT_EQ(grade->model()->headerData(0, Qt::Horizontal).toString(), "CNS");
    grade->setFocus();
    // Moving first shows that Esc ignores the current row and still rejects.
    QTest::keyClick(grade, Qt::Key_Down);
    QTest::keyClick(grade, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.CodigoRetorno.isEmpty());
  }
  {
    TFrm_Localizar dlg(b.dm, estado);
    dlg.DefineModoPesquisa(localizar::LocUsuario, 0);
    mostra(&dlg);
    auto *procurar = filho<QLineEdit>(&dlg, "Edt_Procurar");
    procurar->setFocus();
    // F2 pressed in the search field, not the grid, still chooses the current row. The description
    // comes back upper-cased, although it was stored in lowercase.
    QTest::keyClick(procurar, Qt::Key_F2);
    EXPECT_EQ(dlg.CodigoRetorno, "800000000000001");
    EXPECT_EQ(dlg.DescricaoRetorno, "JOSE DA SILVA");
  }
  {
    TFrm_Localizar dlg(b.dm, estado);
    dlg.DefineModoPesquisa(localizar::LocProcedimento, 1);
    mostra(&dlg);
    auto *grade = filho<QTableView>(&dlg, "Dbg_Procurar");
    ASSERT_EQ(grade->model()->rowCount(), 1);  // consolidated: instrument 0 only
    // The grid shows the check digit after a hyphen. The returned code joins them without it:
    // 030101008-0 becomes 0301010080.
    EXPECT_EQ(celula(grade, 0, 0), "030101008-0");
    EXPECT_EQ(grade->model()->columnCount(), 3);
    // Aims at the centre of the description cell so both clicks land on the same row.
    const QPoint ponto = grade->visualRect(grade->model()->index(0, 1)).center();
    // The operator's first click selects the row, the second makes it a double click.
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, ponto);
    EXPECT_EQ(dlg.CodigoRetorno, "0301010080");
  }
}

TEST_F(Consultas, F1FixedListDisablesTheSearchAndAnEmptyListReturnsNothing) {
  TFrm_Localizar dlg(b.dm, estado);
  // This mode lists fixed entries, so both search controls are disabled.
  dlg.DefineModoPesquisa(localizar::LocCaraterAtendimento, 0);
  mostra(&dlg);
  EXPECT_FALSE(filho<QComboBox>(&dlg, "Cb_Selecao")->isEnabled());
  EXPECT_FALSE(filho<QLineEdit>(&dlg, "Edt_Procurar")->isEnabled());
  auto *grade = filho<QTableView>(&dlg, "Dbg_Procurar");
  EXPECT_EQ(grade->model()->rowCount(), 6);
  EXPECT_EQ(celula(grade, 1, 1), QString::fromUtf8("URGÊNCIA"));

  TFrm_Localizar vazio(b.dm, estado);
  // With this fixture the CID list is empty. F2 still accepts the dialog but returns no code.
  vazio.DefineModoPesquisa(localizar::LocCid, 0);
  mostra(&vazio);
  QTest::keyClick(filho<QTableView>(&vazio, "Dbg_Procurar"), Qt::Key_F2);
  EXPECT_EQ(vazio.result(), QDialog::Accepted);
  EXPECT_TRUE(vazio.CodigoRetorno.isEmpty());
}

TEST_F(Consultas, PickListReturnsTheCurrentCellAndDigitsFindTheRow) {
  QStringList titulos;
  int linhaAtual = -1;
  // The handler is registered before ConsultaTabela opens the dialog. The checks after the call
  // read what the handler captured.
  quandoAberto<TF_Consulta>([&](TF_Consulta *d) {
    auto *g = filho<QTableWidget>(d, "Consulta_SortGrid");
    for (int c = 0; c < g->columnCount(); ++c) titulos << g->horizontalHeaderItem(c)->text();
    EXPECT_EQ(g->rowCount(), 3);
    // The name column gets at least 300 pixels.
    EXPECT_GE(g->columnWidth(1), 300);
    // Digits build up in PnlDigitos and move to the first row whose code starts with them. The
    // rows are 330455, 350950 and 355030, so "35" lands on row 1, CAMPINAS.
    QTest::keyClicks(g, "35");
    EXPECT_EQ(filho<QLabel>(d, "PnlDigitos")->text(), "35");
    QTest::keyClick(g, Qt::Key_X);  // letters are ignored
    linhaAtual = g->currentRow();
    // Return hands back the text of the current cell, here the name.
    QTest::keyClick(g, Qt::Key_Right);  // the description column
    QTest::keyClick(g, Qt::Key_Return);
  });
  EXPECT_EQ(ConsultaTabela(b.dm, "CADMUN"), "CAMPINAS");
  EXPECT_EQ(titulos, (QStringList{QString::fromUtf8("Cód.IBGE"), "Nome", QString::fromUtf8("Condição")}));
  EXPECT_EQ(linhaAtual, 1);

  quandoAberto<TF_Consulta>([](TF_Consulta *d) {
    auto *g = filho<QTableWidget>(d, "Consulta_SortGrid");
    QTest::keyClicks(g, "9");  // no row begins with 9: the grid stays
    EXPECT_EQ(g->currentRow(), 0);
    // Even with the current cell on the name column, the 0 passed below returns row 0's code.
    QTest::keyClick(g, Qt::Key_Right);
    // The keypad Enter is treated like Return.
    QTest::keyClick(g, Qt::Key_Enter);
  });
  EXPECT_EQ(ConsultaTabela(b.dm, "CADMUN", nullptr, 0), "330455");  // the code column asked for

  quandoAberto<TF_Consulta>(
      [](TF_Consulta *d) { QTest::keyClick(filho<QTableWidget>(d, "Consulta_SortGrid"), Qt::Key_Escape); });
  EXPECT_EQ(ConsultaTabela(b.dm, "CADMUN"), "");
  // An unknown table name also yields an empty string.
  EXPECT_EQ(ConsultaTabela(b.dm, "NAO_EXISTE"), "");
}

TEST_F(Consultas, PickListOfAnEmptyOrMissingTableShowsOneEmptyRow) {
  for (const char *palavra : {"NAC", "CIDM"}) {
    SCOPED_TRACE(palavra);
    // Cleared on each pass so the message count belongs to this name alone.
    b.mensagens.limpa();
    int linhas = -1;
    quandoAberto<TF_Consulta>([&](TF_Consulta *d) {
      auto *g = filho<QTableWidget>(d, "Consulta_SortGrid");
      // Even with nothing to list, the grid holds one empty row, and Return on it yields "".
      linhas = g->rowCount();
      QTest::keyClick(g, Qt::Key_Return);
    });
    EXPECT_EQ(ConsultaTabela(b.dm, palavra), "");
    EXPECT_EQ(linhas, 1);
    // The table the schema lacks reaches the default error box with the database's text.
    EXPECT_EQ(b.mensagens.pedidos().size(), QByteArray(palavra) == "CIDM" ? 1u : 0u);
  }
}

TEST_F(Consultas, BrowseOpensByDescriptionAndSwitchingToCodeListsEverything) {
  TFrmLstConsulta dlg(b.dm, estado);
  dlg.DefineConsulta(localizar::ConProcedimento);
  mostra(&dlg);
  // The browse opens maximized, which is why the layout test later restores it to a fixed size.
  EXPECT_TRUE(dlg.windowState() & Qt::WindowMaximized);
  auto *filtro = filho<QComboBox>(&dlg, "CmbFiltro");
  auto *texto = filho<QLineEdit>(&dlg, "EdtDescricao");
  auto *grade = filho<QTableView>(&dlg, "Dbg_Procurar");
  EXPECT_EQ(filtro->currentText(), QString::fromUtf8("Descrição"));
  EXPECT_EQ(filho<QLabel>(&dlg, "LblFiltro")->text(), QString::fromUtf8("Descrição"));
  EXPECT_EQ(filtro->count(), 3);
  EXPECT_EQ(grade->model()->rowCount(), 2);  // every instrument
  EXPECT_EQ(grade->model()->headerData(2, Qt::Horizontal).toString(), "Valor");

  // "vis" narrows the list to VISITA, shown as code and check digit.
  QTest::keyClicks(texto, "vis");
  ASSERT_EQ(grade->model()->rowCount(), 1);
  EXPECT_EQ(celula(grade, 0, 0), "030101008-0");
  // Index 0 is the code filter. Changing the filter clears the text, relabels LblFiltro and lists
  // both rows again.
  filtro->setCurrentIndex(0);
  EXPECT_EQ(texto->text(), "");
  EXPECT_EQ(filho<QLabel>(&dlg, "LblFiltro")->text(), QString::fromUtf8("Código"));
  EXPECT_EQ(grade->model()->rowCount(), 2);
  // BtnSair hides the dialog.
  QTest::mouseClick(filho<QPushButton>(&dlg, "BtnSair"), Qt::LeftButton);
  EXPECT_FALSE(dlg.isVisible());
}

TEST_F(Consultas, LookUpGridsGiveTheDescriptionTheFreeWidthAndOneLinePerRow) {
  // The long descriptions are added only here, on top of the fixture's rows.
  for (const char *s : kDescricoesLongas) b.dm.exec(s);
  b.dm.commit();

  for (const int modo : {localizar::LocCid, localizar::LocProcedimento, localizar::LocCaraterAtendimento}) {
    SCOPED_TRACE(modo);
    TFrm_Localizar dlg(b.dm, estado);
    dlg.DefineModoPesquisa(modo, 2);
    mostra(&dlg);
    auto *grade = filho<QTableView>(&dlg, "Dbg_Procurar");
    // In every look-up mode, column 1 holds the description.
    confereRedimensionando(&dlg, grade, 1);
    // A new search keeps the layout.
    auto *procurar = filho<QLineEdit>(&dlg, "Edt_Procurar");
    // A new search by name with "O" reloads the model. The layout must hold without any resize.
    filho<QComboBox>(&dlg, "Cb_Selecao")->setCurrentIndex(1);
    QTest::keyClicks(procurar, "O");
    confereGrade(grade, 1);
  }

  for (const int modo : {localizar::ConCid, localizar::ConProcedimento}) {
    SCOPED_TRACE(modo);
    TFrmLstConsulta dlg(b.dm, estado);
    dlg.DefineConsulta(modo);
    mostra(&dlg);
    auto *grade = filho<QTableView>(&dlg, "Dbg_Procurar");
    confereGrade(grade, 1);  // maximized
    // Leaving the maximized state and setting 800 pixels gives the resize room: 800, then 1100,
    // then 600.
    dlg.showNormal();
    dlg.resize(800, 560);
    confereRedimensionando(&dlg, grade, 1);
  }

  bool visto = false;
  quandoAberto<TF_Consulta>([&](TF_Consulta *d) {
    auto *g = filho<QTableWidget>(d, "Consulta_SortGrid");
    EXPECT_EQ(g->horizontalHeaderItem(2)->text(), QString::fromUtf8("Descrição"));
    // In the CID10 pick-list the description is column 2, as its header shows.
    confereRedimensionando(d, g, 2);
    visto = true;
    QTest::keyClick(g, Qt::Key_Escape);
  });
  EXPECT_EQ(ConsultaTabela(b.dm, "CID10"), "");
  // Proves the handler ran, so its checks were not skipped.
  EXPECT_TRUE(visto);
}

TEST(ConsultasSemBanco, AboutShowsTheVersionAndReadMeReportsAMissingFile) {
  TF_CeAbout sobre;
  EXPECT_EQ(sobre.windowTitle(), "Sobre o Sistema");
  // The version label is checked on a dialog built without a database.
  EXPECT_EQ(filho<QLabel>(&sobre, "LblVersao")->text(), "02.90");

  PastaTeste pasta;
  MensagensGravadas mensagens;
  {
    TFRM_LEIAME leia;
    EXPECT_EQ(leia.windowTitle(), "WUZ_LEIAME");
    EXPECT_TRUE(filho<QPlainTextEdit>(&leia, "MemoLeiame")->toPlainText().isEmpty());
    // The message names ZOK_LEIAME.txt inside the test folder.
    EXPECT_EQ(mensagens.textos(), QStringList{"Arquivo " + QDir(pasta.path()).filePath("ZOK_LEIAME.txt") +
                                              QString::fromUtf8(" não encontrado")});
  }
  mensagens.limpa();
  // The file name's case differs from ZOK_LEIAME.txt and is still found. CRLF line endings come
  // back as newlines, and the trailing one is dropped.
  pasta.escreve("zok_leiame.TXT", texto::cp("Versão 02.90\r\nLinha dois\r\n"));
  {
    TFRM_LEIAME leia;
    EXPECT_TRUE(mensagens.textos().isEmpty());
    EXPECT_EQ(filho<QPlainTextEdit>(&leia, "MemoLeiame")->toPlainText(), QString::fromUtf8("Versão 02.90\nLinha dois"));
  }
}

TEST(ConsultasSemBanco, ReadMeThatCannotBeReadIsReported) {
  PastaTeste pasta;
  MensagensGravadas mensagens;
  // A folder with the read-me's name makes the name exist but cannot be read, which takes the
  // read-error path.
  ASSERT_TRUE(QDir(pasta.path()).mkdir("ZOK_LEIAME.txt"));
  TFRM_LEIAME leia;
  EXPECT_EQ(mensagens.textos(), QStringList{"Erro na abertura/leitura do LEIA-ME"});
  EXPECT_TRUE(filho<QPlainTextEdit>(&leia, "MemoLeiame")->toPlainText().isEmpty());
}
