// Kill tests of the backup, the restore and the maintenance run: the work runs in a
// child process (this test program run again in a child role) that stops at a moment
// it reports (a service line, a step on a file) and is killed there with SIGKILL; the
// files and the database are checked afterwards.

#include <dlfcn.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>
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

// The child's steps on files: with ZOK_PASSOS set, each link() and rename() of the
// child prints "antes <call> <file name>" before it and "depois <call> <file name>"
// after it; at the step named by ZOK_PARA_NO_PASSO the child stops and waits to be
// killed. The two functions below stand in for the C library's in this test program
// (the program's code calls them) and pass each call on unchanged.
void passo(const char *quando, const char *chamada, const char *destino) {
  static const bool marca = std::getenv("ZOK_PASSOS") != nullptr;
  if (!marca) return;
  const char *barra = std::strrchr(destino, '/');
  const std::string nome = std::string(quando) + " " + chamada + " " + (barra ? barra + 1 : destino);
  std::printf("%s\n", nome.c_str());
  std::fflush(stdout);
  const char *parada = std::getenv("ZOK_PARA_NO_PASSO");
  if (parada && nome == parada) AvisaEAguarda("parado");
}

using ChamadaDeDoisNomes = int (*)(const char *, const char *);

// `chamada` on `de` and `para` as the C library does it, between its two steps.
int passaAdiante(const char *chamada, ChamadaDeDoisNomes original, const char *de, const char *para) {
  passo("antes", chamada, para);
  const int r = original(de, para);
  const int erro = errno;
  passo("depois", chamada, para);
  errno = erro;
  return r;
}

// What a run of the service reported, as one text without blanks: a line the service
// handed over in two pieces (it does so now and then on a busy machine) reads as the
// whole line did.
QString semBrancos(const QString &texto) {
  QString t;
  for (const QChar c : texto)
    if (!c.isSpace()) t += c;
  return t;
}

// The child's side: the program folder and database the parent prepared, and an output
// handler that prints each service line ("linha <n> <text>") and stops the child at its
// n-th line (ZOK_PARA_NA_LINHA, 0: never) or at the line that ends the report with the
// text of ZOK_PARA_NO_RELATO.
struct Filho {
  Filho() {
    DefinePastaPrograma(ParametroFilho("ZOK_PASTA"));
    dm.setDatabaseName(QFile::encodeName(ParametroFilho("ZOK_BANCO")));
    parada = ParametroFilho("ZOK_PARA_NA_LINHA").toInt();
    fimDoRelato = semBrancos(ParametroFilho("ZOK_PARA_NO_RELATO"));
  }
  SaidaServico saida() {
    return [this](const QString &linha) {
      relato += semBrancos(linha);
      if (++n == parada || (!fimDoRelato.isEmpty() && relato.endsWith(fimDoRelato))) AvisaEAguarda("parado");
      std::printf("linha %d %s\n", n, linha.toUtf8().constData());
      std::fflush(stdout);
    };
  }
  TRUX_Data_Module dm;
  int parada = 0;
  QString fimDoRelato, relato;
  int n = 0;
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
  RestauraBanco(f.dm, svc, ParametroFilho("ZOK_ARQUIVO"), f.saida());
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
  const ResultadoDaManutencao r = ExecutaManutencao(f.dm, QDate(2026, 12, 15), f.saida());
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

// A moment to kill a run at, where the child stops and waits: its n-th service line
// (ZOK_PARA_NA_LINHA), the end of a service line (ZOK_PARA_NO_RELATO), or one of its
// steps on files (ZOK_PARA_NO_PASSO, see passo).
struct Ponto {
  const char *variavel;
  QString valor;
};

// A whole run of `papel`, run to its end: the service lines it reported, each whole (a
// line handed over in pieces joined again: every line of the service begins "gbak:").
QStringList linhasDoServico(const char *papel, const std::map<QString, QString> &parametros) {
  ProcessoFilho filho(papel, parametros);
  EXPECT_EQ(filho.terminou(), 0) << filho.saida().constData();
  QStringList linhas;
  for (const QByteArray &l : filho.saida().split('\n')) {
    if (!l.startsWith("linha ")) continue;
    const QString texto = QString::fromUtf8(l.mid(l.indexOf(' ', 6) + 1));
    if (linhas.isEmpty() || texto.startsWith(QLatin1String("gbak:")))
      linhas << texto;
    else
      linhas.last() += texto;
  }
  EXPECT_FALSE(linhas.isEmpty()) << filho.saida().constData();
  return linhas;
}

// Moments spread over the service lines a run reported, its last line included (the
// service's work then ends while the child holds). Each is a line met once in the run
// and naming no file (a scratch file's name changes from run to run), so that another
// run stops where it reports the same, however many pieces its lines come in.
std::vector<Ponto> aoLongoDoServico(const QStringList &linhas) {
  std::vector<Ponto> pontos;
  const qsizetype n = linhas.size();
  for (qsizetype k : {n / 10, n / 2, n * 9 / 10, n - 1}) {
    while (k < n && (linhas.count(linhas[k]) > 1 || linhas[k].contains(QLatin1Char('/')))) ++k;
    EXPECT_LT(k, n) << "no line met once from line " << k;
    if (k < n) pontos.push_back({"ZOK_PARA_NO_RELATO", linhas[k]});
  }
  return pontos;
}

// The steps on the file `caminho`: just before and just after `chamada` ("link",
// "rename") makes it.
std::vector<Ponto> emVoltaDe(const char *chamada, const QString &caminho) {
  const QString nome = QString::fromLatin1(chamada) + " " + QFileInfo(caminho).fileName();
  return {{"ZOK_PARA_NO_PASSO", "antes " + nome}, {"ZOK_PARA_NO_PASSO", "depois " + nome}};
}

// Kills a run of `papel` at each of `pontos`, where the child stopped; `confere` checks
// what each kill left. A run that ends without reaching its point fails the test.
void mataNosPontos(const char *papel, std::map<QString, QString> parametros, const std::vector<Ponto> &pontos,
                   const std::function<void(const Ponto &, const char *quando)> &confere) {
  parametros["ZOK_PASSOS"] = "1";
  for (const Ponto &p : pontos) {
    std::map<QString, QString> estes = parametros;
    estes[p.variavel] = p.valor;
    const std::string quando = std::string(p.variavel) + "=" + p.valor.toStdString();
    ProcessoFilho filho(papel, estes);
    const bool parou = filho.espera("parado");
    filho.mata();
    EXPECT_TRUE(parou) << quando << ": the run did not stop there\n" << filho.saida().right(600).constData();
    confere(p, quando.c_str());
  }
}

}  // namespace

