// A produced file whose writing or publishing fails leaves the earlier file of its name
// whole and says so in Portuguese; links under its names are never followed; what a
// killed writer left beside it goes with the next writer of the name.

#include "core/base/arquivo_saida.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>

#include "tests/support/falha_provocada.h"
#include "tests/support/modos_arquivo.h"

namespace {

QByteArray conteudo(const QString &caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(não abre)");
}

void grava(const QString &caminho, const QByteArray &dados) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(dados), dados.size());
}

std::string texto(const QString &s) { return s.toStdString(); }

}  // namespace

TEST(ArquivoSaida, AFailingCallLeavesTheEarlierFileWhole) {
  struct Caso {
    const char *chamada;
    int erro;
  } casos[] = {{"write", ENOSPC}, {"fsync", EIO}, {"close", EIO}, {"rename", EROFS}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.chamada);
    QTemporaryDir pasta;
    const QString final = pasta.filePath("REMESSA.TXT");
    grava(final, "a remessa anterior\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(final).constData(), 0640), 0);
    FalhaProvocada falha({{c.chamada, 0, c.erro}});
    const std::string erro = erroDe([&] {
      ArquivoSaida arq(final);
      arq.escreve(QByteArray(200000, 'x'));  // past the buffer: written before the end
      arq.escreve("fim\r\n");
      arq.conclui();
    });
    EXPECT_EQ(falha.falhas(), 1);
    EXPECT_EQ(erro, texto("Não foi possível gravar o arquivo " + final + ": " + std::strerror(c.erro)));
    EXPECT_EQ(conteudo(final), QByteArray("a remessa anterior\r\n"));
    EXPECT_EQ(ModoDe(final), 0640);
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"REMESSA.TXT"});
  }
}

// A file another process wrote (the engine's backup) put in place: a failure leaves the
// earlier file, and the temporary one for the caller to delete.
TEST(ArquivoSaida, FailedPublishingLeavesTheEarlierFileAndTheTemporary) {
  struct Caso {
    const char *chamada;
    const char *frase;
  } casos[] = {{"fsync", "Não foi possível gravar o arquivo "},
               {"fchmod", "Não foi possível proteger o arquivo "},
               {"rename", "Não foi possível gravar o arquivo "}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.chamada);
    QTemporaryDir pasta;
    const QString final = pasta.filePath("BACKUP.GDK");
    grava(final, "o backup anterior");
    ASSERT_EQ(::chmod(QFile::encodeName(final).constData(), 0600), 0);
    const QString temporario = ArquivoSaida::NomeTemporario(final);
    grava(temporario, "o backup novo");
    ASSERT_EQ(::chmod(QFile::encodeName(temporario).constData(), 0644), 0);  // mode to change: fchmod runs
    FalhaProvocada falha({{c.chamada, 0, EIO}});
    const std::string erro = erroDe([&] { ArquivoSaida::Publica(temporario, final); });
    EXPECT_EQ(falha.falhas(), 1);
    EXPECT_EQ(erro, texto(QString::fromUtf8(c.frase) + final + ": " + std::strerror(EIO)));
    EXPECT_EQ(conteudo(final), QByteArray("o backup anterior"));
    EXPECT_EQ(ModoDe(final), 0600);
    EXPECT_EQ(conteudo(temporario), QByteArray("o backup novo"));
  }
}

// A link (to a file elsewhere, or to nothing) or a folder under the temporary name is
// never put in place: the final name would point out of its folder.
TEST(ArquivoSaida, PublishingRefusesAnythingButARegularFile) {
  QTemporaryDir pasta;
  QTemporaryDir fora;
  const QString alvo = fora.filePath("alheio.GDB");
  grava(alvo, "um arquivo de outro");
  const QString final = pasta.filePath("ZOKMAG.GDB");
  grava(final, "o banco");
  struct Caso {
    const char *nome;
    std::function<void(const QString &)> planta;
    const char *motivo;
  } casos[] = {
      {"link", [&](const QString &t) { ASSERT_TRUE(QFile::link(alvo, t)); }, " é um link simbólico"},
      {"dangling", [&](const QString &t) { ASSERT_TRUE(QFile::link(fora.filePath("nada"), t)); },
       " é um link simbólico"},
      {"folder", [](const QString &t) { ASSERT_TRUE(QDir().mkdir(t)); }, " não é um arquivo comum"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    const QString temporario = pasta.filePath("ZOKMAG.GDB.tmp");
    c.planta(temporario);
    EXPECT_EQ(erroDe([&] { ArquivoSaida::Publica(temporario, final); }),
              texto(QString::fromUtf8("Não foi possível gravar o arquivo ") + final + ": " + temporario +
                    QString::fromUtf8(c.motivo)));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(final).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(conteudo(final), QByteArray("o banco"));
    EXPECT_EQ(conteudo(alvo), QByteArray("um arquivo de outro"));
    EXPECT_FALSE(QFileInfo::exists(fora.filePath("nada")));
    QFile::remove(temporario);
    QDir().rmdir(temporario);
  }
}

// Two writers of one name at once: the second takes the first one's temporary file for
// no leftover, and both files come out whole, the last one published staying.
TEST(ArquivoSaida, AWriterAtWorkKeepsItsTemporaryFile) {
  QTemporaryDir pasta;
  const QString final = pasta.filePath("ZOKMAG.ini");
  ArquivoSaida primeiro(final);
  primeiro.escreve("primeiro");
  {
    ArquivoSaida segundo(final);
    segundo.escreve("segundo");
    segundo.conclui();
  }
  EXPECT_NO_THROW(primeiro.conclui());
  EXPECT_EQ(conteudo(final), QByteArray("primeiro"));
}
