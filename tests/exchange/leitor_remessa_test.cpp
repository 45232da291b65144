// The reading of remittance files without a database: the header's dispatch, the
// competence window, the cut of each layout (the records the export writes read back)
// and the refusal list.

#include "exchange/leitor_remessa.h"

#include <gtest/gtest.h>

using namespace leitura_remessa;

namespace {

// Builds the refusal expected for a header of another system's file by putting the given system
// name between the two fixed parts, so each case only supplies that name.
QString Cancelada(const char *sistema) {
  return QString::fromUtf8("Atenção, Arquivo gerado pelo ") + sistema +
         QString::fromUtf8(" não deve ser importado\" \rImportação Cancelada");
}
// Expected for a header that matches no known form, as the empty, binary and "02" cases show.
const QString kCorrompido =
    QString::fromUtf8("Atenção, O Cabeçalho do arquivo esta corrompido!\" \rImportação Cancelada");
// Expected for a header of the right form whose competence differs from the working one passed to
// LeCabecalho.
const QString kOutraCompetencia =
    QString::fromUtf8("Atenção, A competência do arquivo é diferente da competência atual!\rImportação Cancelada");

// One line with every field filled, so the same fixture serves both layouts. org "ZKI" makes it
// individualized, and the tests switch it to "ZOK" for a consolidated line. The two leading blanks
// of nmpac check that the name keeps its blanks on reading.
remessa::LinhaRemessa Individualizada(const QByteArray &cmp) {
  remessa::LinhaRemessa l;
  l.uid = "1234567";
  l.cmp = cmp;
  l.cnsmed = "123456789012345";
  l.cbo = "225125";
  l.dtaten = "20150310";
  l.flh = "001";
  l.seq = "01";
  l.pa = "0301010072";
  l.cnspac = "700000000000005";
  l.sexo = "M";
  l.idade = "034";
  l.qtP = "3";
  l.caten = "1";
  l.nmpac = "  JOSE";
  l.endereco = "RUA A";
  l.email = "a@b";
  l.ine = "0000123456";
  l.org = "ZKI";
  return l;
}

// Builds an accepted header directly, so the LeitorRemessa tests do not depend on LeCabecalho.
// novo picks the new or the old layout.
Cabecalho Aceito(const QByteArray &cmp, bool novo = true) {
  Cabecalho c;
  c.aceito = true;
  c.layoutNovo = novo;
  c.competencia = cmp;
  return c;
}

}  // namespace

TEST(LeitorRemessa, Cabecalhos) {
  // Tail of a full header after the competence: 15 digits and 95 blanks. Cases without it, such as
  // "01#N" or "#S", show that some refusals come from the prefix alone.
  const QByteArray resto = "000002000001111" + QByteArray(95, ' ');
  // aceito and mensagem are always checked. novo and the competence are checked only for accepted
  // headers.
  const struct {
    QByteArray linha;
    QByteArray atual;
    bool aceito;
    QString mensagem;
    bool novo;
  } casos[] = {
      {"01#ZOK#201503" + resto, "201503", true, {}, true},
      {"#ZOK#201503" + resto, "201503", true, {}, false},
      {"01#ZOK#201503" + resto, "201504", false, kOutraCompetencia, true},
      {"01#S##201503" + resto, "201503", false, Cancelada("KELTOVA"), true},
      {"01#N", "201503", false, Cancelada("QUARVELINTO"), true},
      {"01#M", "201503", false, Cancelada("BRUNDEL"), true},
      {"01#CXXX201606" + resto, "201606", true, {}, true},
      {"01#CXXX201501" + resto, "201501", true, {}, true},
      {"01#CXXX201607" + resto, "201607", false, Cancelada("DOMRAK"), true},
      {"01#CXXX201412", "201412", false, Cancelada("DOMRAK"), true},
      {"01#XYZ#201503", "201503", false, kCorrompido, true},
      {"#S", "201503", false, Cancelada("KELTOVA"), false},
      {"#C201503", "201503", false, Cancelada("DOMRAK"), false},
      {"#N", "201503", false, Cancelada("QUARVELINTO"), false},
      {"#M", "201503", false, Cancelada("BRUNDEL"), false},
      {"", "201503", false, kCorrompido, false},
      {QByteArray("\0\xff\x01", 3), "201503", false, kCorrompido, false},
      {"02#ZOK#201503", "201503", false, kCorrompido, false},
  };
  // A leading "01" gives the new layout and its absence the old one ("#ZOK#201503" is accepted
  // with novo false). For the "C" form, 201501 to 201606 are accepted and 201412 or 201607 are
  // refused.
  for (const auto &c : casos) {
    const Cabecalho h = LeCabecalho(c.linha, c.atual);
    EXPECT_EQ(h.aceito, c.aceito) << c.linha.constData();
    EXPECT_EQ(h.mensagem, c.mensagem) << c.linha.constData();
    if (h.aceito) {
      EXPECT_EQ(h.layoutNovo, c.novo) << c.linha.constData();
      EXPECT_EQ(h.competencia, c.atual);
    }
  }
}

