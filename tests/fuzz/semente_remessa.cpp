// Writes the remittance fuzzer's seed corpus: small files of every layout the export
// writes (old, "02"/"03", with the health-team identifier), line ends of each kind.

#include <QDir>
#include <QFile>
#include <cstdio>

#include "exchange/remessa.h"

namespace {

// Builds one data line with fixed field values; only the organization code and the competence
// vary, so the lines of a file differ only in those two.
remessa::LinhaRemessa Linha(const char *org, const QByteArray &cmp) {
  remessa::LinhaRemessa l;
  l.uid = "1234567";
  l.cmp = cmp;
  l.cnsmed = "123456789012345";
  l.cbo = "225125";
  l.flh = "001";
  l.seq = "01";
  l.pa = "0301010072";
  l.cnspac = "700000000000005";
  l.idade = "034";
  l.qtP = "3";
  l.nmpac = "JOSE";
  l.ine = "0000123456";
  l.org = org;
  return l;
}

// Writes a header and three data lines, each followed by the given line end. The third line always
// carries competence 201001, whatever cmp is. When novo is set, the layout is the one LayoutPara
// picks for cmp; otherwise it is the old layout. Returns false if the file cannot be opened or is
// not fully written.
bool Grava(const QDir &dir, const char *nome, const QByteArray &cmp, bool novo, const char *fim) {
  const remessa::Controle ctr{cmp, "SECRETARIA", "SS", "123", "DESTINO", "M"};
  const remessa::Layout layout = novo ? remessa::LayoutPara(cmp, true) : remessa::Layout::Antigo;
  QByteArray t = remessa::RegistroCabecalho(ctr, 3, 1, 1111, novo, "02.90") + fim;
  t += remessa::RegistroLinha(Linha("ZKI", cmp), layout, false) + fim;
  t += remessa::RegistroLinha(Linha("ZOK", cmp), layout, false) + fim;
  t += remessa::RegistroLinha(Linha("ZOK", "201001"), layout, false) + fim;
  QFile f(dir.filePath(nome));
  return f.open(QIODevice::WriteOnly) && f.write(t) == t.size();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "use: remessa_semente FOLDER\n");
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  // The && chain stops at the first file that fails. Later files are then not written, and the
  // exit code is 1.
  const bool ok = Grava(dir, "antigo.txt", "201207", false, "\r\n") && Grava(dir, "atual.txt", "201507", true, "\n") &&
                  Grava(dir, "ine.txt", "201512", true, "\r\n") && Grava(dir, "cr.txt", "201601", true, "\r");
  return ok ? 0 : 1;
}
