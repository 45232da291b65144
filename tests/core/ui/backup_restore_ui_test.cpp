// The backup/restore screen and the maintenance screen driven by their object names,
// with the file dialogs answered as the operator would.

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <gtest/gtest.h>

#include "core/db/backup_restore.h"
#include "core/base/configuracao.h"
#include "core/base/texto.h"
#include "core/ui/frm_backup_restore.h"
#include "core/ui/frm_restore_banco_dados.h"
#include "tests/support/fixtures.h"
#include "tests/support/telas.h"

namespace {

// Adds one production row with the given key and commits it, so backups and later reads see it.
void insereLinha(TRUX_Data_Module &dm, const QByteArray &uid) {
  dm.exec("INSERT INTO S_PRD (PRD_UID, PRD_CMP, PRD_ORG) VALUES (:u, '202601', 'ZOK')", {{"u", uid}});
  dm.commit();
}

// Reads every PRD_UID in key order through the module's shared query, so the database's contents
// compare as a list. The closing commit ends the read before the screen's next step.
QStringList linhas(BancoTeste &b) {
  QStringList out;
  b.dm.RUX_IBQuery.setSql("SELECT PRD_UID FROM S_PRD ORDER BY PRD_UID");
  b.dm.RUX_IBQuery.open();
  while (!b.dm.RUX_IBQuery.eof()) {
    out << QString::fromLatin1(b.dm.RUX_IBQuery.text("PRD_UID"));
    b.dm.RUX_IBQuery.next();
  }
  b.dm.RUX_IBQuery.close();
  b.dm.commit();
  return out;
}

// Shows the backup/restore screen and finds its buttons and memo by object name. A missing child
// leaves a null pointer, which the first test asserts against.
struct TelaBackup {
  explicit TelaBackup(BancoTeste &b) : tela(b.dm) {
    tela.show();
    backup = tela.findChild<QPushButton *>("btnBackup");
    restaure = tela.findChild<QPushButton *>("btnRestaure");
    memo = tela.findChild<QPlainTextEdit *>("Memo1");
  }
  TFRM_BACKUP_RESTORE tela;
  QPushButton *backup = nullptr;
  QPushButton *restaure = nullptr;
  QPlainTextEdit *memo = nullptr;
};

}  // namespace

// With no production rows, backup starts disabled and restore enabled.
TEST(TelaBackupRestore, EmptyProductionDisablesBackup) {
  BancoTeste b;
  TelaBackup t(b);
  EXPECT_EQ(t.tela.windowTitle(), QString("Backup e Restore do banco"));
  ASSERT_TRUE(t.backup && t.restaure && t.memo && t.tela.findChild<QPushButton *>("btnSair"));
  EXPECT_FALSE(t.backup->isEnabled());
  EXPECT_TRUE(t.restaure->isEnabled());
}

