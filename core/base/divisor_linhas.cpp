#include "core/base/divisor_linhas.h"

#include <QFile>
#include <stdexcept>

bool DivisorLinhas::proxima(QByteArrayView &linha) {
  const qsizetype n = texto_.size();
  if (pos_ >= n) return false;
  const char *base = texto_.data();
  qsizetype fim = pos_;
  while (fim < n && base[fim] != '\n' && base[fim] != '\r') ++fim;
  linha = texto_.sliced(pos_, fim - pos_);
  if (fim < n) {
    if (base[fim] == '\r' && fim + 1 < n && base[fim + 1] == '\n') ++fim;  // CR LF
    ++fim;
  }
  pos_ = fim;
  return true;
}

qsizetype DivisorLinhas::Conta(QByteArrayView texto) {
  DivisorLinhas d(texto);
  QByteArrayView l;
  qsizetype n = 0;
  while (d.proxima(l)) ++n;
  return n;
}

namespace texto {

QList<QByteArray> DivideLinhas(const QByteArray &conteudo) {
  QList<QByteArray> linhas;
  DivisorLinhas divisor(conteudo);
  QByteArrayView linha;
  while (divisor.proxima(linha)) linhas.append(linha.toByteArray());
  return linhas;
}

QList<QByteArray> LeLinhasArquivo(const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error(
        QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(caminho, f.errorString()).toStdString());
  const QByteArray conteudo = f.readAll();
  if (f.error() != QFileDevice::NoError)
    throw std::runtime_error(
        QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(caminho, f.errorString()).toStdString());
  return DivideLinhas(conteudo);
}

}  // namespace texto
