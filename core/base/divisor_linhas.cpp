#include "core/base/divisor_linhas.h"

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
