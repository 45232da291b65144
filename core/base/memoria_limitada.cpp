/*
 * Implements the bounded libcurl write callback.
 */
#include "core/base/memoria_limitada.h"

size_t MemoriaLimitada::Recebe(char *bytes, size_t tamanho, size_t n, void *memoria) {
  auto *m = static_cast<MemoriaLimitada *>(memoria);
  const size_t total = tamanho * n;
  // A chunk that would pass maximo is refused whole, and the flag refuses every later one;
  // returning 0 makes libcurl abort the transfer.
  if (m->grandeDemais || total > static_cast<size_t>(m->maximo - m->dados.size())) {
    m->grandeDemais = true;
    return 0;
  }
  m->dados.append(bytes, static_cast<qsizetype>(total));
  return total;
}