TEST(TelaBackupRestore, BackupWritesTheFileThenRestoreBringsItBack) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  QDir(b.pasta.path()).mkpath("copias");
  const QString copias = b.pasta.arquivo("copias");
  // The ini's BACKUP key names the copies folder, which the save dialog reports as its start
  // folder below.
  b.pasta.escreve("ZOKMAG.ini", "[IB]\r\nBACKUP=" + texto::deQString(copias) + "\r\n");
  {
    TelaBackup t(b);
    ASSERT_TRUE(t.backup->isEnabled());
    QStringList visto;
    // Answers the next save dialog with a path that lacks the extension, and records the dialog's
    // title, start folder and filter in visto.
    respondeArquivo(&t.tela, "SaveDialog1", copias + "/mensal", &visto);
    QTest::mouseClick(t.backup, Qt::LeftButton);
    EXPECT_EQ(visto.value(0), QString("Digite um nome de arquivo para backup"));
    EXPECT_EQ(visto.value(1), copias);
    EXPECT_EQ(visto.value(2), QString("Backup de Banco de Dados FireBird (*.GDK)"));
    // Two boxes: the network warning and the success. On a wrong count the joined texts are
    // printed.
    ASSERT_EQ(b.mensagens.pedidos().size(), 2u) << b.mensagens.textos().join("|").toStdString();
    EXPECT_EQ(b.mensagens.pedidos()[0].tipo, TipoMensagem::Aviso);
    EXPECT_EQ(b.mensagens.textos()[0],
              QString::fromUtf8("Atenção : Esta mensagem NÃO É UM ERRO!, é apenas para avisa-lo que o Firebird PODE "
                                "apresentar\n\rproblemas em unidades de rede e/ou unidade de diskettes\n\rpor isto "
                                "utilize uma pasta em C: e em caso de uma rede multi-usuario, utilize a maquina "
                                "SERVIDOR"));
    EXPECT_EQ(b.mensagens.textos()[1], QString::fromUtf8("Backup/restore Concluído com Sucesso"));
    // A finished backup sets Tag to 1, closes the screen and leaves backup disabled.
    EXPECT_EQ(t.tela.Tag, 1);
    EXPECT_FALSE(t.tela.isVisible());
    EXPECT_FALSE(t.backup->isEnabled());
    EXPECT_FALSE(t.memo->toPlainText().isEmpty());
    // The answer had no extension, yet mensal.GDK exists with more than 1000 bytes, so the screen
    // added the filter's extension.
    EXPECT_GT(QFileInfo(copias + "/mensal.GDK").size(), 1000);  // the default extension
    // The chosen folder is written back to the ini's BACKUP key.
    EXPECT_EQ(configuracao::LeIni("BACKUP"), texto::deQString(copias));
  }

  // Replaces row A with B, so a restore that worked shows exactly A again.
  b.dm.exec("DELETE FROM S_PRD");
  insereLinha(b.dm, "B");
  b.mensagens.limpa();
  TelaBackup t(b);
  QStringList visto;
  respondeArquivo(&t.tela, "OpenDialog1", copias + "/mensal.GDK", &visto);
  QTest::mouseClick(t.restaure, Qt::LeftButton);
  EXPECT_EQ(visto.value(0), QString("Selecine o arquivo de Backup a ser restaurado"));
  EXPECT_EQ(visto.value(2), QString("Arquivo de backup (*.GDK)"));
  EXPECT_EQ(b.mensagens.textos(), QStringList({QString::fromUtf8("Restauração Concluída com Sucesso")}));
  // After a restore the screen stays open, the button stays enabled and the module is connected
  // again.
  EXPECT_TRUE(t.tela.isVisible());
  EXPECT_TRUE(t.restaure->isEnabled());
  EXPECT_TRUE(b.dm.connected());
  EXPECT_EQ(linhas(b), QStringList({"A"}));
}

TEST(TelaBackupRestore, CancelledBackupClosesWithTagZero) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  TelaBackup t(b);
  // Tag starts nonzero so the test sees the cancel set it to 0 rather than leave it unchanged.
  t.tela.Tag = 5;
  respondeArquivo(&t.tela, "SaveDialog1", {});
  QTest::mouseClick(t.backup, Qt::LeftButton);
  EXPECT_EQ(t.tela.Tag, 0);
  // The first text is the warning, as in a completed backup; the second is the cancel.
  EXPECT_EQ(b.mensagens.textos().value(1), QString("Backup/restore cancelado!"));
  EXPECT_FALSE(t.tela.isVisible());
  EXPECT_FALSE(t.backup->isEnabled());
}

