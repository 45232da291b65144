// The health-team import screen with an archive made by the test: the question, the
// gauge, the table filled; the errors and the state of "Gravar" after them.

#include "registers/ui/frm_importa_equipe.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <vector>

#include "core/db/chamada_longa.h"
#include "core/db/pedacos.h"
#include "registers/importa_equipe.h"
#include "tests/registers/importa_equipe_zip.h"
#include "tests/support/fixtures.h"
#include "tests/support/telas.h"

namespace {

class TelaImportaEquipe : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MostraAtiva(&tela)); }
  QString zip(const QByteArray &entrada, const QByteArray &texto) {
    const QString caminho = b.pasta.arquivo("EQUIPESESFBRASIL201402.zip");
    EXPECT_TRUE(GravaZip(caminho, {{entrada, texto}}));
    return caminho;
  }
  void grava(const QString &caminho) {
    filho<QLineEdit>(&tela, "edtArq")->setText(caminho);
    QTest::mouseClick(filho<QPushButton>(&tela, "btnGravar"), Qt::LeftButton);
  }
  BancoAtualizado b;
  TFrmImportaEquipe tela{b.dm};
};

const QByteArray kTexto =
    "201402\r\n" + LinhaEquipe("355030", "1234560", "123", "1", "EQUIPE UM", "01", "20140101", "", "1") + "\r\n" +
    LinhaEquipe("355030", "1234560", "124", "2", "EQUIPE DOIS", "02", "", "", "") + "\r\n\r\n" +
    LinhaEquipe("355040", "7654324", "1", "3", "EQUIPE TRES", "", "", "", "") + "\r\n";

TEST_F(TelaImportaEquipe, ImportsATypedArchiveAndReplacesTheTeamsOfAnEarlierOne) {
  b.insere("S_EQESF", {{"ESF_CMP", "201401"}, {"ESF_IBGE", "1"}, {"ESF_CNES", "1"}, {"ESF_SEQ", "1"}});
  b.dm.commit();
  b.mensagens.responde(Botao::Sim);
  grava("  " + zip("EQUIPESESFBRASIL.txt", kTexto) + " ");
  EXPECT_EQ(b.mensagens.textos(),
            (QStringList{"PROCESSO DEMORADO, DESEJA IMPORTAR?", "ARQUIVO IMPORTADO COM SUCESSO!"}));
  EXPECT_EQ(b.mensagens.pedidos().at(1).titulo, "SUCESSO");
  EXPECT_EQ(filho<QProgressBar>(&tela, "Gauge1")->maximum(), 5);
  EXPECT_EQ(filho<QProgressBar>(&tela, "Gauge1")->value(), 0);
  EXPECT_TRUE(filho<QPushButton>(&tela, "btnGravar")->isEnabled());
  EXPECT_FALSE(filho<QLabel>(&tela, "Label3")->isVisible());
  EXPECT_EQ(b.consultaFora("SELECT ESF_CMP, ESF_CNES, ESF_SEQ, ESF_AREA, ESF_NOME FROM S_EQESF ORDER BY ESF_SEQ"),
            (QStringList{"201402|7654324|00000001|0003|EQUIPE TRES", "201402|1234560|00000123|0001|EQUIPE UM",
                         "201402|1234560|00000124|0002|EQUIPE DOIS"}));
  EXPECT_TRUE(QFile::exists(b.pasta.arquivo("EQUIPESESFBRASIL.txt"))) << "the extracted file stays";
}

