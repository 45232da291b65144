/*
 * Reads the 64-digit digest at the start of a published text and compares it with the SHA-256 of a
 * whole file. Either side failing (text not parsed, file not read) gives an empty digest, and an
 * empty digest never counts as a match.
 */
#include "core/base/digesto_arquivo.h"

#include <QCryptographicHash>
#include <QFile>

namespace {
bool hexa(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
}  // namespace

QByteArray DigestoPublicado(const QByteArray &texto) {
  qsizetype i = 0;
  while (i < texto.size() && static_cast<unsigned char>(texto[i]) <= 0x20) ++i;
  if (texto.size() - i < 64) return {};
  const QByteArray d = texto.mid(i, 64);
  for (char c : d)
    if (!hexa(c)) return {};
  // A hex digit right after the 64 means a longer number, which is refused; a blank or any other
  // byte there is allowed.
  if (texto.size() > i + 64 && hexa(texto[i + 64])) return {};
  return d.toLower();
}

QByteArray DigestoArquivo(const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash h(QCryptographicHash::Sha256);
  // atEnd catches a read that stopped early and so hashed only part of the file.
  if (!h.addData(&f) || !f.atEnd()) return {};
  return h.result().toHex();
}

bool ArquivoConfere(const QString &caminho, const QByteArray &publicado) {
  const QByteArray esperado = DigestoPublicado(publicado);
  if (esperado.isEmpty()) return false;
  return DigestoArquivo(caminho) == esperado;
}
