// The kit import screen offscreen: its controls, the folder and file lists, a whole run
// with its messages and disabled controls, the kit version signal, a close request
// during the run (cancel), and a fatal reader fault that ends the program.

#include "core/ui/imp_rux.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QThread>
#include <QTreeView>

#include "core/base/hora_de_eventos.h"
#include "core/base/pasta_programa.h"
#include "tests/support/dbf_writer.h"
#include "tests/support/fixtures.h"

namespace {

// Each test gets a fresh database, a kit of files and the screen. Members are built in declaration
// order, so `banco` must stay above `tela`, which is constructed from `banco.dm`.
class ImpRuxTest : public ::testing::Test {
 protected:
  BancoAtualizado banco;
  KitTeste kit;
  TFImp_RUX tela{banco.dm};
  // Counts calls to `EncerraPrograma`, so a fatal end can be told apart from an ordinary close
  // without the test process actually ending.
  int encerrado = 0;

  void SetUp() override {
    // Gives the screen a working competence. `MissingCompetenceStopsBeforeTheRun` deletes this row
    // to show the run refuses to start without one.
    banco.executaFora("UPDATE S_CTR SET CTR_MVM = '202401'");
    tela.EncerraPrograma = [this] { ++encerrado; };
  }
  template <class T>
  T *w(const char *nome) {
    T *p = tela.findChild<T *>(QString::fromLatin1(nome));
    EXPECT_NE(p, nullptr) << nome;
    return p;
  }
  // Processing events after `show` lets the screen finish whatever showing it triggers before the
  // test looks at it.
  void abre() {
    tela.show();
    QCoreApplication::processEvents();
  }
  // Chooses a folder by moving the directory tree's current index. The file list, the import
  // button and `Label2` follow that choice, as the next test shows.
  void escolhe(const QString &pasta) {
    auto *lista = w<QTreeView>("DirectoryListBox1");
    auto *modelo = qobject_cast<QFileSystemModel *>(lista->model());
    lista->setCurrentIndex(modelo->index(pasta));
  }
  // These four controls choose the folder and start the import. They are disabled together after a
  // finished run and stay enabled when the run never starts.
  QList<QWidget *> controlesDaPasta() {
    return {w<QComboBox>("DriveComboBox1"), w<QTreeView>("DirectoryListBox1"), w<QListWidget>("FileListBox1"),
            w<QPushButton>("Importa_BitBtn")};
  }
  qint64 conta(const char *sql) { return banco.consulta(sql).asInteger(); }
};

}  // namespace

TEST_F(ImpRuxTest, StartsInTheProgramFolderWithItsControls) {
  abre();
  EXPECT_EQ(tela.windowTitle(), QString::fromUtf8("Importação dos arquivos do KIT BDRUX"));
  EXPECT_EQ(tela.minimumSize(), QSize(552, 542));
  EXPECT_EQ(w<QPushButton>("Importa_BitBtn")->text(), "&Importar");
  EXPECT_EQ(w<QPushButton>("btnSair")->text(), "Sair");
  for (const char *n : {"Label1", "Label2", "Label3", "Label4", "Tabela_Label", "CNES_Label"}) w<QLabel>(n);
  for (const char *n : {"Arquivo_Gauge", "TOTAL_Gauge"}) w<QProgressBar>(n);
  auto *drive = w<QComboBox>("DriveComboBox1");
  // Only the root entry is offered as a drive.
  ASSERT_EQ(drive->count(), 1);
  EXPECT_EQ(drive->itemText(0), "/");
  EXPECT_EQ(tela.Pasta(), PastaPrograma());
  EXPECT_EQ(w<QLabel>("Label2")->text(), PastaPrograma());
  EXPECT_EQ(tela.CompetenciaTrabalho(), QByteArray("202401"));
  // The program folder holds no kit file.
  EXPECT_FALSE(w<QPushButton>("Importa_BitBtn")->isEnabled());
}

