// The control-row screens driven by their object names: the competence change, the
// responsible body and the manager profile.

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "core/session/sessao.h"
#include "core/base/texto.h"
#include "core/ui/alt_cmp.h"
#include "core/ui/cad_gestor.h"
#include "core/ui/dados_locais.h"
#include "core/ui/f_consulta.h"
#include "tests/support/telas.h"
#include "tests/support/fixtures.h"

namespace {

// Replaces the field's whole text through the clipboard. Unlike setText, a paste passes through
// the field's validator.
void cola(QLineEdit *e, const QString &texto) {
  e->setFocus();
  e->selectAll();
  QApplication::clipboard()->setText(texto);
  e->paste();
}

// Presses a push button found by its object name with a real mouse click, so the click handler
// runs.
void clica(QWidget *dlg, const char *nome) { QTest::mouseClick(filho<QPushButton>(dlg, nome), Qt::LeftButton); }

// Turns a UTF-8 literal into a QString, for expected texts that carry accents.
QString u(const char *s) { return QString::fromUtf8(s); }

class TelasControle : public ::testing::Test {
 protected:
  void SetUp() override {
    // Emptying S_CTR makes every test start with no control row. The two municipalities serve the
    // manager's municipality checks.
    b.dm.exec("DELETE FROM S_CTR");
    b.dm.exec("INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('35', '5030', 'SAO PAULO')");
    b.dm.exec("INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('33', '0455', 'RIO DE JANEIRO')");
    b.dm.commit();
  }
  // Each row comes back as one string, with its columns joined by '|', as the expectations show.
  QStringList linhas(const char *colunas) { return b.consultaFora(QByteArray("SELECT ") + colunas + " FROM S_CTR"); }
  BancoAtualizado b;
};

}  // namespace

TEST_F(TelasControle, CompetenceFromAnEmptyRowForwardAndBack) {
  TFALT_CMP dlg(b.dm);
  mostra(&dlg);
  auto *mes = filho<QComboBox>(&dlg, "Mes_ComboBox");
  auto *ano = filho<QLineEdit>(&dlg, "Ano_Edit");
  auto *gravar = filho<QPushButton>(&dlg, "btnGravar");
  EXPECT_EQ(dlg.windowTitle(), u("Altera Competência"));
  // With no control row there is no month selected, the placeholder reads Janeiro, the year is
  // 2005 and saving is disabled.
  EXPECT_EQ(mes->currentIndex(), -1);
  EXPECT_EQ(mes->placeholderText(), "Janeiro");
  EXPECT_EQ(ano->text(), "2005");
  EXPECT_FALSE(gravar->isEnabled());

  mes->setFocus();
  // Starting from index -1, eight Downs reach index 7, the eighth month.
  for (int i = 0; i < 8; ++i) QTest::keyClick(mes, Qt::Key_Down);  // the operator picks "Agosto"
  ASSERT_EQ(mes->currentText(), "Agosto");
  EXPECT_TRUE(gravar->isEnabled());
  // Year 2015 with Agosto gives the competence 201508.
  cola(ano, "2015");
  clica(&dlg, "btnGravar");
  EXPECT_EQ(linhas("CTR_MVM"), QStringList{"201508"});
  EXPECT_TRUE(dlg.isVisible());  // the screen stays open
  // Saving disables the button again until the next change.
  EXPECT_FALSE(gravar->isEnabled());
  EXPECT_EQ(LeEstadoTrabalho(b.dm).CompetenciaAtual, "201508");  // what the main window reloads

  QTest::keyClick(mes, Qt::Key_Up);  // back to "Julho"
  EXPECT_TRUE(gravar->isEnabled());
  clica(&dlg, "btnGravar");
  EXPECT_EQ(linhas("CTR_MVM"), QStringList{"201507"});
  // Neither save produced a message.
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
}

