#pragma once
// An answer of a server kept whole in memory, up to a bound: the transfers over libcurl
// whose whole answer is read at once (the register's documents, the update server's
// listings and digests). Past the bound nothing more is kept and the transfer ends with
// a write error; grandeDemais then tells why.
//
//   MemoriaLimitada m{16 * 1024 * 1024};
//   curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &MemoriaLimitada::Recebe);
//   curl_easy_setopt(c, CURLOPT_WRITEDATA, &m);

#include <QByteArray>
#include <cstddef>

struct MemoriaLimitada {
  explicit MemoriaLimitada(qsizetype limite) : maximo(limite) {}

  qsizetype maximo;
  QByteArray dados;
  bool grandeDemais = false;

  // libcurl's write callback (the object as its user data): the bytes taken, or 0 once
  // they would pass the bound.
  static size_t Recebe(char *bytes, size_t tamanho, size_t n, void *memoria);
};
