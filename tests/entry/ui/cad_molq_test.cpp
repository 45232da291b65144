/*
 * Drives the TFCad_MOLQ authorization screen with keys and clicks, as an operator would. The
 * fixture seeds four procedures with report types 03, 01, 04 and none, and opens the screen active
 * under the test working state. The procedure dialog TF_cad_Seq_MOLQ is answered by quandoAberto
 * callbacks registered before the key that opens it. Message boxes go to b.mensagens, which
 * records their texts and returns programmed answers, so each check clears it first. Results are
 * read back through consultaFora, and reopening the screen checks the load.
 */
#include "entry/ui/cad_molq.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <map>

#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"
#include "entry/ui/fcad_seq_molq.h"
#include "tests/support/estado.h"
#include "tests/support/fixtures.h"
#include "tests/support/telas.h"

namespace {

// Codes completed with their computed check digit. P3 is seeded with report type 04, which has no
// S_CDN label here.
const QString P1 = QString::fromLatin1(DigitoProcedimento("030401001"));  // report type 03
const QString P2 = QString::fromLatin1(DigitoProcedimento("030401002"));  // report type 01
const QString P3 = QString::fromLatin1(DigitoProcedimento("030401003"));
const QString P4 = QString::fromLatin1(DigitoProcedimento("030401004"));  // no report type
const char *const kNumero = "1000000000001";

class CadMolq : public ::testing::Test {
 protected:
  // The inserts bind their values as parameters. P4's PA_LAUDO is an empty string, and S_CDN
  // labels only types 03 and 01.
  void SetUp() override {
    const struct {
      const char *id, *dc, *laudo;
    } pas[] = {{"030401001", "QUIMIOTERAPIA", "03"},
               {"030401002", "MEDICAMENTO", "01"},
               {"030401003", "OUTRO", "04"},
               {"030401004", "SEM LAUDO", ""}};
    for (const auto &p : pas)
      b.dm.exec(
          "INSERT INTO S_PA (PA_ID, PA_CMP, PA_DOC, PA_SEXO, PA_DC, PA_LAUDO) VALUES (:id, '201402', '3', 'A', "
          ":dc, :laudo)",
          {{"id", p.id}, {"dc", p.dc}, {"laudo", p.laudo}});
    b.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('52', '03', 'ONCOLOGIA')");
    b.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('52', '01', 'MEDICAMENTOS')");
    b.dm.commit();
  }

  std::unique_ptr<TFCad_MOLQ> abre() {
    // EXPECT rather than ASSERT, so the caller still gets the screen when activation fails.
    auto t = std::make_unique<TFCad_MOLQ>(b.dm, estado);
    EXPECT_TRUE(MostraAtiva(t.get()));
    return t;
  }
  // Types into the focused field, then Enter when asked.
  static void digita(const QString &s, bool enter = true) {
    QWidget *w = QApplication::focusWidget();
    if (!w) {
      ADD_FAILURE() << "no field has the focus";
      return;
    }
    QTest::keyClicks(w, s);
    if (enter && QApplication::focusWidget()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  }
  static QString nome() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "-"; }
  static QLineEdit *edit(QWidget *t, const char *n) { return filho<QLineEdit>(t, n); }
  // The focus on a field of the screen, made the active window again after a dialog.
  static void foca(QWidget *t, const char *n) {
    QApplication::setActiveWindow(t);
    edit(t, n)->setFocus();
  }
  static QTableWidget *grade(QWidget *t) { return filho<QTableWidget>(t, "MOLQ_StringGrid"); }
  // Rows are 1-based like the grid's sequence and columns 0-based; a missing item reads as an
  // empty string.
  static QString celula(QWidget *t, int linha, int coluna) {
    const QTableWidgetItem *i = grade(t)->item(linha - 1, coluna);
    return i ? i->text() : QString();
  }
  static void aba(QWidget *t, int i) {
    filho<QTabWidget>(t, "MOLQ_PageControl")->setCurrentIndex(i);
    QApplication::processEvents();
  }
  // Types a line into the dialog the next key opens: procedure (Enter runs its check),
  // then CBO and quantity; OK when `ok`.
  static void respondeLinha(const QString &pa, const QString &cbo, const QString &qtd, bool ok = true,
                            std::function<void(TF_cad_Seq_MOLQ *)> antes = {}) {
    // The callback runs once the dialog opens, so it must be registered before the key that opens
    // it.
    quandoAberto<TF_cad_Seq_MOLQ>([=](TF_cad_Seq_MOLQ *d) {
      if (antes) antes(d);
      // The dialog's own focus: keys never go to the screen below it.
      QApplication::setActiveWindow(d);
      QLineEdit *e = d->findChild<QLineEdit *>("PA_Edit");
      e->setFocus();
      e->clear();
      QTest::keyClicks(e, pa);
      QTest::keyClick(e, Qt::Key_Return);
      // Enter that leaves the focus on PA_Edit means the code was refused. The dialog is rejected
      // so the key that opened it can return.
      if (d->focusWidget() == e) return d->reject();  // refused
      QTest::keyClicks(d->focusWidget(), cbo);
      QTest::keyClick(d->focusWidget(), Qt::Key_Return);
      QTest::keyClicks(d->focusWidget(), qtd);
      QTest::keyClick(d->focusWidget(), Qt::Key_Return);
      if (ok)
        d->findChild<QPushButton *>("OK_BitBtn")->click();
      else
        d->reject();
    });
  }
  // Enter on the number runs its check and load, which opens the tabs for a new or stored
  // authorization.
  void aceitaNumero(TFCad_MOLQ *t, const QString &numero = QString::fromLatin1(kNumero)) {
    foca(t, "Numero_Edit");
    edit(t, "Numero_Edit")->clear();
    digita(numero);
  }

