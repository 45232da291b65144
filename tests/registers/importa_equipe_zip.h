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
    // libzip frees the copy once the archive is written; an empty entry has none (libzip
    // would not free a buffer of no bytes).
    void *copia = nullptr;
    if (!dados.isEmpty()) {
      copia = malloc(static_cast<size_t>(dados.size()));
      memcpy(copia, dados.constData(), static_cast<size_t>(dados.size()));
    }
    zip_source_t *s = zip_source_buffer(z, copia, static_cast<zip_uint64_t>(dados.size()), copia ? 1 : 0);
    if (!s || zip_file_add(z, nome.constData(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
      if (s) zip_source_free(s);
      zip_discard(z);
      return false;
    }
  }
  return zip_close(z) == 0;
}

// An archive of one entry of `tamanho` bytes, all `byte`, compressed as it is generated:
// neither the test nor libzip holds the entry.
inline bool GravaZipRepetido(const QString &caminho, const QByteArray &nome, zip_uint64_t tamanho, char byte) {
  struct Gerador {
    zip_uint64_t tamanho, feitos;
    char byte;
    zip_error_t erro;
  };
  auto le = [](void *estado, void *dados, zip_uint64_t n, zip_source_cmd_t cmd) -> zip_int64_t {
    auto *g = static_cast<Gerador *>(estado);
    switch (cmd) {
      case ZIP_SOURCE_OPEN: g->feitos = 0; return 0;
      case ZIP_SOURCE_READ: {
        const zip_uint64_t k = std::min(n, g->tamanho - g->feitos);
        memset(dados, g->byte, static_cast<size_t>(k));
        g->feitos += k;
        return static_cast<zip_int64_t>(k);
      }
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(dados);
        zip_stat_init(st);
        st->size = g->tamanho;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&g->erro, dados, n);
      case ZIP_SOURCE_FREE:
        zip_error_fini(&g->erro);
        delete g;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
      default: return -1;
    }
  };
  int erro = 0;
  zip_t *z = zip_open(QFile::encodeName(caminho).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
  if (!z) return false;
  auto *g = new Gerador{tamanho, 0, byte, {}};
  zip_error_init(&g->erro);
  zip_source_t *s = zip_source_function(z, le, g);
  if (!s) {
    zip_error_fini(&g->erro);
    delete g;
  }
  if (!s || zip_file_add(z, nome.constData(), s, ZIP_FL_OVERWRITE) < 0) {
    if (s) zip_source_free(s);
    zip_discard(z);
    return false;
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

// A team file of competence 201402: its header and `equipes` team lines (sequences 1, 2,
// ...), each line ended by CR LF.
inline QByteArray ArquivoDeEquipes(int equipes) {
  QByteArray texto = "201402\r\n";
  for (int i = 1; i <= equipes; ++i)
    texto += LinhaEquipe("355030", "1234560", QByteArray::number(i), "1", "EQUIPE " + QByteArray::number(i), "01",
                         "20140101", "", "") +
             "\r\n";
  return texto;
}

// Makes the archive at `caminho` (one entry, written by the functions above) state
// `tamanho` as its entry's uncompressed size, in the local header and the central
// directory, whatever the entry holds.
inline bool DeclaraTamanho(const QString &caminho, quint32 tamanho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadWrite)) return false;
  QByteArray tudo = f.readAll();
  auto poe = [&tudo, tamanho](qsizetype onde) {
    if (onde < 0 || onde + 4 > tudo.size()) return false;
    for (int i = 0; i < 4; ++i) tudo[onde + i] = static_cast<char>((tamanho >> (8 * i)) & 0xFF);
    return true;
  };
  const qsizetype local = tudo.indexOf(QByteArray("PK\x03\x04", 4));
  const qsizetype central = tudo.lastIndexOf(QByteArray("PK\x01\x02", 4));
  if (local < 0 || central < 0 || !poe(local + 22) || !poe(central + 24)) return false;
  return f.seek(0) && f.write(tudo) == tudo.size();
}
