// Kill tests of the backup, the restore and the maintenance run: the work runs in a
// child process (this test program run again in a child role) that is killed with
// SIGKILL while the service writes; the files and the database are checked afterwards.

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <gtest/gtest.h>

#include "core/base/pasta_programa.h"
#include "core/db/backup_restore.h"
#include "core/db/data_module.h"
#include "tests/support/filho.h"
#include "tests/support/fixtures.h"
#include "tests/support/linhas_uid.h"

namespace {

using linhas_uid::insereLinha;
using linhas_uid::linhas;

QByteArray conteudo(const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The rows a backup file holds, restored into a scratch database of `pasta`.
QStringList linhasDoBackup(const QString &backup, const QString &pasta) {
  const QByteArray alvo = QFile::encodeName(QDir(pasta).filePath("conferencia.gdb"));
  {
    ServicoBanco svc(RotaDoBanco(alvo));
    svc.Restore(QFile::encodeName(backup), alvo, {});
    svc.Desativa();
  }
  TRUX_Data_Module dm;
  dm.setDatabaseName(alvo);
  if (!dm.ConectaBanco()) return {QStringLiteral("não abre")};
  const QStringList l = linhas(dm);
  dm.DesconectaBanco();
  QFile::remove(QFile::decodeName(alvo));
  return l;
}

// The child's side: the program folder and database the parent prepared, and an output
// handler that prints each service line's number ("linha <n>") and stops the child at
// its n-th line (0: never).
struct Filho {
  Filho() {
    DefinePastaPrograma(ParametroFilho("ZOK_PASTA"));
    dm.setDatabaseName(QFile::encodeName(ParametroFilho("ZOK_BANCO")));
    parada = ParametroFilho("ZOK_PARA_NA_LINHA").toInt();
  }
  SaidaServico saida() {
    return [this](const QString &) {
      if (++n == parada) AvisaEAguarda("parado");
      ultima = relogio.elapsed();
      std::printf("linha %d\n", n);
      std::fflush(stdout);
    };
  }
  // Runs `trabalho` between the marks the timed kills go by: "inicio" before it, and
  // after it "fim" and the run's course (see Percurso).
  template <class F>
  auto marcado(F trabalho) {
    std::printf("inicio\n");
    std::fflush(stdout);
    relogio.start();
    auto r = trabalho();
    std::printf("fim\ntempos %d %lld %lld\n", n, ultima, relogio.elapsed());
    std::fflush(stdout);
    return r;
  }
  TRUX_Data_Module dm;
  int parada = 0;
  int n = 0;
  QElapsedTimer relogio;
  qint64 ultima = 0;
};

const RegistroFilho kBackup("backup", [] {
  Filho f;
  ServicoBanco svc(RotaDoBanco(f.dm.databaseName()));
  svc.Backup(f.dm.databaseName(), QFile::encodeName(ParametroFilho("ZOK_ARQUIVO")), f.saida());
  return 0;
});

const RegistroFilho kRestore("restore", [] {
  Filho f;
  if (!f.dm.ConectaBanco()) return 3;
  ServicoBanco svc(RotaDoBanco(f.dm.databaseName()));
  f.marcado([&] {
    RestauraBanco(f.dm, svc, ParametroFilho("ZOK_ARQUIVO"), f.saida());
    return 0;
  });
  f.dm.DesconectaBanco();
  return 0;
});

// The replace restore the remote route runs, straight over the database.
const RegistroFilho kRestoreSobre("restore-sobre", [] {
  Filho f;
  ServicoBanco svc(RotaDoBanco(f.dm.databaseName()));
  svc.Restore(QFile::encodeName(ParametroFilho("ZOK_ARQUIVO")), f.dm.databaseName(), f.saida());
  return 0;
});

const RegistroFilho kManutencao("manutencao", [] {
  Filho f;
  if (!f.dm.ConectaBanco()) return 3;
  const ResultadoManutencao r = f.marcado([&] { return ExecutaManutencao(f.dm, QDate(2026, 12, 15), f.saida()); });
  f.dm.DesconectaBanco();
  return r == ResultadoManutencao::Concluida ? 0 : 4;
});

// A database with rows A and B and a backup of it holding only A.
struct Cena {
  Cena() {
    insereLinha(b.dm, "A");
    backup = b.pasta.arquivo("anterior.GDK");
    ServicoBanco svc(RotaDoBanco(b.dm.databaseName()));
    svc.Backup(b.dm.databaseName(), QFile::encodeName(backup), {});
    svc.Desativa();
    insereLinha(b.dm, "B");
    // The embedded engine holds the file for one process at a time.
    EXPECT_TRUE(b.dm.DesconectaBanco());
  }
  std::map<QString, QString> parametros(int linha, const QString &arquivo) const {
    return {{"ZOK_PASTA", b.pasta.path()},
            {"ZOK_BANCO", QFile::decodeName(b.dm.databaseName())},
            {"ZOK_ARQUIVO", arquivo},
            {"ZOK_PARA_NA_LINHA", QString::number(linha)}};
  }
  // The database opens online and holds `esperado`.
  void confereBanco(const QStringList &esperado, const char *quando) {
    ASSERT_TRUE(b.dm.ConectaBanco()) << quando << ": " << b.dm.ultimoErro().toStdString();
    EXPECT_EQ(linhas(b.dm), esperado) << quando;
    EXPECT_TRUE(b.dm.DesconectaBanco());
  }
  BancoTeste b;
  QString backup;
};

// The course of a whole run as the child reports it after "fim": its service lines, and
// in ms from its start its last service line and the end of its work.
struct Percurso {
  int linhas = 0;
  qint64 servico = 0;
  qint64 total = 0;
};

std::optional<Percurso> percursoDe(const QByteArray &saida) {
  const QByteArray marca = "\ntempos ";
  const qsizetype i = saida.lastIndexOf(marca);
  if (i < 0) return std::nullopt;
  const QList<QByteArray> v = saida.mid(i + marca.size()).split('\n').front().split(' ');
  if (v.size() != 3) return std::nullopt;
  return Percurso{v[0].toInt(), v[1].toLongLong(), v[2].toLongLong()};
}

// A whole run of `papel`, run to its end; its course.
Percurso percursoInteiro(const char *papel, const std::map<QString, QString> &parametros) {
  ProcessoFilho filho(papel, parametros);
  EXPECT_EQ(filho.terminou(), 0) << filho.saida().constData();
  const std::optional<Percurso> p = percursoDe(filho.saida());
  EXPECT_TRUE(p && p->linhas > 0) << filho.saida().constData();
  return p.value_or(Percurso{});
}

// Kills runs of `papel` at moments spread over the whole run: a fraction of the way
// from its start to its last service line, and a fraction of the way from that line to
// the end of its work (where the database is replaced). Each kill must land in the
// middle of the run, before its "fim"; a run that outpaced its kill is tried again with
// the shorter course it reported. `confere` checks what each kill left.
void mataAoLongo(const char *papel, const std::map<QString, QString> &parametros, Percurso p,
                 const std::function<void(const char *quando)> &confere) {
  struct Momento {
    bool aposServico;
    double fracao;
  };
  // Denser towards the end, where the replace takes a small part of the stretch.
  const Momento momentos[] = {{false, 0.1}, {false, 0.5}, {false, 0.9}, {true, 0.2},
                              {true, 0.5},  {true, 0.8},  {true, 0.9},  {true, 0.95}};
  for (const Momento m : momentos) {
    bool noMeio = false;
    QByteArray saida;
    for (int tentativa = 0; tentativa < 3 && !noMeio; ++tentativa) {
      const QByteArray ponto = m.aposServico ? "linha " + QByteArray::number(p.linhas) : QByteArray("inicio");
      const auto ms = static_cast<int>(m.fracao * static_cast<double>(m.aposServico ? p.total - p.servico : p.servico));
      ProcessoFilho filho(papel, parametros);
      if (filho.espera(ponto.constData())) noMeio = filho.mataApos(ms) && !filho.saida().contains("\nfim\n");
      filho.mata();
      saida = filho.saida();
      if (const std::optional<Percurso> visto = percursoDe(saida)) {
        p.linhas = visto->linhas;
        p.servico = std::min(p.servico, visto->servico);
        p.total = p.servico + std::min(p.total - p.servico, visto->total - visto->servico);
      }
      const std::string quando = (m.aposServico ? "after the service, " : "during the service, ") + std::to_string(ms) +
                                 " ms after \"" + ponto.toStdString() + "\"";
      confere(quando.c_str());
    }
    EXPECT_TRUE(noMeio) << (m.aposServico ? "after the service, " : "during the service, ")
                        << static_cast<int>(m.fracao * 100) << "% of the way: no kill landed in the middle of the run\n"
                        << saida.right(400).constData();
  }
}

}  // namespace

TEST(Morte, BackupKilledKeepsTheEarlierBackupWhole) {
  Cena c;
  const QByteArray antes = conteudo(c.backup);
  for (int linha : {1, 20, 60}) {
    ProcessoFilho filho("backup", c.parametros(linha, c.backup));
    ASSERT_TRUE(filho.espera("parado")) << filho.saida().constData();
    filho.mata();
    EXPECT_EQ(conteudo(c.backup), antes) << "line " << linha;
  }
  EXPECT_EQ(linhasDoBackup(c.backup, c.b.pasta.path()), QStringList({"A"}));

  // Run to its end, the backup takes the name, readable by the operator only.
  ProcessoFilho inteiro("backup", c.parametros(0, c.backup));
  EXPECT_EQ(inteiro.terminou(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(c.backup).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(linhasDoBackup(c.backup, c.b.pasta.path()), QStringList({"A", "B"}));
}

TEST(Morte, RestoreKilledAtAnyMomentLeavesAWholeDatabase) {
  Cena c;
  // Stopped while the service writes, then at moments spread over the whole run.
  for (int linha : {1, 40}) {
    ProcessoFilho filho("restore", c.parametros(linha, c.backup));
    ASSERT_TRUE(filho.espera("parado")) << filho.saida().constData();
    filho.mata();
    c.confereBanco({"A", "B"}, "stopped while restoring");
  }
  // Run to its end, the restore brings back the backup's rows; its course spaces the
  // timed kills, which may land on either side of the replace.
  const Percurso p = percursoInteiro("restore", c.parametros(0, c.backup));
  c.confereBanco({"A"}, "run to its end");
  ASSERT_TRUE(c.b.dm.ConectaBanco());
  insereLinha(c.b.dm, "B");
  EXPECT_TRUE(c.b.dm.DesconectaBanco());
  mataAoLongo("restore", c.parametros(0, c.backup), p, [&c](const char *quando) {
    ASSERT_TRUE(c.b.dm.ConectaBanco()) << quando << ": " << c.b.dm.ultimoErro().toStdString();
    const QStringList l = linhas(c.b.dm);
    EXPECT_TRUE(l == QStringList({"A", "B"}) || l == QStringList({"A"})) << quando << ": " << l.join(',').toStdString();
    if (l == QStringList({"A"})) insereLinha(c.b.dm, "B");
    EXPECT_TRUE(c.b.dm.DesconectaBanco());
  });
}

TEST(Morte, HalfRestoredDatabaseIsReportedNotOpened) {
  // The replace restore of the remote route, killed while it writes over the database.
  Cena c;
  ProcessoFilho filho("restore-sobre", c.parametros(40, c.backup));
  ASSERT_TRUE(filho.espera("parado")) << filho.saida().constData();
  filho.mata();
  EXPECT_FALSE(c.b.dm.ConectaBanco());
  EXPECT_TRUE(c.b.dm.bancoIncompleto());
  EXPECT_FALSE(c.b.dm.connected());
  EXPECT_TRUE(
      c.b.dm.ultimoErro().contains(QString::fromUtf8("uma restauração ou manutenção do banco foi interrompida")))
      << c.b.dm.ultimoErro().toStdString();
}

TEST(Morte, MaintenanceKilledLeavesAWholeDatabaseAndCanRunAgain) {
  Cena c;
  const ArquivosManutencao arq = ArquivosDaManutencao(RotaDoBanco(c.b.dm.databaseName()).caminho, QDate(2026, 12, 15));
  for (int linha : {1, 30, 200, 260}) {
    ProcessoFilho filho("manutencao", c.parametros(linha, {}));
    if (!filho.espera("parado")) {
      // Fewer lines than that: the run ended by itself.
      EXPECT_EQ(filho.terminou(), 0) << filho.saida().constData();
    } else {
      filho.mata();
    }
    c.confereBanco({"A", "B"}, "after the kill");
    // A kill after the kept copy was made leaves a finished day.
    if (QFileInfo::exists(arq.copia)) break;
  }
  // A whole run spaces the timed kills; the day starts over before it and after it (its
  // kept copy goes).
  QFile::remove(arq.copia);
  const Percurso p = percursoInteiro("manutencao", c.parametros(0, {}));
  c.confereBanco({"A", "B"}, "run to its end");
  ASSERT_TRUE(QFile::remove(arq.copia));
  // A kill after the kept copy was made leaves a finished day: each timed kill starts
  // the day over.
  mataAoLongo("manutencao", c.parametros(0, {}), p, [&](const char *quando) {
    c.confereBanco({"A", "B"}, quando);
    QFile::remove(arq.copia);
  });
  // Run again from the program, the day's maintenance completes (or was complete).
  ASSERT_TRUE(c.b.dm.ConectaBanco());
  const ResultadoManutencao r = ExecutaManutencao(c.b.dm, QDate(2026, 12, 15), {});
  EXPECT_TRUE(r == ResultadoManutencao::Concluida || r == ResultadoManutencao::JaRealizada);
  EXPECT_TRUE(c.b.dm.connected());
  EXPECT_EQ(linhas(c.b.dm), QStringList({"A", "B"}));
  EXPECT_TRUE(QFileInfo::exists(arq.copia));
}

TEST(Manutencao, InterruptedAfterTheRenameIsReportedAndRecoverable) {
  // What an interrupted run of the rename-aside kind leaves: no ZOKMAG.GDB, today's
  // kept copy whole.
  Cena c;
  const QDate hoje(2026, 12, 15);
  const RotaServico rota = RotaDoBanco(c.b.dm.databaseName());
  const ArquivosManutencao arq = ArquivosDaManutencao(rota.caminho, hoje);
  ASSERT_TRUE(QFile::rename(QFile::decodeName(rota.caminho), arq.copia));
  EXPECT_FALSE(c.b.dm.ConectaBanco());
  EXPECT_TRUE(c.b.dm.bancoIncompleto());
  EXPECT_TRUE(c.b.dm.ultimoErro().contains(arq.copia)) << c.b.dm.ultimoErro().toStdString();

  EXPECT_EQ(ExecutaManutencao(c.b.dm, hoje, {}), ResultadoManutencao::Concluida);
  EXPECT_TRUE(c.b.dm.connected());
  EXPECT_EQ(linhas(c.b.dm), QStringList({"A", "B"}));
  EXPECT_TRUE(QFileInfo::exists(arq.copia));
  // Now the day is done.
  EXPECT_EQ(ExecutaManutencao(c.b.dm, hoje, {}), ResultadoManutencao::JaRealizada);

  // A damaged database with a whole kept copy is recovered the same way.
  EXPECT_TRUE(c.b.dm.DesconectaBanco());
  {
    QFile f(QFile::decodeName(rota.caminho));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(8192, 'x'));
  }
  EXPECT_FALSE(c.b.dm.ConectaBanco());
  EXPECT_TRUE(c.b.dm.bancoIncompleto());
  EXPECT_EQ(ExecutaManutencao(c.b.dm, hoje, {}), ResultadoManutencao::Concluida);
  EXPECT_EQ(linhas(c.b.dm), QStringList({"A", "B"}));
}
