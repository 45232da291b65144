#pragma once
// The permission bits of produced files: a new file readable by the operator only, a
// replaced file keeping the mode it had.

#include <sys/stat.h>

#include <QFile>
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
// files of modes 0644 and 0640: 0600 first, then the mode of the file replaced.
inline void ConfereModos(const QString &caminho, const std::function<void(const QString &)> &grava) {
  const mode_t mascara = ::umask(022);
  QFile::remove(caminho);
  grava(caminho);
  EXPECT_EQ(ModoDe(caminho), 0600) << caminho.toStdString() << " (new)";
  for (const int modo : {0644, 0640}) {
    ASSERT_EQ(::chmod(QFile::encodeName(caminho).constData(), static_cast<mode_t>(modo)), 0);
    grava(caminho);
    EXPECT_EQ(ModoDe(caminho), modo) << caminho.toStdString() << " (replaced)";
  }
  ::umask(mascara);
}
