/*
 * Checks line splitting: CR LF, a lone CR and a lone LF each end one line, a final break adds no
 * empty line, and every other byte is kept. The in-memory DivisorLinhas, texto::DivideLinhas and
 * the file reader LeitorLinhas must all agree, even when a CR LF straddles the reader's 64 KiB
 * block. LeitorLinhas's per-line byte limit, its two flags on dropped bytes and its error for a
 * missing file are checked too.
 */
#include "core/base/divisor_linhas.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <stdexcept>
#include <tuple>

namespace {

QList<QByteArray> Divide(const QByteArray &t) {
  DivisorLinhas d(t);
  QByteArrayView l;
  QList<QByteArray> r;
  while (d.proxima(l)) r.push_back(l.toByteArray());
  EXPECT_EQ(DivisorLinhas::Conta(t), r.size());
  EXPECT_EQ(texto::DivideLinhas(t), r);  // the whole list at once gives the same lines
  return r;
}

}  // namespace

TEST(DivisorLinhas, QuebrasDeLinha) {
  const struct {
    QByteArray texto;
    QList<QByteArray> linhas;
  } casos[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r\r\n", {"a", ""}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then a lone CR
      {"\r\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {QByteArray("a\0b\r\n", 5), {QByteArray("a\0b", 3)}},
      {" x \t\xE9\r\n", {" x \t\xE9"}},  // bytes as they are
  };
  QTemporaryDir dir;
  const QString arquivo = dir.filePath("t.txt");
  for (const auto &c : casos) {
    EXPECT_EQ(Divide(c.texto), c.linhas) << c.texto.toPercentEncoding().constData();
    // Read from a file as a stream, the text placed across the reader's block boundary
    // (64 KiB) at every offset that can split a CR LF.
    for (qsizetype antes = 0; antes < 4; ++antes) {
      // The first line plus its LF ends antes bytes before the 64 KiB edge, so that edge falls
      // antes bytes into the case text; for antes 1 it falls after the text's first byte.
      const QByteArray primeira(64 * 1024 - antes - 1, 'x');
      QFile f(arquivo);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(primeira + "\n" + c.texto);
      f.close();
      // The 1 MiB limit exceeds every line here, so the first line, up to 65 535 bytes, comes back
      // whole.
      LeitorLinhas leitor(arquivo, 1 << 20);
      QList<QByteArray> lidas;
      for (QByteArray l; leitor.proxima(l);) lidas.push_back(l);
      EXPECT_EQ(lidas, QList<QByteArray>{primeira} + c.linhas)
          << antes << " " << c.texto.toPercentEncoding().constData();
      EXPECT_EQ(LeitorLinhas::Conta(arquivo), lidas.size());
    }
  }
}

TEST(DivisorLinhas, OLeitorGuardaOInicioDeCadaLinha) {
  QTemporaryDir dir;
  QFile f(dir.filePath("a.txt"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("abcdef\nabc \t \nab\n   z\n" + QByteArray(200 * 1024, ' ') + "y\nab\tc\nabc\x7F\n" +
          QByteArray(100 * 1024, ' ') + "\x01\n");
  f.close();
  // At most 3 bytes of each line are kept. Per the expectations, dropped text sets the first flag,
  // a dropped tab or 0x01 sets only the second, 0x7F sets both, and blanks set neither, even when
  // the text lies 200 KiB past the cut.
  LeitorLinhas leitor(f.fileName(), 3);
  // Each line's kept bytes, then whether text and a control byte follow them.
  using Lida = std::tuple<QByteArray, bool, bool>;
  const QList<Lida> esperado = {{"abc", true, false}, {"abc", false, true}, {"ab", false, false},
                                {"   ", true, false}, {"   ", true, false}, {"ab\t", true, false},
                                {"abc", true, true},  {"   ", false, true}};
  QList<Lida> lidas;
  for (QByteArray l; leitor.proxima(l);) lidas.push_back({l, leitor.textoAlem(), leitor.controleAlem()});
  EXPECT_EQ(lidas, esperado);
  // Constructing on a missing file throws std::runtime_error whose text names the file.
  try {
    LeitorLinhas falta(dir.filePath("falta.txt"), 3);
    FAIL() << "no error";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(QString::fromStdString(e.what()).indexOf(QStringLiteral("falta.txt")), -1);
  }
}
