// Writes the fuzzer's seed corpus: small valid files of the layouts the reader meets
// (dBASE III, with memo, FoxPro header), several blocks, deleted records, no records.

#include <QDir>
#include <cstdio>

#include "tests/support/dbf_writer.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "use: dbf_semente FOLDER\n");
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  EscritorDbf pa(
      {{"PA_ID", 'C', 9}, {"PA_DV", 'C', 1}, {"PA_TOTAL", 'N', 12, 2}, {"PA_DC", 'C', 60}, {"PA_CMP", 'C', 6}});
  pa.registro({"030101012", "7", "123.45", "CONSULTA", "202401"}).registro({"030101020", "1", "", "VISITA", "202402"});
  pa.grava(dir.filePath("s_pa.dbf"));
  pa.versao(0x30).grava(dir.filePath("fox.dbf"));
  pa.versao(0x83).grava(dir.filePath("memo.dbf"));

  EscritorDbf blocos({{"N", 'C', 5}, {"RESTO", 'C', 94}});
  for (int i = 1; i <= 170; ++i) blocos.registro({QByteArray::number(i), "x"}, i % 7 == 0);
  blocos.grava(dir.filePath("blocos.dbf"));

  EscritorDbf({{"CEP", 'C', 8}, {"MUNICIPIO", 'C', 6}}).grava(dir.filePath("vazio.dbf"));

  EscritorDbf cdn({{"CDN_TB", 'C', 2}, {"CDN_IT", 'C', 8}, {"CDN_DSCR", 'C', 40}, {"cdn_tb", 'C', 2}});
  cdn.registro({"55", "1", "202401A", "55"}).registro({"07", "2", "OUTRA", "07"});
  cdn.grava(dir.filePath("cdn.dbf"));
  return 0;
}