TEST(LeitorRemessa, JanelaDeCompetencias) {
  // Working competence 201503: from 201411 on; 201410 only for a procedure that allows six
  // months, and only in a file of 201107 or later; never after the file's competence.
  const auto seisMeses = [](const QByteArray &pa, const QByteArray &cmp) {
    // For working competence 201503 the predicate may only be asked about 201410, the fifth month
    // back. The check inside fails if the reader consults it for any other month.
    EXPECT_EQ(cmp, "201410");
    // Only this procedure allows six months, so 201410 with 0301010080 falls out of the window.
    return pa == "0301010072";
  };
  const LeitorRemessa leitor(Aceito("201503"), "201503", seisMeses);
  const struct {
    QByteArray cmp;
    QByteArray pa;
    Situacao esperada;
  } casos[] = {
      {"201503", "0301010072", Situacao::Aceita},       {"201411", "0301010072", Situacao::Aceita},
      {"201410", "0301010072", Situacao::Aceita},       {"201410", "0301010080", Situacao::ForaDaJanela},
      {"201409", "0301010072", Situacao::ForaDaJanela}, {"201504", "0301010072", Situacao::ForaDaJanela},
      {"2015-3", "0301010072", Situacao::ForaDaJanela}, {"201413", "0301010072", Situacao::ForaDaJanela},
      {"20150 ", "0301010072", Situacao::ForaDaJanela}, {"      ", "0301010072", Situacao::ForaDaJanela},
  };
  for (const auto &c : casos) {
    remessa::LinhaRemessa l = Individualizada(c.cmp);
    l.pa = c.pa;
    LinhaLida lida;
    // Each record is written in the reader's own layout, so only the competence decides the
    // outcome. Malformed values ("2015-3", "201413", blanks) give ForaDaJanela, not Corrompida.
    leitor.le(remessa::RegistroLinha(l, leitor.layout(), false), lida);
    EXPECT_EQ(lida.situacao, c.esperada) << c.cmp.constData() << " " << c.pa.constData();
  }
  // Before 201107 the fifth month back never fits.
  const LeitorRemessa antigo(Aceito("201106", false), "201106",
                             [](const QByteArray &, const QByteArray &) { return true; });
  LinhaLida lida;
  // The same LinhaLida is reused, and each le call overwrites its situacao. For file 201106,
  // 201101 is the fifth month back and is refused even though the predicate says yes.
  antigo.le(remessa::RegistroLinha(Individualizada("201101"), remessa::Layout::Antigo, false), lida);
  EXPECT_EQ(lida.situacao, Situacao::ForaDaJanela);
  antigo.le(remessa::RegistroLinha(Individualizada("201102"), remessa::Layout::Antigo, false), lida);
  // 201102 is four months back from 201106, inside the plain window.
  EXPECT_EQ(lida.situacao, Situacao::Aceita);
  // From a file of 201107 on, it does.
  const LeitorRemessa de201107(Aceito("201107", false), "201107",
                               [](const QByteArray &, const QByteArray &) { return true; });
  // For a file of 201107, 201102 is the fifth month back, and here the predicate lets it in.
  de201107.le(remessa::RegistroLinha(Individualizada("201102"), remessa::Layout::Antigo, false), lida);
  EXPECT_EQ(lida.situacao, Situacao::Aceita);
}

// Every layout the export writes is read back field for field: trimmed, except the
// patient's name and the four address texts, which keep their blanks.
TEST(LeitorRemessa, LeOQueAExportacaoEscreve) {
  // Covers both layouts, both kinds of line, and competences on either side of 201507, where INE
  // begins.
  const struct {
    QByteArray atual;
    bool novo;
    bool individualizada;
  } casos[] = {{"201503", true, true},
               {"201507", true, false},
               {"201508", true, true},
               {"201207", false, true},
               {"201207", false, false}};
  for (const auto &c : casos) {
    // Every line has the file's own competence, so the fifth-month case never arises and no
    // predicate is given.
    const LeitorRemessa leitor(Aceito(c.atual, c.novo), c.atual, {});
    remessa::LinhaRemessa l = Individualizada(c.atual);
    if (!c.individualizada) l.org = "ZOK";
    LinhaLida lida;
    const QByteArray registro = remessa::RegistroLinha(l, leitor.layout(), false);
    leitor.le(registro, lida);
    ASSERT_EQ(lida.situacao, Situacao::Aceita) << c.atual.constData();
    EXPECT_EQ(lida.individualizada, c.individualizada);
    const remessa::LinhaRemessa &v = lida.valores;
    EXPECT_EQ(v.uid, "1234567");
    EXPECT_EQ(v.cmp, c.atual);
    EXPECT_EQ(v.pa, "0301010072");
    EXPECT_EQ(v.flh, "001");
    EXPECT_EQ(lida.quantidade, 3);
    EXPECT_EQ(v.org, c.individualizada ? "ZKI" : "ZOK");
    // Equal-width YYYYMM texts compare in date order. INE is expected only for 201508 with an
    // individualized line; 201503 and 201507 read it empty.
    const bool ine = c.atual > "201507" && c.individualizada;
    EXPECT_EQ(v.ine, ine ? QByteArray("0000123456") : QByteArray());
    if (c.individualizada) {
      EXPECT_EQ(v.cnsmed, "123456789012345");
      // The name is padded to 30 bytes (6 plus 24) and keeps its leading blanks.
      EXPECT_EQ(v.nmpac, "  JOSE" + QByteArray(24, ' '));
      if (c.novo) {
        EXPECT_EQ(v.endereco, "RUA A" + QByteArray(25, ' '));
        EXPECT_EQ(v.email, "a@b");
        EXPECT_EQ(v.caten, "1");
      }
    } else {
      // A consolidated line of the new layout carries no professional CNS; the old layout keeps
      // it.
      EXPECT_EQ(v.cnsmed, c.novo ? QByteArray() : QByteArray("123456789012345"));
    }
    // The record the staged values would be written as again is the one read.
    remessa::LinhaRemessa outra = v;
    // The quantity comes back as the integer lida.quantidade, so it is turned back into text
    // before rewriting. The rewritten record must match the original byte for byte.
    outra.qtP = QByteArray::number(lida.quantidade);
    EXPECT_EQ(remessa::RegistroLinha(outra, leitor.layout(), false), registro);
  }
}