  BancoAtualizado b;
  EstadoTrabalho estado = EstadoTeste();
};

TEST_F(CadMolq, TypesAnAuthorizationWithThreeProceduresSavesAndReadsItBack) {
  auto t = abre();
  // The screen opens on the number, with the tabs and the save button disabled until a number is
  // accepted.
  EXPECT_EQ(nome(), "Numero_Edit");
  EXPECT_FALSE(filho<QWidget>(t.get(), "MOLQ_PageControl")->isEnabled());
  EXPECT_FALSE(filho<QPushButton>(t.get(), "Grava_Button")->isEnabled());
  digita(QString::fromLatin1(kNumero));
  EXPECT_TRUE(filho<QWidget>(t.get(), "MOLQ_PageControl")->isEnabled());
  ASSERT_EQ(nome(), "NUMMOLQANT_Edit");
  // The previous authorization number; Enter moves on to CNESSOLIC.
  digita("999");
  digita("7654324", false);  // full: moves on by itself
  ASSERT_EQ(nome(), "CNESEXEC_Edit");
  digita("1234560");
  ASSERT_EQ(nome(), "DTINIVAL_MaskEdit");
  // The date is set directly, and the Enter that follows runs its check, which accepts 03/02/2014
  // under competence 201402.
  edit(t.get(), "DTINIVAL_MaskEdit")->setText("03/02/2014");
  digita("");
  EXPECT_EQ(nome(), "DTFIMVAL_MaskEdit");
  edit(t.get(), "DTFIMVAL_MaskEdit")->setText("28/02/2014");

  aba(t.get(), 1);
  edit(t.get(), "CNSUSUARIO_Edit")->setText("700000000000001");
  edit(t.get(), "NOMEPAC_Edit")->setText(QString::fromUtf8("JOSÉ DA SILVA"));
  edit(t.get(), "CEP_Edit")->setText("70000000");
  edit(t.get(), "DTNASC_MaskEdit")->setText("10/05/1950");
  foca(t.get(), "Sexo_Edit");
  // The sex is upper-cased as typed.
  digita("f", false);
  EXPECT_EQ(edit(t.get(), "Sexo_Edit")->text(), "F");
  auto *raca = filho<QComboBox>(t.get(), "RacaCor_ComboBox");
  EXPECT_EQ(raca->currentText(), QString::fromUtf8("99 Sem informação"));
  // The race combo starts on 99; index 4 is saved as "05" and reloads as "05 Indígena ".
  raca->setCurrentIndex(4);

  aba(t.get(), 2);
  QTableWidget *g = grade(t.get());
  // The grid shows because a sex is set; the refusals test shows it hidden without one.
  EXPECT_TRUE(g->isVisible());
  g->setFocus();
  EXPECT_EQ(filho<QLabel>(t.get(), "Mensagem_label")->text(),
            QString::fromUtf8("Tecle INS = incluir proced.Secund., DEL = Excluir proced., Enter = Alteração"));
  // Enter on the grid opens the dialog for the principal procedure, sequence 01. The callback
  // checks the title and sequence label before typing.
  respondeLinha(P1, "225125", "2", true, [](TF_cad_Seq_MOLQ *d) {
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Inclusão/Alteração Procedimento Principal"));
    EXPECT_EQ(d->findChild<QLabel *>("Seq_Label")->text(), QString::fromUtf8("Seq.01 Código"));
  });
  QTest::keyClick(g, Qt::Key_Return);
  EXPECT_EQ(celula(t.get(), 1, 1), P1);
  EXPECT_EQ(celula(t.get(), 1, 2), "QUIMIOTERAPIA");
  EXPECT_EQ(celula(t.get(), 1, 4), "2");
  // The principal line sets the report type label from its S_PA type and S_CDN description, and
  // enables saving.
  EXPECT_EQ(filho<QLabel>(t.get(), "TIPOMOLQ_Label")->text(), "03 - ONCOLOGIA");
  EXPECT_TRUE(filho<QPushButton>(t.get(), "Grava_Button")->isEnabled());

  // A secondary procedure never changes the report type.
  respondeLinha(P2, "", "1", true, [](TF_cad_Seq_MOLQ *d) {
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Inclusão/Alteração Procedimento Secundário"));
  });
  // Insert adds a secondary line as row 2.
  QTest::keyClick(g, Qt::Key_Insert);
  EXPECT_EQ(celula(t.get(), 2, 1), P2);
  EXPECT_EQ(filho<QLabel>(t.get(), "TIPOMOLQ_Label")->text(), "03 - ONCOLOGIA");
  // The same code on a third row is refused with its row; then another one.
  b.mensagens.limpa();
  respondeLinha(P1, "", "1");
  QTest::keyClick(g, Qt::Key_Insert);
  // The message names the 1-based row that already holds the code, and row 3 stays empty.
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Código do Procedimento já informado na sequência 1")});
  EXPECT_TRUE(celula(t.get(), 3, 1).isEmpty());
  respondeLinha(P3, "", "5");
  // Enter on the empty row 3 edits it, so P3 lands there with sequence 3 in column 0.
  QTest::keyClick(g, Qt::Key_Return);
  EXPECT_EQ(celula(t.get(), 3, 1), P3);
  EXPECT_EQ(celula(t.get(), 3, 0), "3");
  edit(t.get(), "MOTCOB_Edit")->setText("21");

  aba(t.get(), 3);
  QStringList vistos;
  int y = -1;
  // Type 03's panels show in this top-to-bottom order; each y must be below the one before.
  for (const char *p : {"CID_PRI_SEC_Panel", "CID_CAS_Panel", "Oncologia_Panel", "Quimioterapia_Panel"}) {
    QWidget *w = filho<QWidget>(t.get(), p);
    EXPECT_TRUE(w->isVisible()) << p;
    EXPECT_GT(w->y(), y) << p;
    y = w->y();
  }
  for (const char *p : {"Peso_altura_Panel", "Medicamentos_Panel", "Nefrologia_Panel", "Radioterapia_Panel"})
    EXPECT_FALSE(filho<QWidget>(t.get(), p)->isVisible()) << p;
  // The hint asking for a principal procedure is hidden once one exists.
  EXPECT_FALSE(filho<QWidget>(t.get(), "InformePrincipal_Label")->isVisible());
  foca(t.get(), "CIDPRI_Edit");
  // CIDs are upper-cased as typed.
  digita("c50", false);
  EXPECT_EQ(edit(t.get(), "CIDPRI_Edit")->text(), "C50");
  edit(t.get(), "ESQUEMA_Edit")->setText("ABCDEFGHIJKLMNO");
  edit(t.get(), "TOTMESESPLAN_Edit")->setText("12");
  edit(t.get(), "DTINITRAT_MaskEdit")->setText("01/02/2014");

  aba(t.get(), 4);
  edit(t.get(), "CNSRESP_Edit")->setText("700000000000002");
  foca(t.get(), "NOMERESP_Edit");
  // Names are upper-cased too, so the saved row holds DRA ANA.
  digita("dra ana", false);
  edit(t.get(), "DTAUTORIZ_MaskEdit")->setText("04/02/2014");

  filho<QPushButton>(t.get(), "Grava_Button")->click();
  // The header row: dates as yyyymmdd, MOL_PRIPAL as P1 without its check digit, the competence
  // from the working state, and the race as 05.
  EXPECT_EQ(b.consultaFora("SELECT MOL_NUM, MOL_MOLQAN, MOL_CODSOL, MOL_UID, MOL_DTINIC, MOL_DTFIM, MOL_TPATEN, "
                           "MOL_NMPCN, MOL_SEXPCN, MOL_DTNASC, MOL_RACA, MOL_NMRES, MOL_DTAUT, MOL_PRIPAL, MOL_CMP, "
                           "MOL_MOTCOB FROM S_MOL"),
            QStringList{QString::fromUtf8("1000000000001|999|7654324|1234560|20140203|20140228|03|JOSÉ DA SILVA|F|"
                                          "19500510|05|DRA ANA|20140204|030401001|201402|21")});
  EXPECT_EQ(b.consultaFora("SELECT PAP_SEQ, PAP_PA, PAP_CBO, PAP_QT_P FROM S_PAP ORDER BY PAP_SEQ"),
            (QStringList{"01|" + P1 + "|225125|2", "02|" + P2 + "||1", "03|" + P3 + "||5"}));
  // Closes the first screen before a fresh one is opened on the same number.
  t->reject();

  // Reopened: the same values.
  auto r = abre();
  // Accepting the stored number fills every tab, including the variable part's fields and the
  // three grid rows.
  aceitaNumero(r.get());
  EXPECT_EQ(edit(r.get(), "NUMMOLQANT_Edit")->text(), "999");
  EXPECT_EQ(edit(r.get(), "CNESSOLIC_Edit")->text(), "7654324");
  EXPECT_EQ(edit(r.get(), "DTINIVAL_MaskEdit")->text(), "03/02/2014");
  EXPECT_EQ(edit(r.get(), "NOMEPAC_Edit")->text(), QString::fromUtf8("JOSÉ DA SILVA"));
  EXPECT_EQ(edit(r.get(), "DTNASC_MaskEdit")->text(), "10/05/1950");
  EXPECT_EQ(edit(r.get(), "CEP_Edit")->text(), "70000000");
  EXPECT_EQ(filho<QComboBox>(r.get(), "RacaCor_ComboBox")->currentText(), QString::fromUtf8("05 Indígena "));
  EXPECT_EQ(filho<QLabel>(r.get(), "TIPOMOLQ_Label")->text(), "03 - ONCOLOGIA");
  EXPECT_EQ(edit(r.get(), "CIDPRI_Edit")->text(), "C50");
  EXPECT_EQ(edit(r.get(), "ESQUEMA_Edit")->text(), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(edit(r.get(), "TOTMESESPLAN_Edit")->text(), "12");
  EXPECT_EQ(edit(r.get(), "DTINITRAT_MaskEdit")->text(), "01/02/2014");
  EXPECT_EQ(edit(r.get(), "NOMERESP_Edit")->text(), "DRA ANA");
  EXPECT_EQ(edit(r.get(), "MOTCOB_Edit")->text(), "21");
  ASSERT_EQ(grade(r.get())->rowCount(), 3);
  EXPECT_EQ(celula(r.get(), 1, 2), "QUIMIOTERAPIA");
  EXPECT_EQ(celula(r.get(), 2, 1), P2);
  EXPECT_EQ(celula(r.get(), 3, 4), "5");
  // A loaded authorization with a principal line can be saved again at once.
  EXPECT_TRUE(filho<QPushButton>(r.get(), "Grava_Button")->isEnabled());
  // Leaving the number, unchanged, loads it again over what was typed.
  edit(r.get(), "NOMEPAC_Edit")->setText("OUTRO NOME");
  foca(r.get(), "Numero_Edit");
  digita("");
  EXPECT_EQ(edit(r.get(), "NOMEPAC_Edit")->text(), QString::fromUtf8("JOSÉ DA SILVA"));
  EXPECT_EQ(grade(r.get())->rowCount(), 3);
  // "&Gravar" skips the number's check: a click from the number saves what was typed.
  edit(r.get(), "NOMEPAC_Edit")->setText("OUTRO NOME");
  foca(r.get(), "Numero_Edit");
  QTest::mouseClick(filho<QPushButton>(r.get(), "Grava_Button"), Qt::LeftButton);
  // The click saves what was typed, so the name typed over the loaded one is stored.
  EXPECT_EQ(b.consultaFora("SELECT MOL_NMPCN FROM S_MOL"), QStringList{"OUTRO NOME"});
}

TEST_F(CadMolq, RefusalsGiveTheirMessages) {
  auto t = abre();
  // An empty number and one of all zeros get the same message, and the focus stays on the number.
  for (const char *n : {"", "0000000000000"}) {
    b.mensagens.limpa();
    digita(QString::fromLatin1(n));
    EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Número da MOLQ Obrigatório!")}) << n;
    EXPECT_EQ(nome(), "Numero_Edit");
    edit(t.get(), "Numero_Edit")->clear();
  }
  // A number that reads as 0 is a number all the same.
  digita("0");
  ASSERT_EQ(nome(), "NUMMOLQANT_Edit");
  // Re-entering another zero number is accepted the same way.
  aceitaNumero(t.get(), "000");
  ASSERT_EQ(nome(), "NUMMOLQANT_Edit");

  // Establishments and the validity start.
  digita("");
  b.mensagens.limpa();
  digita("1234567", false);  // full: the advance runs the check
  // The refused code keeps the focus on CNESSOLIC.
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Numero inválido!")});
  EXPECT_EQ(nome(), "CNESSOLIC_Edit");
  edit(t.get(), "CNESSOLIC_Edit")->setText("123456");  // 0123456 is no valid code either
  b.mensagens.limpa();
  digita("");
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Numero inválido!")});
  edit(t.get(), "CNESSOLIC_Edit")->setText("7654324");
  EXPECT_EQ(nome(), "CNESEXEC_Edit");
  digita("1234560");
  // The validity start is refused before 01/10/2007, when blank, and after the competence month.
  // Each refusal keeps the focus on the date.
  const struct {
    const char *data, *mensagem;
  } datas[] = {{"30/09/2007", "Data deve ser maior que 31/09/2007!"},
               {"  /  /    ", "Data deve ser maior que 31/09/2007!"},
               {"01/03/2014", "A Data NÃO deve ser maior que a competência atual!"}};
  for (const auto &d : datas) {
    edit(t.get(), "DTINIVAL_MaskEdit")->setText(QString::fromLatin1(d.data));
    b.mensagens.limpa();
    digita("");
    EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8(d.mensagem)}) << d.data;
    EXPECT_EQ(nome(), "DTINIVAL_MaskEdit");
  }
  edit(t.get(), "DTINIVAL_MaskEdit")->setText("01/10/2007");
  b.mensagens.limpa();
  digita("");
  // The first accepted day gives no message and moves on.
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
  EXPECT_EQ(nome(), "DTFIMVAL_MaskEdit");