TEST(TelaBackupRestore, RestoreRefusalsAndFailuresLeaveTheDatabase) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  // 5000 bytes of 'x' are no backup, so the engine's restore fails on them.
  b.pasta.escreve("estragado.GDK", QByteArray(5000, 'x'));
  TelaBackup t(b);

  // An empty dialog answer is a cancel, reported with the same box as a backup's cancel.
  respondeArquivo(&t.tela, "OpenDialog1", {});
  QTest::mouseClick(t.restaure, Qt::LeftButton);
  EXPECT_EQ(b.mensagens.textos(), QStringList({"Backup/restore cancelado!"}));

  // Another user on the database: cancelled before anything is touched.
  b.mensagens.limpa();
  // While a second attachment holds the database, the damaged file is not tried: the box is the
  // cancel, not the engine's error.
  fb::Attachment outra = fb::Attachment::attach(b.dm.databaseName(), "SYSDBA", "");
  respondeArquivo(&t.tela, "OpenDialog1", b.pasta.arquivo("estragado.GDK"));
  QTest::mouseClick(t.restaure, Qt::LeftButton);
  EXPECT_EQ(b.mensagens.textos(), QStringList({"Backup/restore cancelado!"}));
  // Detaching here lets the next case reach the restore of the damaged file.
  outra.detach();

  // A damaged file: the database's error, never the success message.
  b.mensagens.limpa();
  respondeArquivo(&t.tela, "OpenDialog1", b.pasta.arquivo("estragado.GDK"));
  QTest::mouseClick(t.restaure, Qt::LeftButton);
  ASSERT_EQ(b.mensagens.pedidos().size(), 1u);
  EXPECT_EQ(b.mensagens.pedidos()[0].tipo, TipoMensagem::Erro);
  EXPECT_FALSE(b.mensagens.textos()[0].contains("Sucesso"));
  // A failed restore keeps the screen open, the button enabled and row A in place.
  EXPECT_TRUE(t.tela.isVisible());
  EXPECT_TRUE(t.restaure->isEnabled());
  EXPECT_EQ(linhas(b), QStringList({"A"}));
}

TEST(TelaManutencao, RunsOnceADay) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  TFrmRestoreBancoDados tela(b.dm);
  tela.show();
  EXPECT_EQ(tela.windowTitle(), QString("Gerenciar Banco de Dados Firebird"));
  EXPECT_EQ(tela.findChild<QLabel *>("Label6")->text(),
            QString::fromUtf8("- Quem utiliza o sistema em rede, execute essa opção "));
  auto *executar = tela.findChild<QPushButton *>("btnGravar");
  auto *memo = tela.findChild<QPlainTextEdit *>("Memo1");
  ASSERT_TRUE(executar && memo && tela.findChild<QPushButton *>("BtnSair"));
  EXPECT_FALSE(memo->isVisible());

  const QDate hoje = QDate::currentDate();  // before the program reads it
  QTest::mouseClick(executar, Qt::LeftButton);
  // The day's first run reports success. The memo stays hidden even though it receives the
  // service's lines.
  EXPECT_EQ(b.mensagens.textos(), QStringList({QString::fromUtf8("Restauração realizada com sucesso!")}));
  EXPECT_FALSE(memo->isVisible());
  EXPECT_FALSE(memo->toPlainText().isEmpty());
  EXPECT_TRUE(executar->isEnabled());
  EXPECT_EQ(linhas(b), QStringList({"A"}));

  b.mensagens.limpa();
  QTest::mouseClick(executar, Qt::LeftButton);
  // If the date changed between the clicks, the second run counts as a new day and the checks
  // below would not hold.
  if (QDate::currentDate() != hoje) GTEST_SKIP() << "midnight passed: the two runs fell on different days";
  const QString d = hoje.toString("ddMMyyyy");
  // The first run's dated database copy and backup stay, named with the day as ddMMyyyy.
  EXPECT_TRUE(QFileInfo::exists(b.pasta.arquivo("ZOKMAG" + d + ".GDB")));
  EXPECT_TRUE(QFileInfo::exists(b.pasta.arquivo("BCKZOK" + d + ".bak")));
  EXPECT_EQ(b.mensagens.textos(), QStringList({QString::fromUtf8("Atenção, Esse processo já foi realizado hoje!")}));
  EXPECT_EQ(b.mensagens.pedidos()[0].tipo, TipoMensagem::Informacao);
  EXPECT_TRUE(executar->isEnabled());
}

