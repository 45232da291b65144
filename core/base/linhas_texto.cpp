#include "core/base/linhas_texto.h"

#include <QFile>
#include <stdexcept>

namespace texto {

QList<QByteArray> DivideLinhas(const QByteArray &conteudo) {
  QList<QByteArray> linhas;
  qsizetype inicio = 0;
  const qsizetype n = conteudo.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = conteudo[i];
    if (c != '\r' && c != '\n') continue;
    linhas.append(conteudo.mid(inicio, i - inicio));
    if (c == '\r' && i + 1 < n && conteudo[i + 1] == '\n') ++i;
    inicio = i + 1;
  }
  if (inicio < n) linhas.append(conteudo.mid(inicio));
  return linhas;
}

QList<QByteArray> LeLinhasArquivo(const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error(QStringLiteral("Não foi possível abrir o arquivo %1: %2")
                                 .arg(caminho, f.errorString())
                                 .toStdString());
  const QByteArray conteudo = f.readAll();
  if (f.error() != QFileDevice::NoError)
    throw std::runtime_error(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                                 .arg(caminho, f.errorString())
                                 .toStdString());
  return DivideLinhas(conteudo);
}

}  // namespace texto
