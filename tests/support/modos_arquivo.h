#pragma once
// The permission bits of produced files: a new file readable by the operator only, a
// replaced file keeping the mode it had.

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QString>
#include <functional>
#include <gtest/gtest.h>

// The permission bits of `caminho`, or -1 when it cannot be read.
inline int ModoDe(const QString &caminho) {
  struct stat st {};
  if (::stat(QFile::encodeName(caminho).constData(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

// Writes `caminho` with `grava` as a new file (under the common umask 022), then over
// files of modes 0644 and 0640: 0600 first, then the mode of the file replaced. A link
// planted under the name (to a file elsewhere, or to nothing) is replaced by a new file
// of 0600, what it points to untouched; the temporary files a killed writer of the name
// left beside it go, those of other names stay.
inline void ConfereModos(const QString &caminho, const std::function<void(const QString &)> &grava) {
  const mode_t mascara = ::umask(022);
  const QFileInfo fi(caminho);
  const QString pasta = fi.absolutePath() + QStringLiteral("/");
  const QStringList sobras = {"." + fi.fileName() + ".1f2e3d4c5b6a7980.tmp", "." + fi.fileName() + ".a.tmp"};
  const QStringList alheios = {"." + fi.fileName() + "X.1f2e.tmp", "." + fi.fileName() + ".1f2e.tmp.bak",
                               fi.fileName() + ".1f2e.tmp"};
  for (const QString &n : sobras + alheios) {
    QFile f(pasta + n);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << n.toStdString();
  }
  QFile::remove(caminho);
  grava(caminho);
  EXPECT_EQ(ModoDe(caminho), 0600) << caminho.toStdString() << " (new)";
  for (const QString &n : sobras) EXPECT_FALSE(QFile::exists(pasta + n)) << n.toStdString() << " (leftover)";
  for (const QString &n : alheios) EXPECT_TRUE(QFile::exists(pasta + n)) << n.toStdString() << " (another name)";
  for (const int modo : {0644, 0640}) {
    ASSERT_EQ(::chmod(QFile::encodeName(caminho).constData(), static_cast<mode_t>(modo)), 0);
    grava(caminho);
    EXPECT_EQ(ModoDe(caminho), modo) << caminho.toStdString() << " (replaced)";
  }
  QTemporaryDir fora;
  const QString alvo = fora.filePath("alheio");
  {
    QFile f(alvo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("de outro");
  }
  ASSERT_EQ(::chmod(QFile::encodeName(alvo).constData(), 0644), 0);
  for (const QString &destino : {alvo, fora.filePath("nada")}) {
    QFile::remove(caminho);
    ASSERT_TRUE(QFile::link(destino, caminho));
    grava(caminho);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(caminho).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << caminho.toStdString() << " (over a link)";
    EXPECT_EQ(st.st_mode & 07777, 0600u) << caminho.toStdString() << " (over a link)";
  }
  QFile f(alvo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("de outro"));
  EXPECT_EQ(ModoDe(alvo), 0644);
  EXPECT_FALSE(QFileInfo::exists(fora.filePath("nada")));
  ::umask(mascara);
}