TEST_F(TelaImportaEquipe, RefusalsAndErrors) {
  grava("   ");
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("ARQUIVO A SER IMPORTADO NÃO FOI INFORMADO!")});
  b.mensagens.limpa();

  const QString semEntrada = zip("OUTRO.txt", kTexto);
  grava(semEntrada);  // the question's default answer is No
  EXPECT_EQ(b.mensagens.textos(), QStringList{"PROCESSO DEMORADO, DESEJA IMPORTAR?"});
  EXPECT_TRUE(filho<QPushButton>(&tela, "btnGravar")->isEnabled());
  b.mensagens.limpa();

  b.insere("S_EQESF", {{"ESF_CMP", "201401"}, {"ESF_IBGE", "1"}, {"ESF_CNES", "1"}, {"ESF_SEQ", "1"}});
  b.dm.commit();
  b.mensagens.responde(Botao::Sim);
  grava(semEntrada);
  EXPECT_EQ(b.mensagens.textos(),
            (QStringList{"PROCESSO DEMORADO, DESEJA IMPORTAR?", "ERRO AO TENTAR EXTRAIR O ARQUIVO!"}));
  EXPECT_EQ(b.mensagens.pedidos().at(1).titulo, "ERRO");
  EXPECT_FALSE(filho<QPushButton>(&tela, "btnGravar")->isEnabled()) << "until the screen is opened again";
  EXPECT_EQ(b.consultaFora("SELECT ESF_SEQ FROM S_EQESF"), QStringList{"1"}) << "the table as it was";
}

// A damaged download whose team file holds no team never empties the table.
TEST_F(TelaImportaEquipe, ATeamFileWithNoTeamIsAnExtractionErrorAndTheTableIsKept) {
  b.insere("S_EQESF", {{"ESF_CMP", "201401"}, {"ESF_IBGE", "1"}, {"ESF_CNES", "1"}, {"ESF_SEQ", "1"}});
  b.dm.commit();
  for (const QByteArray &texto :
       {QByteArray(), QByteArray("201402\r\n"), QByteArray("201402"), QByteArray("201402\r\n\r\n   \r\n")}) {
    TFrmImportaEquipe outra{b.dm};
    ASSERT_TRUE(MostraAtiva(&outra));
    b.mensagens.limpa();
    b.mensagens.responde(Botao::Sim);
    filho<QLineEdit>(&outra, "edtArq")->setText(zip("EQUIPESESFBRASIL.txt", texto));
    QTest::mouseClick(filho<QPushButton>(&outra, "btnGravar"), Qt::LeftButton);
    EXPECT_EQ(b.mensagens.textos(),
              (QStringList{"PROCESSO DEMORADO, DESEJA IMPORTAR?", "ERRO AO TENTAR EXTRAIR O ARQUIVO!"}))
        << texto.constData();
    EXPECT_EQ(b.consultaFora("SELECT ESF_SEQ FROM S_EQESF"), QStringList{"1"}) << texto.constData();
  }
}

// The screen closed before the emptying ends the run with the old teams kept, as another
// workstation sees them once the screen's connection has committed, and no box after the
// question. The close comes inside the extraction, after its first block, and the
// extraction's next look at its events takes it; or it is posted as the extraction ends,
// after the look that was due, so that only the look before the emptying can take it.
TEST_F(TelaImportaEquipe, ClosingTheScreenBeforeTheEmptyingKeepsTheOldTeams) {
  for (const char *seq : {"1", "2", "3"})
    b.insere("S_EQESF", {{"ESF_CMP", "201401"}, {"ESF_IBGE", "1"}, {"ESF_CNES", "1"}, {"ESF_SEQ", seq}});
  b.dm.commit();
  const QByteArray texto = ArquivoDeEquipes(3000);  // several blocks of the extraction
  const QString caminho = zip("EQUIPESESFBRASIL.txt", texto);
  struct Limpa {
    ~Limpa() { equipe::ObservadorDeExtracao() = {}; }
  } limpa;
  const qint64 kBloco = 64 * 1024;
  for (const bool noFim : {false, true}) {
    SCOPED_TRACE(noFim ? "as the extraction ends" : "inside the extraction");
    TFrmImportaEquipe outra{b.dm};
    ASSERT_TRUE(MostraAtiva(&outra));
    std::vector<qint64> vistos;
    equipe::ObservadorDeExtracao() = [&](qint64 extraidos) {
      vistos.push_back(extraidos);
      if (!noFim && extraidos == kBloco) {
        outra.close();
        QThread::msleep(kIntervaloEventosMs + 20);  // the next look is due
      } else if (noFim && extraidos == texto.size()) {
        QMetaObject::invokeMethod(&outra, &QWidget::close, Qt::QueuedConnection);
        HoraDeVerEventos();  // the look due now is spent
      }
    };
    b.mensagens.limpa();
    b.mensagens.responde(Botao::Sim);
    filho<QLineEdit>(&outra, "edtArq")->setText(caminho);
    QTest::mouseClick(filho<QPushButton>(&outra, "btnGravar"), Qt::LeftButton);
    equipe::ObservadorDeExtracao() = {};

    EXPECT_FALSE(outra.isVisible());
    EXPECT_EQ(b.mensagens.textos(), QStringList{"PROCESSO DEMORADO, DESEJA IMPORTAR?"});
    if (noFim) {
      EXPECT_EQ(vistos.back(), texto.size());
    } else {
      EXPECT_EQ(vistos, (std::vector<qint64>{0, kBloco})) << "the extraction went on after the stop";
    }
    EXPECT_EQ(QFile::exists(b.pasta.arquivo("EQUIPESESFBRASIL.txt")), noFim) << "only a whole file appears";
    b.dm.commit();  // what the run had left pending would be kept now
    EXPECT_EQ(b.consultaFora("SELECT ESF_SEQ FROM S_EQESF ORDER BY ESF_SEQ"), (QStringList{"1", "2", "3"}));
  }
}