  // No sex yet: the grid is hidden.
  aba(t.get(), 2);
  EXPECT_FALSE(grade(t.get())->isVisible());
  // The hint asking for the patient's data shows in place of the grid.
  EXPECT_TRUE(filho<QWidget>(t.get(), "InformeUsuario_Label")->isVisible());
  aba(t.get(), 1);
  edit(t.get(), "Sexo_Edit")->setText("M");
  aba(t.get(), 2);
  QTableWidget *g = grade(t.get());
  ASSERT_TRUE(g->isVisible());
  g->setFocus();

  // No secondary line before the principal one; the principal one is never deleted.
  b.mensagens.limpa();
  QTest::keyClick(g, Qt::Key_Insert);
  QTest::keyClick(g, Qt::Key_Delete);
  // Insert on an empty grid and Delete of row 1 each give their message and change nothing. Saving
  // stays disabled because no principal exists.
  EXPECT_EQ(b.mensagens.textos(),
            (QStringList{QString::fromUtf8("O Procedimento Principal deve ser informado com a tecla ENTER!"),
                         QString::fromUtf8("O Procedimento Principal não pode ser excluido!")}));
  EXPECT_EQ(g->rowCount(), 1);
  EXPECT_FALSE(filho<QPushButton>(t.get(), "Grava_Button")->isEnabled());

