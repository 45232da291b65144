/*
 * Splits text into lines in two ways. DivisorLinhas walks a view held in memory. LeitorLinhas
 * reads a file in 64 KiB blocks and keeps only a prefix of each line. pos_ and fim_ mark the
 * unread part of its current block. depoisDeCr_ carries a CR that ended a block into the next one,
 * so that an LF opening that block adds no empty line.
 */
#include "core/base/divisor_linhas.h"

#include <QFile>
#include <algorithm>
#include <stdexcept>

bool DivisorLinhas::proxima(QByteArrayView &linha) {
  const qsizetype n = texto_.size();
  if (pos_ >= n) return false;
  const char *base = texto_.data();
  qsizetype fim = pos_;
  while (fim < n && base[fim] != '\n' && base[fim] != '\r') ++fim;
  linha = texto_.sliced(pos_, fim - pos_);
  if (fim < n) {
    // Example: "a\r\nb" gives "a" then "b", while "a\r\rb" gives "a", an empty line, then "b".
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

LeitorLinhas::LeitorLinhas(const QString &caminho, qsizetype guardados)
    : arquivo_(caminho), guardados_(guardados), bloco_(64 * 1024, Qt::Uninitialized) {
  if (!arquivo_.open(QIODevice::ReadOnly))
    throw std::runtime_error(
        QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(caminho, arquivo_.errorString()).toStdString());
}

bool LeitorLinhas::enche() {
  const qint64 lidos = arquivo_.read(bloco_.data(), bloco_.size());
  if (lidos < 0)
    throw std::runtime_error(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                                 .arg(arquivo_.fileName(), arquivo_.errorString())
                                 .toStdString());
  pos_ = 0;
  fim_ = static_cast<qsizetype>(lidos);
  // The digest receives every byte read, including line breaks and bytes past guardados.
  if (resumo_) resumo_->addData(QByteArrayView(bloco_.constData(), fim_));
  return lidos > 0;
}

bool LeitorLinhas::proxima(QByteArray &linha) {
  linha.clear();
  textoAlem_ = false;
  controleAlem_ = false;
  bool comecou = false;
  for (;;) {
    if (pos_ == fim_ && !enche()) return comecou;
    const char *b = bloco_.constData();
    if (depoisDeCr_) {
      depoisDeCr_ = false;
      // If that LF was the block's last byte, the loop refills the block before scanning.
      if (b[pos_] == '\n' && ++pos_ == fim_) continue;
    }
    qsizetype i = pos_;
    while (i < fim_ && b[i] != '\n' && b[i] != '\r') ++i;
    // With guardados 3 and a 5-byte line, cabe is 3; the other 2 bytes are only scanned to set the
    // two flags.
    const qsizetype cabe = std::min(i - pos_, std::max<qsizetype>(0, guardados_ - linha.size()));
    linha.append(b + pos_, cabe);
    // The scan stops once both flags are set, since nothing further can change them.
    for (qsizetype j = pos_ + cabe; j < i && !(textoAlem_ && controleAlem_); ++j) {
      const auto c = static_cast<unsigned char>(b[j]);
      if (c > 0x20) textoAlem_ = true;
      if (c < 0x20 || c == 0x7F) controleAlem_ = true;
    }
    // comecou makes a last line without a break still count. End of file right after a break gives
    // false, so no empty line is added.
    comecou = comecou || i > pos_;
    if (i < fim_) {
      depoisDeCr_ = b[i] == '\r';
      pos_ = i + 1;
      return true;
    }
    pos_ = i;
  }
}

qsizetype LeitorLinhas::Conta(const QString &caminho) {
  // guardados 0 keeps no byte of any line, so counting holds only one block in memory.
  LeitorLinhas leitor(caminho, 0);
  QByteArray linha;
  qsizetype n = 0;
  while (leitor.proxima(linha)) ++n;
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

}  // namespace texto