TEST(TelaManutencao, StageOneFailureIsReported) {
  BancoTeste b;
  TFrmRestoreBancoDados tela(b.dm);
  tela.show();
  // The extra attachment makes the first stage fail. It is detached right after the click, and
  // b.dm is still connected afterwards.
  fb::Attachment outra = fb::Attachment::attach(b.dm.databaseName(), "SYSDBA", "");
  QTest::mouseClick(tela.findChild<QPushButton *>("btnGravar"), Qt::LeftButton);
  outra.detach();
  EXPECT_EQ(b.mensagens.textos(), QStringList({QString::fromUtf8("Não foi possível realizar 1ª etapa do processo.")}));
  EXPECT_EQ(b.mensagens.pedidos()[0].tipo, TipoMensagem::Erro);
  EXPECT_FALSE(tela.findChild<QPlainTextEdit *>("Memo1")->isVisible());
  EXPECT_TRUE(b.dm.connected());
}

TEST(TelaManutencao, StageTwoFailureBeforeTheRenameAsksForNoRestore) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  ASSERT_TRUE(QDir().mkpath(b.pasta.arquivo("ZOKMAG.GDB.tmp/x")));  // the scratch restore fails
  TFrmRestoreBancoDados tela(b.dm);
  tela.show();
  QTest::mouseClick(tela.findChild<QPushButton *>("btnGravar"), Qt::LeftButton);
  // The step that failed and the engine's words follow the stage's message.
  ASSERT_EQ(b.mensagens.textos().size(), 1);
  const QString texto = b.mensagens.textos()[0];
  // Expected prefix: the stage's message, then the backup named with today's date restored into
  // the scratch file, then a colon before the engine's own text.
  const QString passo = QString::fromUtf8("Não foi possível realizar 2ª etapa do processo.\rRestaurar o backup ") +
                        b.pasta.arquivo("BCKZOK" + QDate::currentDate().toString("ddMMyyyy") + ".bak") + " em " +
                        b.pasta.arquivo("ZOKMAG.GDB.tmp") + ": ";
  EXPECT_TRUE(texto.startsWith(passo)) << texto.toStdString();
  // More than ten characters after the prefix, so the engine's words are not empty.
  EXPECT_GT(texto.size(), passo.size() + 10) << texto.toStdString();
  EXPECT_EQ(b.mensagens.pedidos()[0].tipo, TipoMensagem::Erro);
  // The failure came before the scratch file took the database's place, so the database is
  // connected and still holds row A.
  EXPECT_TRUE(b.dm.connected());
  EXPECT_EQ(linhas(b), QStringList({"A"}));
}

namespace {

// The screen is closed, as the operator or a stop of the program closes it, once its memo
// shows a line holding `alvo`.
void fechaNaLinha(QDialog &tela, QPlainTextEdit *memo, const char *alvo, bool &fechou) {
  // The screen is the connection's context, so the slot goes away with the screen. fechou keeps
  // later lines from closing it again.
  QObject::connect(memo, &QPlainTextEdit::textChanged, &tela, [&tela, memo, alvo, &fechou] {
    if (fechou || !memo->toPlainText().contains(QString::fromLatin1(alvo))) return;
    fechou = true;
    tela.close();
  });
}

// Names of files, hidden files and folders, sorted, so two snapshots of the folder compare as
// lists.
QStringList arquivosDe(const QString &pasta) {
  QStringList l = QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
  l.sort();
  return l;
}

}  // namespace

