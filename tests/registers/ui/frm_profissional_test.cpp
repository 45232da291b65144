// The professional screens driven by their object names: the list, the entry screen and
// the import, with message boxes and file dialogs answered as the operator would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <memory>

#include "core/base/texto.h"
#include "registers/profissional.h"
#include "registers/ui/frm_cad_profissional.h"
#include "registers/ui/frm_imp_profissional.h"
#include "registers/ui/frm_lst_profissional.h"
#include "tests/support/estado.h"
#include "tests/support/fixtures.h"
#include "tests/support/telas.h"

namespace {

// Both cards pass the entry screen's card check: a card that differs from kCns1 only in its last
// digit is refused in ARefusedFieldShowsItsMessageAndKeepsTheFocus. kCns2 begins with "8987", the
// prefix typed into the code filter further down.
constexpr const char *kCns1 = "701200000000001";
constexpr const char *kCns2 = "898765432100008";

// Each test gets its own BancoAtualizado and work state. SetUp puts the three CBO codes the tests
// type or store into table "50" of S_CDN and commits them before any screen opens.
class TelasProfissional : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *cbo : {"225125", "223505", "2231F6"})
      b.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('50', :it, 'X')", {{"it", cbo}});
    b.dm.commit();
  }
  // The widget is looked up again for Enter, so Enter goes to whatever holds the focus after
  // typing. If a full field has moved the focus on by itself, that is the next field.
  static void digita(const QString &s, bool enter = true) {
    QTest::keyClicks(QApplication::focusWidget(), s);
    if (enter) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  }
  // Returns "-" when nothing has the focus, so a focus check fails with a readable value instead
  // of dereferencing null.
  static QString foco() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "-"; }
  // The rows are read outside the screens and come back as "cns|cbo|cnes". Sorting by all three
  // columns lets them be compared with fixed lists.
  QStringList pares() {
    return b.consultaFora("SELECT MED_CNS, MED_CBO, MED_CNES FROM CADMED_CBO_CNES ORDER BY 1, 2, 3");
  }
  QStringList cadmed() { return b.consultaFora("SELECT CADMED_CNS, CADMED_NOME FROM CADMED ORDER BY 1, 2"); }

  // b is declared before estado, so the database exists first and is destroyed last.
  BancoAtualizado b;
  EstadoTrabalho estado = EstadoTeste();
};

TEST_F(TelasProfissional, RegistersAProfessionalWithTwoPairsAndReadsThemBack) {
  TFrmLstProfissional lista(b.dm, estado);
  ASSERT_TRUE(MostraAtiva(&lista));
  bool visto = false;
  // The handler runs inside the modal entry screen that btnIncluirClick opens. visto proves that
  // it ran at all.
  quandoAberto<TFrmCadProfissional>([&](TFrmCadProfissional *cad) {
    visto = true;
    EXPECT_TRUE(MostraAtiva(cad));
    filho<QLineEdit>(cad, "EdtCnsProfissional")->setFocus();
    digita(kCns1);
    EXPECT_EQ(foco(), "EdtNome");
    digita("jose");
    digita("225125");
    digita("1234560", false);  // a full CNES moves on by itself
    EXPECT_EQ(foco(), "btnGravar");
    QTest::mouseClick(filho<QPushButton>(cad, "btnGravar"), Qt::LeftButton);
    EXPECT_TRUE(cad->isVisible()) << "insert mode stays open";
    EXPECT_TRUE(filho<QLineEdit>(cad, "EdtCnsProfissional")->text().isEmpty());

    // The same card again: its name comes from the register.
    filho<QLineEdit>(cad, "EdtCnsProfissional")->setFocus();
    digita(kCns1);
    EXPECT_EQ(filho<QLineEdit>(cad, "EdtNome")->text(), "JOSE");
    // An empty entry just presses Enter on the name loaded from the register, keeping "JOSE".
    digita("");
    digita("223505");
    digita("7654324", false);
    QTest::mouseClick(filho<QPushButton>(cad, "btnGravar"), Qt::LeftButton);
    // Closing the screen ends the modal run, so btnIncluirClick returns and the checks below see
    // the stored data.
    QTest::mouseClick(filho<QPushButton>(cad, "BtnSair"), Qt::LeftButton);
  });
  lista.btnIncluirClick();
  ASSERT_TRUE(visto);
  // CADMED holds one row per saved pair, so the same card and name appear twice.
  EXPECT_EQ(cadmed(), (QStringList{QString(kCns1) + "|JOSE", QString(kCns1) + "|JOSE"}));
  ASSERT_EQ(lista.profissionais().rowCount(), 2);
  ASSERT_EQ(lista.pares().rowCount(), 2);
  EXPECT_EQ(lista.pares().value(0, "MED_CNES").asText(), "1234560");
  EXPECT_EQ(lista.pares().value(0, "MED_CBO").asText(), "225125");
  EXPECT_EQ(lista.pares().value(1, "MED_CNES").asText(), "7654324");
  EXPECT_EQ(lista.pares().value(1, "MED_CBO").asText(), "223505");
  // The whole session must show no message box at all.
  EXPECT_TRUE(b.mensagens.textos().isEmpty()) << b.mensagens.textos().join("; ").toStdString();
}