TEST_F(ImpRuxTest, FileListShowsKitFilesWithoutRegardToCase) {
  kit.grava();
  // Each temporary `QFile` creates an empty file and closes at the end of its statement. Neither
  // `outro.txt` nor `x_pa.dbf` is expected in the list, though the second ends in `.dbf`.
  QFile(kit.pasta() + "/outro.txt").open(QIODevice::WriteOnly);
  QFile(kit.pasta() + "/x_pa.dbf").open(QIODevice::WriteOnly);
  abre();
  escolhe(kit.pasta());
  auto *lista = w<QListWidget>("FileListBox1");
  QStringList nomes;
  for (int i = 0; i < lista->count(); ++i) nomes << lista->item(i)->text();
  QStringList esperados;
  for (const auto &[arquivo, nome] : kit.nomes)
    if (arquivo != "CADMUN") esperados << nome;  // not an s_*.dbf name
  // Both lists are sorted, so only the set of names is compared, not the order they are shown in.
  nomes.sort();
  esperados.sort();
  EXPECT_EQ(nomes, esperados);
  EXPECT_TRUE(w<QPushButton>("Importa_BitBtn")->isEnabled());
  EXPECT_EQ(w<QLabel>("Label2")->text(), kit.pasta());
  // Going back to a folder without kit files disables the import again.
  escolhe(PastaPrograma());
  EXPECT_FALSE(w<QPushButton>("Importa_BitBtn")->isEnabled());
}

TEST_F(ImpRuxTest, ImportRunShowsProgressAnnouncesTheKitVersionAndLeavesControlsDisabled) {
  kit.grava();
  abre();
  escolhe(kit.pasta());
  // The spy is attached before the click because the signal is emitted during the run, and the
  // click returns only after the whole run has finished.
  QSignalSpy versao(&tela, &TFImp_RUX::VersaoKitImportada);
  QTest::mouseClick(w<QPushButton>("Importa_BitBtn"), Qt::LeftButton);
  EXPECT_EQ(banco.mensagens.textos(), QStringList{QString::fromUtf8("Importação Concluida!")});
  ASSERT_EQ(versao.count(), 1);
  EXPECT_EQ(versao.at(0).at(0).toString(), "202401A");
  EXPECT_EQ(conta("SELECT COUNT(*) FROM S_PA WHERE PA_ID = '030101012'"), 1);
  // The labels keep what the last step of the run showed.
  EXPECT_EQ(w<QLabel>("Tabela_Label")->text(), "Cadastro de CEP");
  EXPECT_EQ(w<QLabel>("CNES_Label")->text(), "01001000-355030");
  auto *total = w<QProgressBar>("TOTAL_Gauge");
  // Six steps in the run, all of them completed.
  EXPECT_EQ(total->maximum(), 6);
  EXPECT_EQ(total->value(), 6);
  // The wait cursor set for the run has been removed again.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  for (QWidget *c : controlesDaPasta()) EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
  EXPECT_TRUE(w<QPushButton>("btnSair")->isEnabled());
  // Shown again, the screen does not load again: the import stays disabled.
  tela.hide();
  abre();
  EXPECT_FALSE(w<QPushButton>("Importa_BitBtn")->isEnabled());
  EXPECT_TRUE(tela.isVisible());
  // `Sair` only hides the screen; it does not call `EncerraPrograma`.
  QTest::mouseClick(w<QPushButton>("btnSair"), Qt::LeftButton);
  EXPECT_FALSE(tela.isVisible());
  EXPECT_EQ(encerrado, 0);
}

TEST_F(ImpRuxTest, MissingCompetenceStopsBeforeTheRun) {
  banco.executaFora("DELETE FROM S_CTR");
  kit.grava();
  abre();
  escolhe(kit.pasta());
  QTest::mouseClick(w<QPushButton>("Importa_BitBtn"), Qt::LeftButton);
  EXPECT_EQ(banco.mensagens.textos(), QStringList{QString::fromUtf8("Informe a Competência Atual!")});
  // The run never started, so the controls are not disabled.
  for (QWidget *c : controlesDaPasta()) EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
}

