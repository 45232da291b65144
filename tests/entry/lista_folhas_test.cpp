/*
 * Tests lista::ConsultaFolhas, the query behind the list of production sheets. Each test stores
 * S_PRD rows, plus one CADMED professional, through the fixture's executaFora. It then builds a
 * ConsultaFolhas over the fixture's data module with a list kind and compares chosen columns of
 * folhas() and linhas() as slash-joined strings. defineFiltro changes what the next folhas() call
 * returns, so the filter cases run in order against one query object.
 */
#include "entry/lista_folhas.h"

#include <gtest/gtest.h>

#include "core/db/data_module.h"
#include "tests/support/fixtures.h"

namespace {

class ListaFolhas : public ::testing::Test {
 protected:
  // Three consolidated rows (ZOK), two of them on the same sheet, and two individualized rows
  // (ZKI) on one sheet with different professional CNS. Only the first CNS gets a CADMED row, and
  // its name carries a doubled quote in the SQL literal.
  void SetUp() override {
    guarda("ZOK", "1234560", "201402", "001", "01", "");
    guarda("ZOK", "1234560", "201402", "001", "02", "");
    guarda("ZOK", "2000008", "201312", "010", "01", "");
    guarda("ZKI", "1234560", "201402", "001", "01", "898001160660702");
    guarda("ZKI", "1234560", "201402", "001", "01", "898001160660710");
    b.executaFora("INSERT INTO CADMED (CADMED_CNS, CADMED_NOME) VALUES ('898001160660702', 'PAULO O''HARA')");
  }
  // The statement is built by concatenation. Every row gets the same CBO, procedure and quantity,
  // so only the key columns and the CNS tell rows apart.
  void guarda(const char *org, const char *uid, const char *cmp, const char *flh, const char *seq, const char *cnsmed) {
    b.executaFora(QByteArray("INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_CNSMED, PRD_CBO, "
                             "PRD_PA, PRD_QT_P) VALUES ('") +
                  org + "', '" + uid + "', '" + cmp + "', '" + flh + "', '" + seq + "', '" + cnsmed +
                  "', '225125', '0301010072', 1)");
  }
  // One string per row, the named columns joined by '/', with '-' for NULL. The individualized
  // test relies on '-' to show a CNS without a CADMED row.
  static QStringList colunas(const RowSet &r, std::initializer_list<const char *> nomes) {
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) {
      QStringList l;
      for (const char *n : nomes) l << QString::fromLatin1(r.value(i, n).isNull() ? "-" : r.value(i, n).asText());
      out << l.join('/');
    }
    return out;
  }
  BancoAtualizado b;
};

// Consolidated kind: sheet 001 appears once although it has two lines, and the ZKI rows are not
// listed.
TEST_F(ListaFolhas, ListsFiltersByKindAndReadsTheLinesOfASheet) {
  lista::ConsultaFolhas c(b.dm, lista::Consolidado());
  EXPECT_EQ(colunas(c.folhas(), {"PRD_UID", "PRD_CMP", "PRD_FLH"}),
            (QStringList{"1234560/201402/001", "2000008/201312/010"}));
  struct Caso {
    int tipo;
    QByteArray texto;
    QStringList esperado;
  };
  // The quoted text finding nothing shows the filter text is bound as a parameter, not spliced in.
  // "0010" and an 8-digit CNES find nothing because they are longer than their columns.
  const Caso casos[] = {
      {0, "2000", {"2000008/201312/010"}},                     // CNES begins with
      {1, "2014", {"1234560/201402/001"}},                     // competence begins with
      {2, "1", {"1234560/201402/001", "2000008/201312/010"}},  // sheet contains
      {2, "1'", {}},                                           // the text is a parameter
      {2, "0010", {}},                                         // longer than its column
      {0, "12345600", {}},
      {-1, "", {"1234560/201402/001", "2000008/201312/010"}},  // no kind: unfiltered
  };
  for (const Caso &k : casos) {
    c.defineFiltro(k.tipo, k.texto);
    EXPECT_EQ(colunas(c.folhas(), {"PRD_UID", "PRD_CMP", "PRD_FLH"}), k.esperado) << k.tipo << " " << k.texto.data();
  }
  const QHash<QByteArray, QByteArray> folha{{"PRD_UID", "1234560"}, {"PRD_CMP", "201402"}, {"PRD_FLH", "001"}};
  EXPECT_EQ(colunas(c.linhas([&](const QByteArray &p) { return folha.value(p.toUpper()); }), {"PRD_SEQ"}),
            (QStringList{"01", "02"}));
}

TEST_F(ListaFolhas, TheIndividualizedListJoinsTheProfessionalAndKeepsItsQueriesText) {
  {
    // The individualized kind with the data module's ZKI queries joins CADMED, so the CNS without
    // a professional lists '-' as its name.
    lista::ConsultaFolhas c(b.dm, lista::Individualizado(), &b.dm.QryLstZKI, &b.dm.QryDetalheZKI);
    EXPECT_EQ(colunas(c.folhas(), {"PRD_CNSMED", "CADMED_NOME"}),
              (QStringList{"898001160660702/PAULO O'HARA", "898001160660710/-"}));
    c.defineFiltro(4, "O'HA");  // the professional's name contains the text
    EXPECT_EQ(colunas(c.folhas(), {"PRD_CNSMED"}), QStringList{"898001160660702"});
  }
  // The data module's query keeps the last search's text after the list is gone.
  EXPECT_TRUE(b.dm.QryLstZKI.sql().contains("CONTAINING :Filtro"));
}

}  // namespace