TEST_F(TelasProfissional, ARefusedFieldShowsItsMessageAndKeepsTheFocus) {
  TFrmCadProfissional cad(b.dm, estado);
  ASSERT_TRUE(MostraAtiva(&cad));
  filho<QLineEdit>(&cad, "EdtCnsProfissional")->setFocus();
  // This card differs from kCns1 in the last digit only and is refused. The message is recorded
  // and the focus stays in the field.
  digita("701200000000002");
  EXPECT_EQ(b.mensagens.textos(), QStringList{"CNS Profissional com erro!"});
  EXPECT_EQ(foco(), "EdtCnsProfissional");
  // limpa drops the recorded texts, so the next checks see only new messages.
  b.mensagens.limpa();
  filho<QLineEdit>(&cad, "EdtCnsProfissional")->clear();
  digita(kCns1);
  EXPECT_EQ(foco(), "EdtNome");
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
  filho<QLineEdit>(&cad, "EdtCBO")->setFocus();
  // The dash is dropped as typed, yet "12ab9" is still refused.
  digita("12ab-9", true);
  EXPECT_EQ(filho<QLineEdit>(&cad, "EdtCBO")->text(), "12ab9") << "the CBO takes letters and digits only";
  EXPECT_EQ(b.mensagens.textos(), QStringList{"CBO Profissional com erro!"});
  EXPECT_EQ(foco(), "EdtCBO");
  b.mensagens.limpa();
  // Leaving for "Sair" checks nothing.
  QApplication::processEvents();
  QTest::mouseClick(filho<QPushButton>(&cad, "BtnSair"), Qt::LeftButton);
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
  EXPECT_FALSE(cad.isVisible());
}