  // A blank code and a wrong check digit (kept with "S").
  b.mensagens.limpa();
  // respondeLinha sees the focus stay on PA_Edit after the blank code and rejects the dialog.
  respondeLinha("", "", "");
  QTest::keyClick(g, Qt::Key_Return);
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Código do Procedimento Obrigatório!")});
  b.mensagens.limpa();
  // Answering Sim to the check-digit question keeps the wrong code as the principal. With no S_PA
  // row for it, the type label holds three spaces.
  b.mensagens.responde(Botao::Sim);
  respondeLinha("0304010019", "", "1");
  QTest::keyClick(g, Qt::Key_Return);
  ASSERT_EQ(b.mensagens.pedidos().size(), 1u);
  EXPECT_EQ(b.mensagens.textos().value(0).toStdString(), "003-PROCED.:DIG.VERIFICADOR INCORRETO!\rCONTINUA COM ERRO?");
  EXPECT_EQ(celula(t.get(), 1, 1), "0304010019");
  EXPECT_EQ(filho<QLabel>(t.get(), "TIPOMOLQ_Label")->text(), "   ");
  // Replacing row 1 through Enter takes the report type from P1.
  respondeLinha(P1, "", "1");
  QTest::keyClick(g, Qt::Key_Return);
  EXPECT_EQ(filho<QLabel>(t.get(), "TIPOMOLQ_Label")->text(), "03 - ONCOLOGIA");

