#pragma once
// Zip archives made by the team-import tests with libzip: each entry's name and bytes.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <utility>
#include <vector>
#include <zip.h>

inline bool GravaZip(const QString &caminho, const std::vector<std::pair<QByteArray, QByteArray>> &entradas) {
  int erro = 0;
  zip_t *z = zip_open(QFile::encodeName(caminho).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
  if (!z) return false;
  for (const auto &[nome, dados] : entradas) {
    // libzip frees the copy once the archive is written.
    void *copia = malloc(static_cast<size_t>(std::max<qsizetype>(1, dados.size())));
    memcpy(copia, dados.constData(), static_cast<size_t>(dados.size()));
    zip_source_t *s = zip_source_buffer(z, copia, static_cast<zip_uint64_t>(dados.size()), 1);
    if (!s || zip_file_add(z, nome.constData(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
      if (s) zip_source_free(s);
      zip_discard(z);
      return false;
    }
  }
  return zip_close(z) == 0;
}

// A team line: the columns of the national team file, each padded to its width.
inline QByteArray LinhaEquipe(const QByteArray &ibge, const QByteArray &cnes, const QByteArray &seq,
                              const QByteArray &area, const QByteArray &nome, const QByteArray &tipo,
                              const QByteArray &inicio, const QByteArray &fim, const QByteArray &ine) {
  auto col = [](const QByteArray &v, int n) { return v.leftJustified(n, ' ', true); };
  return col(ibge, 6) + col(cnes, 7) + col(seq, 8) + col(area, 4) + col(nome, 60) + col(tipo, 2) + col(inicio, 8) +
         col(fim, 8) + col(ine, 10);
}