TEST_F(TelasProfissional, FilterEditAndDeleteFromTheList) {
  // kCns1 gets one pair and kCns2 two, with the second pair inserted directly.
  profissional::IncluiProfissional(b.dm, kCns1, "JOSE DA SILVA", "225125", "1234560");
  profissional::IncluiProfissional(b.dm, kCns2, "PEDRO SOUZA", "225125", "1234560");
  b.dm.exec("INSERT INTO CADMED_CBO_CNES (MED_CNS, MED_CBO, MED_CNES) VALUES (:c, '223505', '7654324')",
            {{"c", kCns2}});
  b.dm.commit();
  TFrmLstProfissional lista(b.dm, estado);
  ASSERT_TRUE(MostraAtiva(&lista));
  EXPECT_EQ(filho<QComboBox>(&lista, "CmbFiltro")->currentText(), QString::fromUtf8("Descrição"));
  EXPECT_EQ(lista.profissionais().rowCount(), 2);
  auto *edt = filho<QLineEdit>(&lista, "EdtDescricao");
  edt->setFocus();
  // The text is typed in lower case and shown upper case. The description filter keeps only PEDRO
  // SOUZA, while pares lists both of his pairs.
  QTest::keyClicks(edt, "souza");
  EXPECT_EQ(edt->text(), "SOUZA");
  ASSERT_EQ(lista.profissionais().rowCount(), 1);
  EXPECT_EQ(lista.pares().rowCount(), 2);

  // Editing the second pair of the professional changes that pair only.
  auto *detalhe = filho<QTableView>(&lista, "GrdDetalheProfissional");
  // Row 1 of the pairs is the 223505 pair, which the double click below opens.
  detalhe->setCurrentIndex(detalhe->model()->index(1, 0));
  quandoAberto<TFrmCadProfissional>([&](TFrmCadProfissional *cad) {
    EXPECT_TRUE(MostraAtiva(cad));
    EXPECT_TRUE(cad->Alteracao());
    EXPECT_TRUE(filho<QLineEdit>(cad, "EdtCnsProfissional")->isReadOnly());
    EXPECT_EQ(filho<QLineEdit>(cad, "EdtCBO")->text(), "223505");
    filho<QLineEdit>(cad, "EdtCBO")->setFocus();
    filho<QLineEdit>(cad, "EdtCBO")->clear();
    digita("2231F6", false);
    QTest::mouseClick(filho<QPushButton>(cad, "btnGravar"), Qt::LeftButton);
  });
  // The double click opens the selected pair in alteration mode. The card is read-only and only
  // the CBO is changed.
  lista.GrdProfissionalDblClick();
  // Only the 223505 pair became 2231F6. The other two pairs are unchanged.
  EXPECT_EQ(pares(), (QStringList{QString(kCns1) + "|225125|1234560", QString(kCns2) + "|2231F6|7654324",
                                  QString(kCns2) + "|225125|1234560"}));
  EXPECT_EQ(lista.profissionais().rowCount(), 1) << "the filter stays";

  // Delete pressed in the filter edit asks and removes the professional.
  filho<QComboBox>(&lista, "CmbFiltro")->setCurrentIndex(0);
  EXPECT_TRUE(edt->text().isEmpty());
  EXPECT_EQ(filho<QLabel>(&lista, "LblFiltro")->text(), QString::fromUtf8("Código"));
  edt->setFocus();
  QTest::keyClicks(edt, "8987");
  ASSERT_EQ(lista.profissionais().rowCount(), 1);
  // The answer "Sim" is set before Delete so the confirmation box answers itself.
  b.mensagens.responde(Botao::Sim);
  QTest::keyClick(edt, Qt::Key_Delete);
  EXPECT_EQ(b.mensagens.textos(), QStringList{"Deseja excluir cadastro de Profissional?"});
  // Both the CADMED row and every pair of kCns2 are gone. kCns1 is untouched.
  EXPECT_EQ(cadmed(), (QStringList{QString(kCns1) + "|JOSE DA SILVA"}));
  EXPECT_EQ(pares(), (QStringList{QString(kCns1) + "|225125|1234560"}));
  EXPECT_EQ(lista.profissionais().rowCount(), 0);
}

TEST_F(TelasProfissional, ExportThenImportThroughTheScreensRoundTrips) {
  profissional::IncluiProfissional(b.dm, kCns1, "JOSE", "225125", "1234560");
  profissional::IncluiProfissional(b.dm, kCns2, "ANA", "2231F6", "7654324");
  const QStringList antes = pares();
  const QString arquivo = b.pasta.arquivo("ExpProfissional.txt");
  {
    TFrmLstProfissional lista(b.dm, estado);
    ASSERT_TRUE(MostraAtiva(&lista));
    // Answers the list's save dialog with the file in the test folder before the export asks for
    // it.
    respondeArquivo(&lista, "SavePaciente", arquivo);
    lista.BitBtn1Click();
  }
  // The confirmation question is the only recorded message, and the file exists afterwards.
  EXPECT_EQ(b.mensagens.textos(),
            QStringList{QString::fromUtf8("Atenção, deseja realmente fazer exportações dos dados!")});
  ASSERT_TRUE(QFile::exists(arquivo));
  // Both tables are emptied, so whatever is there after the import came from the file.
  b.dm.exec("DELETE FROM CADMED");
  b.dm.exec("DELETE FROM CADMED_CBO_CNES");
  b.dm.commit();
  b.mensagens.limpa();

  TFrmImpProfissional imp(b.dm);
  ASSERT_TRUE(MostraAtiva(&imp));
  respondeArquivo(&imp, "OpenDialog1", arquivo);
  QTest::mouseClick(filho<QPushButton>(&imp, "OK_Button"), Qt::LeftButton);
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Importação concluida!")});
  EXPECT_EQ(pares(), antes);
  // After the run the screen is idle again: OK is enabled and the warning panel hidden.
  EXPECT_TRUE(filho<QPushButton>(&imp, "OK_Button")->isEnabled());
  EXPECT_FALSE(filho<QWidget>(&imp, "PnlAviso")->isVisible());
}

}  // namespace