  // Two secondary lines; deleting the first moves the second up whole.
  respondeLinha(P2, "", "1");
  QTest::keyClick(g, Qt::Key_Insert);
  respondeLinha(P3, "", "7");
  QTest::keyClick(g, Qt::Key_Insert);
  // Selects row 2 (0-based 1), P2, for deletion. The confirmation names its code, and after Sim,
  // P3 moves up with all its cells and the current row goes to the first.
  g->setCurrentCell(1, 1);
  b.mensagens.limpa();
  b.mensagens.responde(Botao::Sim);
  QTest::keyClick(g, Qt::Key_Delete);
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Confirma a exclusão do Procedimento (") + P2 + "?"});
  ASSERT_EQ(g->rowCount(), 2);
  EXPECT_EQ(celula(t.get(), 2, 1), P3);
  EXPECT_EQ(celula(t.get(), 2, 2), "OUTRO");
  EXPECT_EQ(celula(t.get(), 2, 4), "7");
  EXPECT_EQ(g->currentRow(), 0);

  // Esc neither asks nor closes, on the grid or in a field: "&Saida" closes.
  b.mensagens.limpa();
  QTest::keyClick(g, Qt::Key_Escape);
  foca(t.get(), "MOTCOB_Edit");
  QTest::keyClick(edit(t.get(), "MOTCOB_Edit"), Qt::Key_Escape);
  // The screen stays open and no box was shown.
  EXPECT_TRUE(t->isVisible());
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
}

// "OK" runs the checks of a code the operator never left; a procedure without a report
// type names none and shows no panel.
TEST_F(CadMolq, OkChecksTheCodeAndABlankReportTypeShowsNoPanel) {
  auto t = abre();
  aceitaNumero(t.get());
  edit(t.get(), "Sexo_Edit")->setText("M");
  aba(t.get(), 2);
  QTableWidget *g = grade(t.get());
  g->setFocus();
  // P4 has an empty PA_LAUDO, so the label is " - ", and on the variable tab only the hint shows,
  // with no panel.
  respondeLinha(P4, "", "1");
  QTest::keyClick(g, Qt::Key_Return);
  EXPECT_EQ(celula(t.get(), 1, 2), "SEM LAUDO");
  EXPECT_EQ(filho<QLabel>(t.get(), "TIPOMOLQ_Label")->text(), " - ");
  aba(t.get(), 3);
  for (const char *p : {"CID_PRI_SEC_Panel", "CID_CAS_Panel", "Peso_altura_Panel", "Medicamentos_Panel",
                        "Nefrologia_Panel", "Oncologia_Panel", "Quimioterapia_Panel", "Radioterapia_Panel"})
    EXPECT_FALSE(filho<QWidget>(t.get(), p)->isVisible()) << p;
  EXPECT_TRUE(filho<QWidget>(t.get(), "InformePrincipal_Label")->isVisible());

  aba(t.get(), 2);
  g->setFocus();
  QStringList vistos;
  bool fechou = false;
  // One dialog with three presses of OK and no Enter, so OK itself must run the code checks. tenta
  // reports whether the dialog stayed open with the focus on the code.
  quandoAberto<TF_cad_Seq_MOLQ>([&](TF_cad_Seq_MOLQ *d) {
    QApplication::setActiveWindow(d);
    QLineEdit *pa = d->findChild<QLineEdit *>("PA_Edit");
    auto *ok = d->findChild<QPushButton *>("OK_BitBtn");
    auto tenta = [&](const QString &codigo) {
      pa->setFocus();
      pa->clear();
      QTest::keyClicks(pa, codigo);
      b.mensagens.limpa();
      ok->click();
      vistos << b.mensagens.textos().join(" / ");
      return d->isVisible() && d->focusWidget() == pa;
    };
    EXPECT_TRUE(tenta(P4)) << "the code of row 1";
    // With no programmed answer, the check-digit question keeps the dialog open on the code; after
    // Sim is programmed, the third try closes it.
    EXPECT_TRUE(tenta("0304010019")) << "a wrong check digit, kept with No";
    b.mensagens.responde(Botao::Sim);
    tenta("0304010019");
    fechou = !d->isVisible();
    if (!fechou) d->reject();
  });
  QTest::keyClick(g, Qt::Key_Insert);
  ASSERT_EQ(vistos.size(), 3);
  EXPECT_EQ(vistos[0], QString::fromUtf8("Código do Procedimento já informado na sequência 1"));
  EXPECT_EQ(vistos[1].toStdString(), "003-PROCED.:DIG.VERIFICADOR INCORRETO!\rCONTINUA COM ERRO?");
  EXPECT_TRUE(fechou);
  // The wrong-digit code is stored as row 2.
  EXPECT_EQ(celula(t.get(), 2, 1), "0304010019");
  EXPECT_EQ(filho<QLabel>(t.get(), "TIPOMOLQ_Label")->text(), " - ");  // a secondary line
}

// Only a lock held by another workstation shows the two lock boxes; any other error of
// the load shows its own text and the number is refused.
TEST(CadMolqSemTabela, AnErrorOtherThanALockShowsItsOwnText) {
  BancoTeste b;  // the schema before the upgrade chain: no S_MOL
  TFCad_MOLQ t(b.dm, EstadoTeste());
  ASSERT_TRUE(MostraAtiva(&t));
  // The number edit has the focus on opening, and Enter runs the load, which fails on the missing
  // table.
  QTest::keyClicks(QApplication::focusWidget(), "1");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(b.mensagens.pedidos().size(), 1u);
  // One error box carries the database's text. The number is refused: the focus stays on it and
  // the tabs stay disabled.
  EXPECT_EQ(b.mensagens.pedidos()[0].tipo, TipoMensagem::Erro);
  EXPECT_TRUE(b.mensagens.textos()[0].contains("S_MOL")) << b.mensagens.textos()[0].toStdString();
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "Numero_Edit");
  EXPECT_FALSE(filho<QWidget>(&t, "MOLQ_PageControl")->isEnabled());
}