TEST_F(ImpRuxTest, CloseRequestDuringTheRunCancelsAtTheNextRecord) {
  // Old rows made before the run. Both must survive the cancel, because the procedures group is
  // rolled back as a whole.
  banco.executaFora("INSERT INTO S_PACBO (PACBO_PA, PACBO_CBO) VALUES ('ANTIGO', 'X')");
  kit.grava();
  abre();
  escolhe(kit.pasta());
  banco.executaFora("INSERT INTO S_PA (PA_CMP, PA_ID) VALUES ('199901', 'ANTIGO')");
  // Delivered at the first record, where the run first lets messages through once an
  // interval has passed: the procedures' group is undone, the earlier tables stay.
  QThread::msleep(kIntervaloEventosMs + 20);
  // Queued before the click, this can only fire when the run itself lets events through, that is,
  // during the run.
  QTimer::singleShot(0, &tela, [this] { w<QPushButton>("btnSair")->click(); });
  QTest::mouseClick(w<QPushButton>("Importa_BitBtn"), Qt::LeftButton);
  EXPECT_FALSE(tela.isVisible());
  // A cancel shows no message at all, neither success nor error.
  EXPECT_TRUE(banco.mensagens.textos().isEmpty());
  EXPECT_EQ(conta("SELECT COUNT(*) FROM S_PA WHERE PA_ID = '030101012'"), 0);
  EXPECT_EQ(conta("SELECT COUNT(*) FROM S_PA WHERE PA_ID = 'ANTIGO'"), 1);
  EXPECT_EQ(conta("SELECT COUNT(*) FROM S_PACBO WHERE PACBO_PA = 'ANTIGO'"), 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(encerrado, 0);
}

TEST_F(ImpRuxTest, DatabaseErrorShowsTheDefaultBoxAndKeepsControlsDisabled) {
  // Copying the first `CADMUN` row makes the insert of that table fail on its primary key.
  kit.linhas["CADMUN"].push_back(kit.linhas["CADMUN"][0]);  // duplicate primary key
  kit.grava();
  abre();
  escolhe(kit.pasta());
  QTest::mouseClick(w<QPushButton>("Importa_BitBtn"), Qt::LeftButton);
  ASSERT_EQ(banco.mensagens.pedidos().size(), 1u);
  EXPECT_EQ(banco.mensagens.pedidos()[0].tipo, TipoMensagem::Erro);
  // On failure, every message shown is printed, joined by "|".
  EXPECT_TRUE(banco.mensagens.pedidos()[0].texto.contains("CADMUN01"))
      << banco.mensagens.textos().join("|").toStdString();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // After the error the import stays disabled and the screen stays open, and the program is not
  // ended.
  EXPECT_FALSE(w<QPushButton>("Importa_BitBtn")->isEnabled());
  EXPECT_TRUE(tela.isVisible());
  EXPECT_EQ(encerrado, 0);
}

TEST_F(ImpRuxTest, FatalReaderFaultIsShownAndEndsTheProgram) {
  // Paths past 64 characters: the reader cannot find the files it is given.
  const QString funda = kit.pasta() + "/" + QString(60, QLatin1Char('p'));
  QDir().mkpath(funda);
  for (auto &[arquivo, nome] : kit.nomes) nome = QString(60, QLatin1Char('p')) + "/" + nome;
  kit.grava();
  abre();
  escolhe(funda);
  QTest::mouseClick(w<QPushButton>("Importa_BitBtn"), Qt::LeftButton);
  ASSERT_EQ(banco.mensagens.pedidos().size(), 1u);
  EXPECT_EQ(banco.mensagens.pedidos()[0].tipo, TipoMensagem::Erro);
  EXPECT_TRUE(banco.mensagens.pedidos()[0].texto.startsWith("OPEN:Arquivo "));
  EXPECT_TRUE(
      banco.mensagens.pedidos()[0].texto.endsWith(QString::fromUtf8(" não encontrado! O sistema será encerrado!")));
  // The fatal fault calls `EncerraPrograma` exactly once, hides the screen and leaves no
  // transaction open.
  EXPECT_EQ(encerrado, 1);
  EXPECT_FALSE(tela.isVisible());
  EXPECT_FALSE(banco.dm.inTransaction());
}
