// A database refused at connect says why: a restore cut short, a shutdown by an
// administrator (gfix -shut, in each of its modes), or damaged pages; every message
// still names the newest kept copy and maintenance backup.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "core/db/backup_restore.h"
#include "core/db/data_module.h"
#include "tests/support/fixtures.h"
#include "tests/support/linhas_uid.h"

namespace {

struct BancoRecusado : ::testing::Test {
  BancoTeste b;
  QString banco = QFile::decodeName(b.dm.databaseName());
  QString copia = b.pasta.arquivo("ZOKMAG15122026.GDB");
  QString backup = b.pasta.arquivo("BCKZOK15122026.bak");

  void SetUp() override {
    linhas_uid::insereLinha(b.dm, "A");
    ASSERT_TRUE(QFile::copy(banco, copia));
    b.pasta.escreve("BCKZOK15122026.bak", "backup");
  }
  // Connects; the text of the refusal, after checking that it is one.
  QString Recusa() {
    EXPECT_FALSE(b.dm.ConectaBanco());
    EXPECT_TRUE(b.dm.bancoIncompleto());
    EXPECT_FALSE(b.dm.connected());
    const QString t = b.dm.ultimoErro();
    EXPECT_TRUE(t.contains(QString::fromUtf8("estaure a cópia mantida ") + copia + " ou o backup " + backup + "."))
        << t.toStdString();
    return t;
  }
};

TEST_F(BancoRecusado, RestauracaoInterrompida) {
  QFile f(b.pasta.arquivo("bom.GDK"));
  {
    ServicoBanco svc(RotaDoBanco(b.dm.databaseName()));
    svc.Backup(b.dm.databaseName(), QFile::encodeName(f.fileName()), {});
  }
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  b.pasta.escreve("cortado.GDK", f.readAll().left(f.size() / 2));
  ASSERT_TRUE(b.dm.DesconectaBanco());
  // Restored over the database, as on a server elsewhere: a truncated backup leaves
  // it half written.
  {
    ServicoBanco svc(RotaDoBanco(b.dm.databaseName()));
    EXPECT_ANY_THROW(svc.Restore(QFile::encodeName(b.pasta.arquivo("cortado.GDK")), b.dm.databaseName(), {}));
  }
  const QString t = Recusa();
  EXPECT_TRUE(
      t.startsWith(QString::fromUtf8("O banco de dados ") + banco +
                   QString::fromUtf8(" está incompleto: uma restauração ou manutenção do banco foi interrompida.")))
      << t.toStdString();
}

TEST_F(BancoRecusado, DesligadoPeloAdministrador) {
  ASSERT_TRUE(b.dm.DesconectaBanco());
  for (const char *modo : {"single", "multi", "full"}) {
    SCOPED_TRACE(modo);
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), {"-shut", modo, "-force", "0", "-user", "SYSDBA", banco});
    ASSERT_TRUE(gfix.waitForFinished(60000) && gfix.exitCode() == 0) << gfix.readAllStandardError().constData();
    const QString t = Recusa();
    EXPECT_TRUE(t.contains(QString::fromUtf8("foi desligado por um administrador do banco (gfix -shut)")))
        << t.toStdString();
    EXPECT_FALSE(t.contains(QString::fromUtf8("interrompida"))) << t.toStdString();
    gfix.start(QStringLiteral("gfix"), {"-online", "-user", "SYSDBA", banco});
    ASSERT_TRUE(gfix.waitForFinished(60000) && gfix.exitCode() == 0) << gfix.readAllStandardError().constData();
  }
  EXPECT_TRUE(b.dm.ConectaBanco()) << b.dm.ultimoErro().toStdString();
}

TEST_F(BancoRecusado, PaginasDanificadas) {
  ASSERT_TRUE(b.dm.DesconectaBanco());
  {
    // Page 3 (a pointer page of the system tables) given another page type.
    QFile f(banco);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(3 * 4096));
    ASSERT_EQ(f.write("\x09", 1), 1);
  }
  const QString t = Recusa();
  EXPECT_TRUE(t.startsWith(QString::fromUtf8("O banco de dados ") + banco + QString::fromUtf8(" está danificado")))
      << t.toStdString();
  EXPECT_FALSE(t.contains(QString::fromUtf8("interrompida"))) << t.toStdString();
  EXPECT_TRUE(t.contains("database file appears corrupt")) << t.toStdString();  // the engine's text, after ours
}

}  // namespace
