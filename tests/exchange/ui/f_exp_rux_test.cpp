// The export screen offscreen: its refusal without a manager, the name filter and the
// groups, and a whole export from "&Exportar" to the emptied production table.

#include "exchange/ui/f_exp_rux.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <utility>

#include "core/base/funcoes_padrao.h"
#include "core/base/hora_de_eventos.h"
#include "core/base/pasta_programa.h"
#include "core/session/sessao.h"
#include "tests/support/fixtures.h"
#include "tests/support/producao_teste.h"

namespace {

class TelaExportacao : public ::testing::Test {
 protected:
  BancoAtualizado b;
  EstadoTrabalho estado;

  void SetUp() override {
    estado.CompetenciaAtual = "201512";
    estado.CompetenciaExtenso = CompetenciaExtenso("201512");
    estado.VersaoKit = "201512-01";
  }
  void Gestor() {
    b.dm.exec("DELETE FROM S_CTR");
    b.dm.exec(
        "INSERT INTO S_CTR (CTR_MVM, CTR_TAB, CTR_NOME, CTR_SIGL, CTR_CGC, CTR_NMSS, CTR_TIPO) VALUES "
        "('201512', '0121', 'SECRETARIA MUNICIPAL', 'SP', '123456789012', 'ORGAO EMISSOR', 'M')");
  }
  // The manager, and consolidated lines of sheet 001 that the consistency pass accepts.
  void LinhasAceitas(std::initializer_list<const char *> sequencias) {
    Gestor();
    InsereProcedimento(b, "030101007", "201512");
    b.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('50', '225125', 'X')");
    for (const char *seq : sequencias)
      b.insere("S_PRD", {{"PRD_UID", "1234567"},
                         {"PRD_CMP", "201512"},
                         {"PRD_CBO", "225125"},
                         {"PRD_FLH", "001"},
                         {"PRD_SEQ", seq},
                         {"PRD_PA", DigitoProcedimento("030101007")},
                         {"PRD_IDADE", "7"},
                         {"PRD_QT_P", 5},
                         {"PRD_ORG", "ZOK"},
                         {"PRD_MVM", "201512"}});
    b.dm.commit();
  }
  // Types the file name "ab" and answers the boxes that come before the writing: the
  // required consistency, its end, and no backup.
  void NomeiaEConsiste(TFExp_RUX &t) {
    QTest::keyClicks(w<QLineEdit>(t, "NomeArq_Edit"), "ab");
    b.mensagens.responde(Botao::Ok);        // A Consistência é Obrigatória!
    b.mensagens.responde(Botao::Ok);        // Consistência Concluida!
    b.mensagens.responde(Botao::Cancelar);  // no backup
  }
  template <class W>
  W *w(TFExp_RUX &t, const char *nome) {
    auto *x = t.findChild<W *>(nome);
    EXPECT_NE(x, nullptr) << nome;
    return x;
  }
};

TEST_F(TelaExportacao, SemGestorNaoExporta) {
  TFExp_RUX t(b.dm, estado, "201512-01");
  t.show();
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Informe o Gestor, antes de Exportação")});
  EXPECT_FALSE(w<QPushButton>(t, "btnIncluir")->isEnabled());
  EXPECT_EQ(t.windowTitle(), QString::fromUtf8("Exportação"));
}

TEST_F(TelaExportacao, NomesEGrupos) {
  Gestor();
  InsereProcedimento(b, "030101007", "201512", {{"PA_CTF", "07"}});
  b.insere("S_PRD", {{"PRD_ORG", "ZOK"}, {"PRD_CMP", "201512"}, {"PRD_PA", DigitoProcedimento("030101007")}});
  TFExp_RUX t(b.dm, estado, "201512-01");
  t.show();
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
  EXPECT_EQ(t.pasta(), QDir(PastaPrograma()).filePath("EXPORTA"));
  EXPECT_TRUE(QDir(t.pasta()).exists());
  EXPECT_EQ(w<QLabel>(t, "Extensao_Label")->text(), ".DEZ");
  // Only primary-care lines: the two-file export is not offered.
  EXPECT_EQ(w<QLabel>(t, "Label3")->text(), QString::fromUtf8("NÃO EXISTE PROCEDIMENTOS"));
  EXPECT_EQ(w<QLabel>(t, "Label5")->text(), "PAB E/OU MAC/FAEC");
  EXPECT_FALSE(w<QLineEdit>(t, "ArqPAB_Edit")->isVisible());

  auto *nome = w<QLineEdit>(t, "NomeArq_Edit");
  nome->setFocus();
  QTest::keyClicks(nome, "a/b.c_-9x");
  EXPECT_EQ(nome->text(), "abc_-9");  // nothing that leaves the folder; 6 characters at most
  nome->clear();
  nome->insert("../..");
  EXPECT_EQ(nome->text(), "");
  QTest::keyClicks(nome, "ab");
  EXPECT_FALSE(w<QGroupBox>(t, "doisArquivos_GroupBox2")->isVisible());
  nome->clear();
  EXPECT_TRUE(w<QGroupBox>(t, "doisArquivos_GroupBox2")->isVisible());
}

TEST_F(TelaExportacao, ExportaDaTela) {
  LinhasAceitas({"01", "02"});

  // A kit imported in this session: the status label is newer than the working state.
  TFExp_RUX t(b.dm, estado, "201601-02");
  t.show();
  NomeiaEConsiste(t);
  // The report viewer opens modally: read it and close it.
  QString mostrado;
  QTimer espera;
  QObject::connect(&espera, &QTimer::timeout, [&] {
    if (QWidget *m = QApplication::activeModalWidget(); m && m != &t) {
      if (auto *memo = m->findChild<QPlainTextEdit *>("Relexp_Memo")) mostrado = memo->toPlainText();
      m->close();
    }
  });
  espera.start(20);
  QTest::mouseClick(w<QPushButton>(t, "btnIncluir"), Qt::LeftButton);
  espera.stop();

  const QString pasta = QDir(PastaPrograma()).filePath("EXPORTA");
  EXPECT_EQ(b.mensagens.textos().last(), QString::fromUtf8("Exportação Concluida!\r\rArquivo RELEXP.PRN gerado!"));
  EXPECT_TRUE(mostrado.contains(" REGISTROS GRAVADOS : 000003"));
  EXPECT_TRUE(mostrado.contains("Versao banco :201601-02\n")) << mostrado.toStdString();
  EXPECT_FALSE(t.isVisible());  // the screen closes after the export
  QFile remessa(QDir(pasta).filePath("PAab----.DEZ"));
  ASSERT_TRUE(remessa.open(QIODevice::ReadOnly));
  EXPECT_EQ(remessa.readAll().count("\r\n"), 3);
  EXPECT_TRUE(QFile::exists(QDir(pasta).filePath("RELEXP.PRN")));
  b.dm.commit();
  EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM S_PRD"), QStringList{"0"});
}

// Closing the screen while the remittance file is written abandons it: the earlier file
// of the name stays whole, no control report is written, S_PRD keeps its lines and the
// screen closes.
TEST_F(TelaExportacao, FecharDuranteAGravacaoDeixaOArquivoAnterior) {
  LinhasAceitas({"01"});
  const QString pasta = QDir(PastaPrograma()).filePath("EXPORTA");
  QDir().mkpath(pasta);
  const QString arquivo = QDir(pasta).filePath("PAab----.DEZ");
  {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("last month's file");
  }

  TFExp_RUX t(b.dm, estado, "201512-01");
  t.show();
  NomeiaEConsiste(t);
  // The writing's gauge starts once the lines are read: the operator closes the screen
  // then, and the writing looks at its stop request once its interval has passed.
  bool fechou = false;
  QObject::connect(w<QProgressBar>(t, "Gauge1"), &QProgressBar::valueChanged, &t, [&t, &fechou] {
    if (std::exchange(fechou, true)) return;
    QThread::msleep(kIntervaloEventosMs + 20);
    QTimer::singleShot(0, &t, [&t] { t.close(); });
  });
  int modais = 0;  // a report viewer that opened anyway is closed and counted
  QTimer vigia;
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    if (QWidget *m = QApplication::activeModalWidget(); m && m != &t) {
      ++modais;
      m->close();
    }
  });
  vigia.start(20);
  QTest::mouseClick(w<QPushButton>(t, "btnIncluir"), Qt::LeftButton);
  vigia.stop();

  EXPECT_TRUE(fechou);
  EXPECT_EQ(modais, 0);
  EXPECT_FALSE(t.isVisible());
  EXPECT_EQ(b.mensagens.textos().size(), 3);  // no "Exportação Concluida!"
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "last month's file");
  EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden), QStringList{"PAab----.DEZ"});
  EXPECT_EQ(b.consulta("SELECT COUNT(*) FROM S_PRD").asInteger(), 1);
}

}  // namespace