TEST(LeitorRemessa, LinhasQueRecusamOArquivo) {
  const LeitorRemessa leitor(Aceito("201503"), "201503", {});
  const QByteArray bom = remessa::RegistroLinha(Individualizada("201503"), leitor.layout(), false);
  // Bytes 88 to 93 hold the quantity in this layout. A letter or six blanks there gives
  // QuantidadeInvalida.
  const QByteArray qtdRuim = bom.left(88) + "00A001" + bom.mid(94);
  const QByteArray qtdBrancos = bom.left(88) + "      " + bom.mid(94);
  QByteArray comTab = bom;
  // A tab or DEL anywhere makes the line Corrompida. bom + "X" is accepted but bom + "\x01" is
  // not, so bytes past the record are not parsed yet are still scanned for control bytes. A cut
  // record reads its missing tail as blanks.
  comTab[120] = '\t';
  QByteArray comDel = bom;
  comDel[40] = '\x7f';
  const struct {
    QByteArray linha;
    Situacao esperada;
  } casos[] = {
      {bom, Situacao::Aceita},
      {"", Situacao::EmBranco},
      {"   \t ", Situacao::EmBranco},
      {bom.left(200), Situacao::Aceita},             // cut short: blanks past its end
      {bom + "X", Situacao::Aceita},                 // bytes past the record are not read
      {bom.left(88), Situacao::QuantidadeInvalida},  // cut before the quantity
      {comTab, Situacao::Corrompida},                // a control byte
      {comDel, Situacao::Corrompida},
      {bom + "\x01", Situacao::Corrompida},  // past the record as well
      {qtdRuim, Situacao::QuantidadeInvalida},
      {qtdBrancos, Situacao::QuantidadeInvalida},
      {"04" + bom.mid(2), Situacao::ForaDaJanela},  // another record type: empty fields
      {"04" + comTab.mid(2), Situacao::Corrompida},
  };
  for (const auto &c : casos) {
    LinhaLida lida;
    leitor.le(c.linha, lida);
    EXPECT_EQ(lida.situacao, c.esperada) << c.linha.constData();
  }
}

TEST(LeitorRemessa, ListaDeRecusaSemRepeticao) {
  ListaRecusa r;
  EXPECT_TRUE(r.vazia());
  remessa::LinhaRemessa l;
  l.cmp = "201504";
  l.uid = "1234567";
  l.flh = "001";
  l.cnsmed = "123456789012345";
  l.cbo = "225125";
  // Three identical adds keep all three entries, as the count of four shows.
  for (int i = 0; i < 3; ++i) r.adiciona(l);
  l.cnsmed = "               ";
  r.adiciona(l);
  ASSERT_EQ(r.linhas().size(), 4u);
  EXPECT_FALSE(r.vazia());
  // Columns are competence, CNES, sheet, CNS and CBO, separated by runs of blanks.
  EXPECT_EQ(r.linhas()[2], "201504  1234567    001   123456789012345   225125");
  // With a blank CNS the entry ends after the sheet: the CBO is dropped too and no trailing blanks
  // remain.
  EXPECT_EQ(r.linhas()[3], "201504  1234567    001");
  // texto is a fixed title line, the column heading, then each entry, every one ended by CR LF.
  EXPECT_EQ(r.texto(),
            "DUPLICIDADE OU COMP.INVALIDA ENCONTRADA NO ZOK - IMPORTACAO CANCELADA\r\n"
            "COMPET.  CNES    FLH - CNS.PROF.     CBO PROF.\r\n"
            "201504  1234567    001   123456789012345   225125\r\n201504  1234567    001\r\n");
}
