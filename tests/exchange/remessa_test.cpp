/*
 * Tests the remittance record writer byte by byte: the layout picked by competence month, header
 * and line records in each layout, fields cut or zero-filled to their columns, unreadable
 * quantities, the control field, the sheet count and the file names. Consolidada gives a line of
 * origin ZKC and Ctr a control record; tests copy and change them.
 */
#include "exchange/remessa.h"

#include <gtest/gtest.h>

using namespace remessa;

namespace {

LinhaRemessa Consolidada() {
  LinhaRemessa l;
  l.uid = "1234567";
  l.cmp = "201512";
  l.cbo = "225125";
  l.flh = "1";
  l.seq = "2";
  l.pa = "301010072";
  l.idade = "7";
  l.qtP = "5";
  l.org = "ZKC";
  return l;
}

Controle Ctr() { return {"201512", "SECRETARIA MUNICIPAL", "SP", "123456789012", "ORGAO EMISSOR", "M"}; }

}  // namespace

// 201207 takes the old layout unless the second argument is true; from 201208 on it is Atual, and
// 201508 with the flag gives AtualComIne.
TEST(Remessa, LayoutPorCompetencia) {
  EXPECT_EQ(LayoutPara("201207", false), Layout::Antigo);
  EXPECT_EQ(LayoutPara("201207", true), Layout::Atual);
  EXPECT_EQ(LayoutPara("201208", false), Layout::Atual);
  EXPECT_EQ(LayoutPara("201507", false), Layout::Atual);
  EXPECT_EQ(LayoutPara("201508", true), Layout::AtualComIne);
}

TEST(Remessa, CabecalhoByteAByte) {
  const QByteArray esperado = QByteArray("01#ZOK#201512000004000002") + "1292" + "SECRETARIA MUNICIPAL          " +
                              "SP    " + "12345678901200" + "ORGAO EMISSOR                           " + "M" + "D" +
                              "02.90";
  // The counts are written as 000004 and 000002 for 3 and 2. The header without the flag is the
  // same bytes less the leading "01", 124 against 126.
  const QByteArray r = RegistroCabecalho(Ctr(), 3, 2, 1292, true, "02.90");
  EXPECT_EQ(r, esperado);
  EXPECT_EQ(r.size(), 126);
  const QByteArray antigo = RegistroCabecalho(Ctr(), 3, 2, 1292, false, "02.90");
  EXPECT_EQ(antigo, esperado.mid(2));
  EXPECT_EQ(antigo.size(), 124);

  Controle longo = Ctr();
  longo.cgc = "1234567890123456";
  // A 16-digit cgc is cut to its 14 columns at offset 65; counts 0 and 0 come out as 000001 and
  // 000000.
  EXPECT_EQ(RegistroCabecalho(longo, 0, 0, 1111, true, "02.90").mid(65, 14), "12345678901234");
  EXPECT_EQ(RegistroCabecalho(longo, 0, 0, 1111, true, "02.90").mid(13, 16), "0000010000001111");
}

TEST(Remessa, ConsolidadaByteAByte) {
  const LinhaRemessa l = Consolidada();
  // In Atual the age "7" becomes "007" and the quantity "5" becomes "000005"; in AtualComIne with
  // true the age is left-aligned as "7  ".
  EXPECT_EQ(RegistroLinha(l, Layout::Atual, false), QByteArray("021234567201512225125001020301010072007000005ZOK"));
  EXPECT_EQ(RegistroLinha(l, Layout::AtualComIne, true),
            QByteArray("0212345672015122251250010203010100727  000005ZOK"));
}

TEST(Remessa, LarguraDosRegistrosECortes) {
  LinhaRemessa l = Consolidada();
  l.org = "ZKI";
  l.nmpac = QByteArray(40, 'N');  // longer than its 30 columns: cut
  l.ine = "0000123456";
  const QByteArray r = RegistroLinha(l, Layout::Atual, false);
  // Origin ZKI gives a record starting "03" of 328 bytes; AtualComIne adds the 10-digit INE at the
  // end, 338.
  EXPECT_EQ(r.size(), 328);
  EXPECT_EQ(r.left(2), "03");
  EXPECT_EQ(r.mid(112, 30), QByteArray(30, 'N'));
  EXPECT_EQ(r.mid(142, 8), QByteArray(8, ' '));
  const QByteArray ine = RegistroLinha(l, Layout::AtualComIne, false);
  EXPECT_EQ(ine.size(), 338);
  EXPECT_EQ(ine.right(10), "0000123456");

  const QByteArray antigo = RegistroLinha(l, Layout::Antigo, false);
  EXPECT_EQ(antigo.size(), 158);
  EXPECT_EQ(antigo.left(13), "1234567201512");
  EXPECT_EQ(antigo.mid(83, 3), "7  ");
  EXPECT_EQ(antigo.mid(148, 1), "I");
  l.org = "ZKC";
  EXPECT_EQ(RegistroLinha(l, Layout::Antigo, false).mid(148, 1), "C");
}

TEST(Remessa, QuantidadeIlegivelViraZeros) {
  struct Caso {
    QByteArray qt;
    bool nula;
  };
  for (const Caso &c : {Caso{"abc", false}, Caso{"1000000", false}, Caso{"-3", false}, Caso{"", true}}) {
    LinhaRemessa l = Consolidada();
    l.qtP = c.qt;
    l.qtPNula = c.nula;
    const QByteArray r = RegistroLinha(l, Layout::Atual, false);
    EXPECT_EQ(r.size(), 48) << c.qt.constData();
    EXPECT_EQ(r.mid(39, 6), "000000") << c.qt.constData();
    // only the procedure code counts: 301010072 mod 1111 = 176
    EXPECT_EQ(CampoControle({l}), 1111 + 176) << c.qt.constData();
  }
}

TEST(Remessa, CampoControleEFolhas) {
  EXPECT_EQ(CampoControle({}), 1111);
  EXPECT_EQ(ContaFolhas({}), 0);
  LinhaRemessa l = Consolidada();
  l.pa = "0301010072";
  // The leading zero changes the sum: 1292 here against 1287 for "301010072".
  EXPECT_EQ(CampoControle({l}), 1292);

  LinhaRemessa outraFolha = l;
  outraFolha.flh = "2";
  LinhaRemessa outraOrigem = l;
  outraOrigem.org = "ZKI";
  // A sheet counts each time sheet or origin differs from the line before: l, l, outraFolha, l,
  // outraOrigem gives 1+0+1+1+1 = 4.
  EXPECT_EQ(ContaFolhas({l, l, outraFolha, l, outraOrigem}), 4);
}

TEST(Remessa, NomesDeArquivo) {
  // The short name is padded with '-' to six after "PA"; NomeSeis trims blanks and keeps six
  // characters.
  EXPECT_EQ(NomeArquivoRemessa("ab", "MAR"), "PAab----.MAR");
  EXPECT_EQ(NomeArquivoRemessa("PAB1", "DEZ"), "PAPAB1--.DEZ");
  EXPECT_EQ(NomeRelatorio("PAB1"), "REPAB1--.PRN");
  EXPECT_EQ(NomeSeis(" abcdefgh "), "abcdef");
  EXPECT_TRUE(NomeValido("Ab_9-"));
  for (const char *ruim : {"../x", "a/b", "a.b", "a b"}) EXPECT_FALSE(NomeValido(ruim)) << ruim;
}