// The screen closed during the emptying (as a long call of it begins) stores no team of
// the file: closed in its first piece, the emptying is undone after that piece; closed
// during its commit, the table stays empty. No box follows the question.
TEST_F(TelaImportaEquipe, ClosingTheScreenDuringTheEmptyingStoresNoTeamOfTheFile) {
  struct Limpa {
    ~Limpa() { ObservadorDeChamadasLongas() = {}; }
  } limpa;
  const QString caminho = zip("EQUIPESESFBRASIL.txt", kTexto);
  const int antigas = kLinhasPorPedaco + 1000;  // more than a piece
  const struct {
    const char *fechaEm;
    int restam;
  } casos[] = {{equipe::kEsvaziaEquipes, antigas}, {"COMMIT do esvaziamento", 0}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.fechaEm);
    b.dm.exec("DELETE FROM S_EQESF");
    b.dm.commit();
    b.insereLinhasFora("S_EQESF", "ESF_CMP, ESF_IBGE, ESF_CNES, ESF_SEQ", "'201401', '1', '1', LPAD(I, 8, '0')",
                       antigas);
    TFrmImportaEquipe outra{b.dm};
    ASSERT_TRUE(MostraAtiva(&outra));
    std::vector<QByteArray> chamadas;
    ObservadorDeChamadasLongas().inicio = [&](const QByteArray &d) {
      chamadas.push_back(d);
      if (d == c.fechaEm) outra.close();
    };
    b.mensagens.limpa();
    b.mensagens.responde(Botao::Sim);
    filho<QLineEdit>(&outra, "edtArq")->setText(caminho);
    QTest::mouseClick(filho<QPushButton>(&outra, "btnGravar"), Qt::LeftButton);
    ObservadorDeChamadasLongas() = {};

    EXPECT_FALSE(outra.isVisible());
    EXPECT_EQ(b.mensagens.textos(), QStringList{"PROCESSO DEMORADO, DESEJA IMPORTAR?"});
    if (c.restam) {
      EXPECT_EQ(std::count(chamadas.begin(), chamadas.end(), QByteArray(equipe::kEsvaziaEquipes)), 1)
          << "a piece began after the stop";
    }
    b.dm.commit();  // what the run had left pending would be kept now
    EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM S_EQESF WHERE ESF_CMP = '201401'"),
              QStringList{QString::number(c.restam)});
    EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM S_EQESF WHERE ESF_CMP <> '201401'"), QStringList{"0"});
  }
}

TEST_F(TelaImportaEquipe, AnArchiveThatDoesNotOpenShowsTheDefaultErrorBox) {
  b.pasta.escreve("ruim.zip", "nao e zip");
  b.mensagens.responde(Botao::Sim);
  grava(b.pasta.arquivo("ruim.zip"));
  ASSERT_EQ(b.mensagens.textos().size(), 2);
  EXPECT_EQ(b.mensagens.textos().at(1),
            QString::fromUtf8("Não foi possível abrir o arquivo %1: não é um arquivo compactado (zip)")
                .arg(b.pasta.arquivo("ruim.zip")));
  EXPECT_FALSE(filho<QPushButton>(&tela, "btnGravar")->isEnabled());
}

}  // namespace