TEST_F(CadMolq, AnAuthorizationHeldByAnotherWorkstationIsRefusedAndNotSaved) {
  {
    // This screen saves authorization 77 and is destroyed at the end of the block. A second data
    // module then loads 77 and keeps its lock.
    auto t = abre();
    aceitaNumero(t.get(), "77");
    edit(t.get(), "Sexo_Edit")->setText("F");
    aba(t.get(), 2);
    respondeLinha(P1, "", "1");
    grade(t.get())->setFocus();
    QTest::keyClick(grade(t.get()), Qt::Key_Return);
    filho<QPushButton>(t.get(), "Grava_Button")->click();
  }
  TRUX_Data_Module outro;
  outro.ApontaBanco(b.pasta.path());
  ASSERT_TRUE(outro.ConectaBanco());
  ASSERT_TRUE(molq::CarregaAutorizacao(outro, "77"));

  auto t = abre();
  aceitaNumero(t.get(), "42");  // a new one first: the tabs open
  b.mensagens.limpa();
  aceitaNumero(t.get(), "77");
  // Two boxes for the lock, the focus back on the number, and saving disabled. The other module's
  // commit releases the lock at the end.
  EXPECT_EQ(b.mensagens.textos(),
            (QStringList{QString::fromUtf8("A Produção desse estabelecimento está sendo alterada por outro usuário!\r\r"
                                           "               Enquanto isso esta MOLQ ficará BLOQUEADA."),
                         QString::fromUtf8("Por favor, clique em OK e selecione outra MOLQ")}));
  EXPECT_EQ(nome(), "Numero_Edit");
  EXPECT_FALSE(filho<QPushButton>(t.get(), "Grava_Button")->isEnabled());
  outro.commit();
}