TEST_F(TelasControle, CompetenceRefusesAPastedYearWithLettersAndExistingProduction) {
  b.dm.exec("INSERT INTO S_CTR (CTR_MVM) VALUES ('201503')");
  b.dm.commit();
  TFALT_CMP dlg(b.dm);
  mostra(&dlg);
  auto *mes = filho<QComboBox>(&dlg, "Mes_ComboBox");
  auto *ano = filho<QLineEdit>(&dlg, "Ano_Edit");
  auto *gravar = filho<QPushButton>(&dlg, "btnGravar");
  // The existing row 201503 preloads Março and 2015.
  EXPECT_EQ(mes->currentText(), u("Março"));
  EXPECT_EQ(ano->text(), "2015");

  cola(ano, "20a6");
  // The paste drops the letter, leaving three digits.
  EXPECT_EQ(ano->text(), "206");
  clica(&dlg, "btnGravar");
  EXPECT_EQ(b.mensagens.textos(), QStringList{"O Ano deve ter 4 digitos."});
  // After the refusal, focus returns to the year so it can be corrected.
  EXPECT_EQ(QApplication::focusWidget(), ano);

  b.mensagens.limpa();
  cola(ano, "2015");
  clica(&dlg, "btnGravar");
  EXPECT_EQ(b.mensagens.textos(), QStringList{u("A Competência é a atual!")});
  // Saving the current competence is refused, and the button stays enabled.
  EXPECT_TRUE(gravar->isEnabled());

  // Production recorded for the current competence blocks the change: one error, saving disabled,
  // and S_CTR still 201503.
  b.dm.exec("INSERT INTO S_PRD (PRD_CMP, PRD_ORG) VALUES ('201503', 'ZKI')");
  b.dm.commit();
  b.mensagens.limpa();
  cola(ano, "2016");
  clica(&dlg, "btnGravar");
  ASSERT_EQ(b.mensagens.pedidos().size(), 1u);
  EXPECT_EQ(b.mensagens.pedidos()[0].tipo, TipoMensagem::Erro);
  EXPECT_FALSE(gravar->isEnabled());
  EXPECT_EQ(linhas("CTR_MVM"), QStringList{"201503"});
}