extern "C" int link(const char *de, const char *para) noexcept {
  static const auto original = reinterpret_cast<ChamadaDeDoisNomes>(::dlsym(RTLD_NEXT, "link"));
  return passaAdiante("link", original, de, para);
}

extern "C" int rename(const char *de, const char *para) noexcept {
  static const auto original = reinterpret_cast<ChamadaDeDoisNomes>(::dlsym(RTLD_NEXT, "rename"));
  return passaAdiante("rename", original, de, para);
}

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
  // Run to its end, the restore brings back the backup's rows; its service lines space
  // the kills.
  const QStringList relato = linhasDoServico("restore", c.parametros(0, c.backup));
  c.confereBanco({"A"}, "run to its end");
  ASSERT_TRUE(c.b.dm.ConectaBanco());
  insereLinha(c.b.dm, "B");
  EXPECT_TRUE(c.b.dm.DesconectaBanco());
  // While the service writes the scratch database, and around the rename that puts it
  // in the database's place: before it the database is the old one, after it the new.
  std::vector<Ponto> pontos = aoLongoDoServico(relato);
  const std::vector<Ponto> troca = emVoltaDe("rename", QFile::decodeName(c.b.dm.databaseName()));
  pontos.insert(pontos.end(), troca.begin(), troca.end());
  mataNosPontos("restore", c.parametros(0, c.backup), pontos, [&c](const Ponto &p, const char *quando) {
    const QStringList esperado = p.valor.startsWith("depois") ? QStringList({"A"}) : QStringList({"A", "B"});
    ASSERT_TRUE(c.b.dm.ConectaBanco()) << quando << ": " << c.b.dm.ultimoErro().toStdString();
    EXPECT_EQ(linhas(c.b.dm), esperado) << quando;
    if (linhas(c.b.dm) == QStringList({"A"})) insereLinha(c.b.dm, "B");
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
  const QString banco = QFile::decodeName(c.b.dm.databaseName());
  const ArquivosManutencao arq = ArquivosDaManutencao(RotaDoBanco(c.b.dm.databaseName()).caminho, QDate(2026, 12, 15));
  // A whole run spaces the kills by its service lines (the backup's and the restore's);
  // its kept copy goes, so that the day starts over.
  const QStringList relato = linhasDoServico("manutencao", c.parametros(0, {}));
  c.confereBanco({"A", "B"}, "run to its end");
  ASSERT_TRUE(QFile::remove(arq.copia));
  // While the services write; around the rename that publishes the backup; around the
  // second name that keeps the old database as today's copy, and the rename that puts
  // the rebuilt one in its place. A kill after the kept copy was made leaves a finished
  // day: each kill starts the day over.
  std::vector<Ponto> pontos = aoLongoDoServico(relato);
  const std::pair<const char *, QString> passos[] = {{"rename", arq.backup}, {"link", arq.copia}, {"rename", banco}};
  for (const auto &[chamada, arquivo] : passos)
    for (const Ponto &p : emVoltaDe(chamada, arquivo)) pontos.push_back(p);
  mataNosPontos("manutencao", c.parametros(0, {}), pontos, [&](const Ponto &, const char *quando) {
    c.confereBanco({"A", "B"}, quando);
    QFile::remove(arq.copia);
  });
  // Run again from the program, the day's maintenance completes.
  ASSERT_TRUE(c.b.dm.ConectaBanco());
  EXPECT_EQ(ExecutaManutencao(c.b.dm, QDate(2026, 12, 15), {}), ResultadoManutencao::Concluida);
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