TEST_F(CadMolq, FieldLengthsAreThoseOfWhatTheyHold) {
  auto t = abre();
  // The numbers, CNS, CPF and names; the variable part's widths (the scheme takes two
  // stretches, 5 + 10; the CIDs 4).
  const std::pair<const char *, int> larguras[] = {
      {"Numero_Edit", 13},       {"NUMMOLQANT_Edit", 13}, {"CNESSOLIC_Edit", 7},  {"CNESEXEC_Edit", 7},
      {"CNSUSUARIO_Edit", 15},   {"CNSRESP_Edit", 15},    {"CNSAUTOR_Edit", 15},  {"CPFRESP_Edit", 11},
      {"CPFAUTOR_Edit", 11},     {"NOMEPAC_Edit", 30},    {"NOMEMAE_Edit", 30},   {"NOMERES_Edit", 30},
      {"NOMERESP_Edit", 30},     {"NOMEAUTOR_Edit", 30},  {"PESO_Edit", 3},       {"ALTURA_Edit", 3},
      {"TRANSPLANTADO_Edit", 1}, {"QTD_Edit", 2},         {"GESTANTE_Edit", 1},   {"DIURESE_Edit", 4},
      {"GLICOSE_Edit", 4},       {"ACESSO_Edit", 1},      {"ULTRAABDOM_Edit", 1}, {"ALBUMINA_Edit", 2},
      {"HCV_Edit", 1},           {"HBSAG_Edit", 1},       {"HIV_Edit", 1},        {"HB_Edit", 2},
      {"CIDPRI_Edit", 4},        {"CIDSECUN_Edit", 4},    {"CID10TOP_Edit", 4},   {"LINFONODOS_Edit", 1},
      {"ESTADIO_Edit", 1},       {"GRAUHISTO_Edit", 2},   {"CONTTRAT_Edit", 1},   {"CID1TRATA_Edit", 4},
      {"CID2TRATA_Edit", 4},     {"CID3TRATA_Edit", 4},   {"ESQUEMA_Edit", 15},   {"TOTMESESPLAN_Edit", 3},
      {"NUMMESESAUT_Edit", 3},   {"FINALIDADE_Edit", 1},  {"CIDAREA1_Edit", 4},   {"CIDAREA2_Edit", 4},
      {"CIDAREA3_Edit", 4},      {"NUMCAMPOS1_Edit", 3},  {"NUMCAMPOS2_Edit", 3}, {"NUMCAMPOS3_Edit", 3}};
  // The listed fields take the widths of their values or of the variable part's layout.
  for (const auto &[campo, largura] : larguras) EXPECT_EQ(edit(t.get(), campo)->maxLength(), largura) << campo;

  // The other fields hold what their columns take.
  std::map<QString, int> colunas;
  // Reads each S_MOL column's character length from the Firebird system tables. Each result row is
  // split at the '|' these results use, and colunas.at throws for a mapped column not found there.
  for (const QString &l :
       b.consultaFora("SELECT r.RDB$FIELD_NAME, f.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS r JOIN RDB$FIELDS f "
                      "ON f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE WHERE r.RDB$RELATION_NAME = 'S_MOL'"))
    colunas[l.section('|', 0, 0)] = l.section('|', 1, 1).toInt();
  for (const molq::ColunaCampo &c : molq::ColunasDosCampos())
    if (!c.data) {
      EXPECT_LE(edit(t.get(), c.campo)->maxLength(), colunas.at(c.coluna)) << c.campo;
    }
}

}  // namespace