TEST_F(TelasControle, LocalDataFromAnEmptyRowAndChangedAgain) {
  {
    TFDados_Locais dlg(b.dm);
    mostra(&dlg);
    auto *nome = filho<QLineEdit>(&dlg, "Nome_Edit");
    auto *uf = filho<QComboBox>(&dlg, "UF_ListBox");
    auto *cnpj = filho<QLineEdit>(&dlg, "CNPJ_Edit");
    // With no control row the first state is selected and the municipal kind is checked.
    EXPECT_EQ(uf->currentText(), "AC,ACRE");
    EXPECT_TRUE(filho<QRadioButton>(&dlg, "Munic_RadioButton")->isChecked());
    nome->setFocus();
    nome->insert(u("Órgão"));               // typed through the field's filter
    QTest::keyClick(nome, Qt::Key_Return);  // Enter moves on
    EXPECT_EQ(QApplication::focusWidget(), uf);
    uf->setCurrentIndex(uf->findText("RJ,RIO DE JANEIRO"));
    filho<QLineEdit>(&dlg, "Sigla_Edit")->setText("SES");
    cola(cnpj, "12.345.678/0001-95");
    // Pasting strips the punctuation, turning 18 characters into the 14 digits.
    EXPECT_EQ(cnpj->text(), "12345678000195");
    filho<QLineEdit>(&dlg, "NMSecretaria_Edit")->setText("SECRETARIA");
    clica(&dlg, "btnGravar");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  // The accents are removed when saved. The municipal kind is stored as M, and only the state code
  // is kept from "RJ,RIO DE JANEIRO".
  EXPECT_EQ(linhas("CTR_NOME, CTR_SIGL, CTR_CGC, CTR_NMSS, CTR_TIPO, CTR_UF"),
            QStringList{"Orgao|SES|12345678000195|SECRETARIA|M|RJ"});
  {
    TFDados_Locais dlg(b.dm);
    mostra(&dlg);
    EXPECT_EQ(filho<QLineEdit>(&dlg, "Nome_Edit")->text(), "Orgao");
    EXPECT_EQ(filho<QComboBox>(&dlg, "UF_ListBox")->currentText(), "RJ,RIO DE JANEIRO");
    // A second save over the existing row switches the kind to E.
    filho<QRadioButton>(&dlg, "Estadual_RadioButton")->setChecked(true);
    clica(&dlg, "btnGravar");
  }
  EXPECT_EQ(linhas("CTR_TIPO, CTR_UF"), QStringList{"E|RJ"});
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
}

TEST_F(TelasControle, ManagerRefusesWithoutAKindAndAnUnknownMunicipality) {
  TF_Cad_Gestor dlg(b.dm);
  mostra(&dlg);
  auto *cnes = filho<QLineEdit>(&dlg, "LabeledEdit3");
  auto *nome = filho<QLineEdit>(&dlg, "LabeledEdit1");
  auto *municipio = filho<QLineEdit>(&dlg, "LabeledEdit2");
  auto *nomeMunicipio = filho<QLineEdit>(&dlg, "NomeMunicipio_Edit");
  // The CNES field stays hidden until the establishment kind is chosen.
  EXPECT_FALSE(cnes->isVisible());

  clica(&dlg, "BtnOK");
  EXPECT_EQ(b.mensagens.textos(), QStringList{"Por Favor, selecione o Tipo de Gestor"});
  // The refusal writes nothing.
  EXPECT_TRUE(linhas("CTR_TIPO").isEmpty());

  filho<QRadioButton>(&dlg, "RadioGroup1_Estabelecimento")->click();
  EXPECT_TRUE(cnes->isVisible());
  EXPECT_EQ(filho<QLabel>(&dlg, "Label2")->text(), u("Estabelecimento de Saúde"));

  b.mensagens.limpa();
  municipio->setFocus();
  // No CADMUN row has this code; valid codes join CODUF and CODMUNIC, as 35 and 5030 make 355030.
  QTest::keyClicks(municipio, "999999");
  nome->setFocus();  // leaving the municipality checks it
  EXPECT_EQ(b.mensagens.textos(), QStringList{u("Por Favor, Digite um Municipio válido")});
  EXPECT_EQ(QApplication::focusWidget(), municipio);
  // On the refusal the municipality name is set to a single space.
  EXPECT_EQ(nomeMunicipio->text(), " ");
  QApplication::processEvents();  // the refused exit cancels clicks until the event loop runs

  b.mensagens.limpa();
  municipio->clear();
  QTest::keyClicks(municipio, "355030");
  nome->setFocus();
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
  EXPECT_EQ(nomeMunicipio->text(), "SAO PAULO");
  nome->insert(u("hospital são josé"));
  // Typed text is upper-cased as it is entered, keeping its accents until the field is left.
  EXPECT_EQ(nome->text(), u("HOSPITAL SÃO JOSÉ"));
  cnes->setFocus();  // leaving the name removes its accents
  EXPECT_EQ(nome->text(), "HOSPITAL SAO JOSE");
  clica(&dlg, "BtnOK");
  // With the kind set to establishment, an empty CNES code is refused before anything is written.
  EXPECT_EQ(b.mensagens.textos(), QStringList{u("Código CNES do Estabelecimento não pode ficar em branco")});
  EXPECT_TRUE(linhas("CTR_TIPO").isEmpty());
}

TEST_F(TelasControle, ManagerPicksTheMunicipalityAndSaves) {
  b.dm.exec(
      "INSERT INTO S_CTR (CTR_MVM, CTR_TIPO, CTR_NOME, CTR_MN, CTR_CNS_ONLINE) VALUES "
      "('201508', 'M', 'PREFEITURA', '330455', 'N')");
  b.dm.commit();
  TF_Cad_Gestor dlg(b.dm);
  mostra(&dlg);
  auto *municipio = filho<QLineEdit>(&dlg, "LabeledEdit2");
  // The existing row preloads the municipal kind, Rio's name and offline access for 'N'.
  EXPECT_TRUE(filho<QRadioButton>(&dlg, "RadioGroup1_Municipal")->isChecked());
  EXPECT_EQ(filho<QLineEdit>(&dlg, "NomeMunicipio_Edit")->text(), "RIO DE JANEIRO");
  EXPECT_TRUE(filho<QRadioButton>(&dlg, "PELDA_offline_RadioButton")->isChecked());

  // The operator stands on the name column of Sao Paulo: the code is what comes back.
  quandoAberto(dialogoAberto<TF_Consulta>, [](QDialog *d) {
    auto *g = d->findChild<QTableWidget *>("Consulta_SortGrid");
    // The rows are in code order, 330455 then 355030; column 1 is the name.
    g->setCurrentCell(1, 1);
    QTest::keyClick(g, Qt::Key_Return);
  });
  clica(&dlg, "BtnProcuraMunicipio");
  EXPECT_EQ(municipio->text(), "355030");
  EXPECT_EQ(filho<QLineEdit>(&dlg, "NomeMunicipio_Edit")->text(), "SAO PAULO");

  // Choosing online access without a file path is refused.
  filho<QRadioButton>(&dlg, "PELDA_online_RadioButton")->setChecked(true);
  clica(&dlg, "BtnOK");
  EXPECT_EQ(b.mensagens.textos().value(0),
            u("Informe onde se encontra o arquivo PELDA.GDB, ou marque como acesso a txt´s gerados por este sistema!"));
  b.mensagens.limpa();
  filho<QLineEdit>(&dlg, "CNES_path_LabeledEdit")->setText("/DADOS/PELDA.GDB");
  clica(&dlg, "BtnOK");
  EXPECT_EQ(b.mensagens.textos(), QStringList{u("Informações Gravadas com Sucesso")});
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // The save keeps CTR_MVM and stores S for online together with the path.
  EXPECT_EQ(linhas("CTR_MVM, CTR_TIPO, CTR_NOME, CTR_MN, CTR_CNS_ONLINE, CTR_DIR_CNS"),
            QStringList{"201508|M|PREFEITURA|355030|S|/DADOS/PELDA.GDB"});
}

TEST_F(TelasControle, ManagerFileDialogRefusesAPathLongerThanItsColumn) {
  // Two files whose paths are 40 and 41 characters long, under a folder short enough
  // for that whatever the temporary folder's path.
  const QString base = QDir::tempPath().size() <= 20 ? QDir::tempPath() : QStringLiteral("/tmp");
  QTemporaryDir pasta(base + "/zXXXXXX");
  ASSERT_TRUE(pasta.isValid());
  const auto arquivoDe = [&](qsizetype tamanho) {
    const QString sufixo = QStringLiteral("/PELDA.GDB");
    // The middle folder is sized to hit the exact length. For a folder /tmp/zAbCdEf of 12
    // characters and a length of 40, that is 40-12-1-10 = 17 characters.
    const QString folder = pasta.path() + "/" + QString(tamanho - pasta.path().size() - 1 - sufixo.size(), 'p');
    EXPECT_TRUE(QDir().mkpath(folder));
    QFile f(folder + sufixo);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(f.fileName().size(), tamanho);
    return f.fileName();
  };
  const QString curto = arquivoDe(40);
  const QString longo = arquivoDe(41);
  TF_Cad_Gestor dlg(b.dm);
  mostra(&dlg);
  auto *caminho = filho<QLineEdit>(&dlg, "CNES_path_LabeledEdit");
  auto escolhe = [&](const QString &arquivo) {
    // When the manager's file dialog opens, the handler selects the file and accepts it, as the
    // operator would.
    quandoAberto([&dlg]() -> QDialog * { return dlg.dialogoArquivo(); },
                 [arquivo](QDialog *f) {
                   static_cast<QFileDialog *>(f)->selectFile(arquivo);
                   QMetaObject::invokeMethod(f, "accept");
                 });
    clica(&dlg, "BtnProcuraArquivo");
  };
  escolhe(longo);
  EXPECT_EQ(b.mensagens.textos(), QStringList{u("O caminho do arquivo PELDA.GDB deve ter no máximo 40 caracteres.")});
  // A 41-character path is refused and leaves the field empty; the 40-character path below is
  // accepted as is.
  EXPECT_EQ(caminho->text(), "");
  b.mensagens.limpa();
  escolhe(curto);
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
  EXPECT_EQ(caminho->text(), curto);
}