// A close aimed at each stage whose work can be dropped, seen in the service's lines in the
// memo: the run ends there without a box, the screen closes, and the database opens as it
// was, with no file of the run left beside it (a backup whole before the stop stays).
TEST(TelaManutencao, ACloseDuringEachDroppableStageStopsIt) {
  BancoTeste b;
  // Lines enough that the restore still reads the backup when the first table's data comes.
  b.dm.exec(
      "INSERT INTO S_PRD (PRD_UID, PRD_CMP, PRD_ORG, PRD_CNSMED) SELECT 'Z' || N, '202601', 'ZOK', '70000000' || N "
      "FROM (SELECT ROW_NUMBER() OVER () AS N FROM RDB$FIELDS A CROSS JOIN RDB$FIELDS B ROWS 20000)");
  b.dm.commit();
  // Every key after the 20000-row fill. Each case must leave exactly these behind.
  const QStringList todas = linhas(b);
  {
    ServicoBanco svc(RotaDoBanco(b.dm.databaseName()));
    // A backup made directly through the service, outside any screen, gives the restore case a
    // whole file to read.
    svc.Backup(RotaDoBanco(b.dm.databaseName()).caminho, QFile::encodeName(b.pasta.arquivo("copia.GDK")), {});
  }
  b.pasta.escreve("ZOKMAG.ini", "[IB]\r\n");  // the restore writes its folder there, stopped or not
  const QString hoje = QDate::currentDate().toString("ddMMyyyy");
  struct Caso {
    const char *tela;
    const char *alvo;
    // Whether the maintenance's dated backup is already whole when the close lands, and so stays.
    bool ficaBackupDeHoje;
  } casos[] = {
      {"maintenance", "writing data for table", false},
      {"maintenance", "restoring data for table", true},
      {"backup", "writing data for table", false},
      {"restore", "restoring data for table", false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::string(c.tela) + ", " + c.alvo);
    // Deleting the dated backup first means only the case that keeps it adds it to the folder.
    QFile::remove(b.pasta.arquivo("BCKZOK" + hoje + ".bak"));
    // The folder before the run. After the stop it must hold these again, plus the dated backup
    // where the case keeps it.
    const QStringList antes = arquivosDe(b.pasta.path());
    b.mensagens.limpa();
    bool fechou = false;
    if (QByteArray(c.tela) == "maintenance") {
      TFrmRestoreBancoDados tela(b.dm);
      tela.show();
      fechaNaLinha(tela, tela.findChild<QPlainTextEdit *>("Memo1"), c.alvo, fechou);
      QTest::mouseClick(tela.findChild<QPushButton *>("btnGravar"), Qt::LeftButton);
      EXPECT_FALSE(tela.isVisible());
      // A maintenance run stopped by a close shows no box at all.
      EXPECT_EQ(b.mensagens.textos(), QStringList{});
    } else {
      TelaBackup t(b);
      fechaNaLinha(t.tela, t.memo, c.alvo, fechou);
      const bool backup = QByteArray(c.tela) == "backup";
      if (backup)
        respondeArquivo(&t.tela, "SaveDialog1", b.pasta.arquivo("novo.GDK"));
      else
        respondeArquivo(&t.tela, "OpenDialog1", b.pasta.arquivo("copia.GDK"));
      QTest::mouseClick(backup ? t.backup : t.restaure, Qt::LeftButton);
      EXPECT_FALSE(t.tela.isVisible());
      // A stopped backup or restore closes with Tag 0, as a cancel does.
      EXPECT_EQ(t.tela.Tag, 0);
      // Only the backup's warning, shown before the run.
      EXPECT_EQ(b.mensagens.textos().size(), backup ? 1 : 0) << b.mensagens.textos().join("|").toStdString();
    }
    // The target line appeared, so the close fell inside that stage and not after the run.
    EXPECT_TRUE(fechou);
    QStringList esperado = antes;
    if (c.ficaBackupDeHoje) {
      esperado << "BCKZOK" + hoje + ".bak";
      esperado.sort();
    }
    // No file of the stopped run is left, scratch or partial, beyond the kept backup.
    EXPECT_EQ(arquivosDe(b.pasta.path()), esperado);
    EXPECT_TRUE(b.dm.connected());
    // The database opens with every row it had before the run.
    EXPECT_EQ(linhas(b), todas);
  }
}
