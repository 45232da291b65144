#pragma once
// What the tests of the streaming readers measure: the process's peak resident memory,
// and a large file written in blocks, so that the test itself never holds it.

#include <QByteArray>
#include <QFile>
#include <QString>

// Starts this process's peak resident memory again from its present size, so that what
// earlier tests of the process took does not hide what follows. False where the system
// does not allow it.
inline bool ZeraPicoMemoria() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// The peak resident memory of this process since the last ZeraPicoMemoria, in bytes
// (-1 when unknown).
inline qint64 PicoMemoria() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (QByteArray l = f.readLine(); !l.isEmpty(); l = f.readLine())
    if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  return -1;
}

// Writes `inicio`, then `bloco` `vezes` times, then `fim`, to `caminho`. False on failure.
inline bool EscreveRepetido(const QString &caminho, const QByteArray &inicio, const QByteArray &bloco, int vezes,
                            const QByteArray &fim) {
  QFile f(caminho);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(inicio) != inicio.size()) return false;
  for (int i = 0; i < vezes; ++i)
    if (f.write(bloco) != bloco.size()) return false;
  return f.write(fim) == fim.size() && f.flush();
}
