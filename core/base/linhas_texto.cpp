/*
 * Splits text into lines on any of the three line-end conventions.
 */
#include "core/base/linhas_texto.h"

QList<QByteArray> DivideLinhas(const QByteArray &conteudo) {
  QList<QByteArray> linhas;
  const qsizetype n = conteudo.size();
  qsizetype inicio = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char c = conteudo[i];
    if (c != '\r' && c != '\n') continue;
    linhas.append(conteudo.mid(inicio, i - inicio));
    // Only CR followed by LF counts as a single line end, so "A\r\rB" gives "A", "" and "B".
    if (c == '\r' && i + 1 < n && conteudo[i + 1] == '\n') ++i;
    inicio = i + 1;
  }
  if (inicio < n) linhas.append(conteudo.mid(inicio));
  return linhas;
}
