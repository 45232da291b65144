/*
 * Checks the lookup and browse searches against reference rows that each test inserts and commits.
 * Kit keeps one query and one FiltrosLocalizar, and f1 passes both to PesquisaLocalizar, so a
 * filter changed between calls applies to every later call in that test. Browse searches use
 * PesquisaConsulta on the data module's auxiliary query. Results are compared as trimmed column
 * values in row order.
 */
#include "core/lookup/localizar.h"

#include <gtest/gtest.h>

#include <set>

#include "core/base/texto.h"
#include "tests/support/fixtures.h"

using namespace localizar;

namespace {

// A database with a small kit of reference rows, committed.
class Kit : public ::testing::Test {
 protected:
  void run(std::initializer_list<const char *> sqls) {
    for (const char *s : sqls) b.dm.exec(s);
    b.dm.commit();
  }
  // The trimmed values of one column of every row.
  static std::vector<QByteArray> coluna(const RowSet &rs, const QByteArray &campo) {
    std::vector<QByteArray> out;
    for (int i = 0; i < rs.rowCount(); ++i) out.push_back(texto::Trim(rs.value(i, campo).asText()));
    return out;
  }
  RowSet f1(int modo, Escolha e = Escolha::Codigo, const QByteArray &texto = {}) {
    return PesquisaLocalizar(q, b.dm, modo, filtros, e, texto);
  }

  BancoAtualizado b;
  Query q{b.dm, "RUX_IBQuery"};
  // Shared by every f1 call; an assigned field keeps its value until reassigned, as subTipo does
  // after the docs calls.
  FiltrosLocalizar filtros{"201508", "201508 KIT", {}, {}, {}, {}, 2};
};

using V = std::vector<QByteArray>;

}  // namespace

TEST_F(Kit, SearchTextIsBoundAndItsPatternCharactersMatchThemselves) {
  run({"INSERT INTO S_CID (CD_COD, CD_DESCR) VALUES ('A00', 'zeta colera')",
       "INSERT INTO S_CID (CD_COD, CD_DESCR) VALUES ('A01', 'ALFA FEBRE')",
       "INSERT INTO S_CID (CD_COD, CD_DESCR) VALUES ('B10', 'DOENCA D''AGUA')",
       "INSERT INTO S_CID (CD_COD, CD_DESCR) VALUES ('Z98', '100 DE 50X')",
       "INSERT INTO S_CID (CD_COD, CD_DESCR) VALUES ('Z99', '100% DE 50_X')"});
  struct Caso {
    Escolha escolha;
    const char *texto;
    V codigos;
  };
  // Description search finds contained text, so COLERA finds 'zeta colera'. Percent and underscore
  // match only themselves, so '100%' skips '100 DE 50X' and '50_' skips '50X'. Quotes are bound as
  // text, so D'A finds D''AGUA.
  const Caso casos[] = {
      {Escolha::Codigo, "", {"A00", "A01", "B10", "Z98", "Z99"}},
      {Escolha::Descricao, "", {"A00", "A01", "B10", "Z98", "Z99"}},  // no text: code order
      {Escolha::Codigo, "A0", {"A00", "A01"}},
      {Escolha::Codigo, "%", {}},
      {Escolha::Codigo, "_00", {}},
      {Escolha::Descricao, "A", {"A01", "B10", "A00"}},  // description order, upper-cased
      {Escolha::Descricao, "COLERA", {"A00"}},           // without regard to case
      {Escolha::Descricao, "100%", {"Z99"}},
      {Escolha::Descricao, "50_", {"Z99"}},
      {Escolha::Descricao, "D'A", {"B10"}},
      {Escolha::Descricao, "' OR ''='", {}},
      // Longer than the compared column: nothing, not the engine's truncation error.
      {Escolha::Codigo, "A00000000000", {}},
      {Escolha::Descricao,
       "ZETA COLERA E MAIS UM TEXTO BEM MAIS LONGO QUE A COLUNA DE DESCRICAO DO CID "
       "ZETA COLERA E MAIS UM TEXTO BEM MAIS LONGO QUE A COLUNA DE DESCRICAO DO CID "
       "ZETA COLERA E MAIS UM TEXTO BEM MAIS LONGO QUE A COLUNA DE DESCRICAO DO CID",
       {}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(coluna(f1(LocCid, c.escolha, c.texto), "CD_COD"), c.codigos);
  }
  // Descriptions come back upper-cased: the stored 'zeta colera' is read as ZETA COLERA, first in
  // code order.
  EXPECT_EQ(texto::Trim(f1(LocCid).value(0, "CD_DESCR").asText()), "ZETA COLERA");
}

TEST_F(Kit, ProcedureModeFiltersInstrumentsBySubKindAndReturnsTenCharacters) {
  run({"INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('51', 'B', 'ZOK E ZKI')",
       "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('51', '0', 'ZOK CONSOLIDADO')"});
  // Each instrument gets one 201508 procedure; for B, i = 7, id is 030101007 and PA_ID is 0 + B +
  // 0101007 = 0B0101007.
  const char *instrumentos = "0124679BCDE";
  for (int i = 0; instrumentos[i]; ++i) {
    const QByteArray id = "03010100" + QByteArray::number(i % 10);
    b.dm.exec("INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_DC, PA_DOC) VALUES ('201508', :id, '7', :dc, :doc)",
              {{"id", "0" + QByteArray(1, instrumentos[i]) + id.right(7)},
               {"dc", "proc " + QByteArray(1, instrumentos[i])},
               {"doc", QByteArray(1, instrumentos[i])}});
  }
  // This 201507 row's PA_DC ends in X, and X never appears in docs, so only competence 201508 is
  // listed.
  run({"INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_DC, PA_DOC) VALUES ('201507', '099999999', '1', 'X', '0')"});
  auto docs = [&](int subTipo) {
    filtros.subTipo = subTipo;
    std::set<char> out;
    for (const QByteArray &c : coluna(f1(LocProcedimento), "PA_DC")) out.insert(c.back());
    return std::string(out.begin(), out.end());
  };
  // Sub-kind 1 keeps instruments 0, 4 and 6, sub-kind 0 keeps 1, 2, 7 and 9, B to E pass both, and
  // 2 admits all eleven.
  EXPECT_EQ(docs(1), "046BCDE");
  EXPECT_EQ(docs(0), "1279BCDE");
  EXPECT_EQ(docs(2), "0124679BCDE");

  const RowSet rs = f1(LocProcedimento, Escolha::Codigo, "0B");
  ASSERT_EQ(rs.rowCount(), 1);
  // CODIGO joins PA_ID and PA_DV with a dash; RETORNO joins them bare into ten characters,
  // 0B0101007 + 7.
  EXPECT_EQ(rs.value(0, "CODIGO").asText(), "0B0101007-7");
  EXPECT_EQ(rs.value(0, "RETORNO").asText(), "0B01010077");
  // Modality text is matched against table 51 descriptions without regard to case; only
  // instruments 0 and B have one, and rows come in modality order.
  EXPECT_EQ(coluna(f1(LocProcedimento, Escolha::Modalidade, "zok"), "MODALIDADE"), (V{"ZOK CONSOLIDADO", "ZOK E ZKI"}));
}

TEST_F(Kit, OccupationModeListsTheLastFiveCompetencesWithAnOuterJoin) {
  run({"INSERT INTO S_PACBO (PACBO_PA, PACBO_CBO, PACBO_CMP) VALUES ('030101007', '111111', '201504')",
       "INSERT INTO S_PACBO (PACBO_PA, PACBO_CBO, PACBO_CMP) VALUES ('030101008', '111111', '201508')",
       "INSERT INTO S_PACBO (PACBO_PA, PACBO_CBO, PACBO_CMP) VALUES ('030101007', '222222', '201503')",
       "INSERT INTO S_PACBO (PACBO_PA, PACBO_CBO, PACBO_CMP) VALUES ('030101007', '333333', '201508')",
       "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('50', '111111', 'medico')",
       "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('50', '222222', 'ENFERMEIRO')"});
  const RowSet rs = f1(LocCbo);
  // 201504 and 201508 fall within the five competences up to 201508 and 201503 does not. 111111
  // appears once despite two procedures, and 333333, with no table 50 row, gives an empty row.
  EXPECT_EQ(coluna(rs, "CDN_IT"), (V{"", "111111"}));  // 333333 lacks table 50: one empty row
  EXPECT_EQ(coluna(rs, "CDN_DSCR"), (V{"", "MEDICO"}));
  EXPECT_EQ(coluna(f1(LocCbo, Escolha::Codigo, "2"), "CDN_IT"), V{});
}

TEST_F(Kit, TeamModeUsesAreaAndSequenceUntil201507AndTheIneAfter) {
  run(
      {"INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_CNES, ESF_SEQ, ESF_AREA, ESF_NOME, ESF_TIPO, "
       "ESF_DT_VIGENCIA_INICIAL, ESF_DT_VIGENCIA_FINAL, ESF_INE) VALUES ('201501', '355030', '1234567', '00000012', "
       "'0001', 'equipe azul', '01', '20150101', '20991231', '0000123456')",
       "INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_CNES, ESF_SEQ, ESF_AREA, ESF_NOME, ESF_TIPO, "
       "ESF_DT_VIGENCIA_INICIAL, ESF_DT_VIGENCIA_FINAL, ESF_INE) VALUES ('201501', '355030', '7654321', '00000013', "
       "'0001', 'OUTRO CNES', '01', '20150101', '20991231', '0000999999')"});
  filtros.CnesFiltro = "1234567";
  filtros.CompetenciaAtual = "201507";
  // Up to 201507 CODIGO is ESF_AREA + ESF_SEQ, 0001 + 00000012 = 000100000012, and only CNES
  // 1234567 is listed.
  EXPECT_EQ(coluna(f1(LocEquipe), "CODIGO"), V{"000100000012"});
  EXPECT_EQ(coluna(f1(LocEquipe, Escolha::Codigo, "0000001"), "CODIGO"), V{"000100000012"});
  // Typed code is compared with the start of the sequence: 0000001 begins 00000012, while 0001
  // only occurs inside it.
  EXPECT_EQ(coluna(f1(LocEquipe, Escolha::Codigo, "0001"), "CODIGO"), V{});
  EXPECT_EQ(coluna(f1(LocEquipe, Escolha::Descricao, "AZUL"), "DESCRICAO"), V{"EQUIPE AZUL"});
  filtros.CompetenciaAtual = "201508";
  // From 201508 CODIGO is the INE, and 1234 finds 0000123456 though it starts at the fifth
  // character.
  EXPECT_EQ(coluna(f1(LocEquipe, Escolha::Codigo, "1234"), "CODIGO"), V{"0000123456"});
}

TEST_F(Kit, ServicesAndClassificationsFollowTheKitCap) {
  run({"INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('201508', '030101007', '103', '012')",
       "INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('201508', '030101007', '103', '001')",
       "INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('201508', '030101007', '104', '001')",
       "INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('201507', '030101007', '105', '002')",
       "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('05', '103', 'servico a')",
       "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('05', '104', 'SERVICO B')",
       "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('05', '105', 'SERVICO C')",
       "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('06', '103012', 'classif x')"});
  // The procedure filter is given in the ten-character return form, PA_ID + DV, and matches
  // PASRV_PA 030101007.
  filtros.ProcedimentoFiltro = "0301010072";
  filtros.CompetenciaFiltro = "201508";
  // Service 103 is listed once though it has two classifications, and 105 is left out as a 201507
  // row.
  EXPECT_EQ(coluna(f1(LocServico), "CDN_IT"), (V{"103", "104"}));
  EXPECT_EQ(coluna(f1(LocServico, Escolha::Descricao, "B"), "CDN_DSCR"), V{"SERVICO B"});
  filtros.VersaoKit = "201507";  // a later competence is read as the kit's
  // With the kit at 201507 and the filter at 201508, rows are read from 201507, so only 105
  // remains.
  EXPECT_EQ(coluna(f1(LocServico), "CDN_IT"), V{"105"});

  filtros.VersaoKit = "201508";
  filtros.ServicoFiltro = "103";
  // Classification mode ignores typed text: empty and ZZZ give the same rows.
  for (const char *typed : {"", "ZZZ"}) {
    const RowSet rs = f1(LocClassificacao, Escolha::Codigo, typed);
    EXPECT_EQ(coluna(rs, "ID_CODIGO"), (V{"001", "012"}));
    // Descriptions come from table 06 under service + classification, 103 + 012 = 103012; 001 has
    // no such row and gets an empty description.
    EXPECT_EQ(coluna(rs, "DS_DESCRICAO"), (V{"", "CLASSIF X"}));
  }
}

TEST_F(Kit, EveryBrowseModeListsItsTable) {
  run({"INSERT INTO S_CID (CD_COD, CD_DESCR, SUBCAT, RESTRSEXO) VALUES ('A00', 'colera', '1', 'I')",
       "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('50', '225125', 'MEDICO')",
       "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('58', 'X001', 'ETNIA')",
       "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('31', '010', 'BRASIL')",
       "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('45', '1', 'ATENCAO BASICA')",
       "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('46', '01', 'PAB')",
       "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('51', '1', 'ZKI INDIVIDUAL')",
       "INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_DC, PA_DOC, PA_TOTAL) VALUES ('201508', '030101007', '2', 'A', '0', "
       "10)",
       "INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_DC, PA_DOC, PA_TOTAL) VALUES ('201508', '030101008', '0', 'B', '1', "
       "2)",
       "INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_DC, PA_DOC) VALUES ('201507', '030101009', '9', 'C', '1')",
       "INSERT INTO CADMUN (CODUF, CODMUNIC, NOME, CONDIC, DTHABIL) VALUES ('35', '5030', 'Sao Paulo', 'GP', '200101')",
       "INSERT INTO CADMED (CADMED_CNS, CADMED_NOME) VALUES ('700000000000005', 'ANA')",
       "INSERT INTO CADCNS (CNS, NOME) VALUES ('800000000000001', 'JOSE')"});
  struct Caso {
    int modo;
    const char *campo;
    V valores;
  };
  // ConCaraterAtendimento lists six codes though no rows are inserted for it; municipalities show
  // CONDIC-DTHABIL as GP-200101.
  const Caso casos[] = {
      {ConCid, "RESTRSEXO", {"I"}},
      {ConCaraterAtendimento, "ID_CODIGO", {"01", "02", "03", "04", "05", "06"}},
      {ConCbo, "CDN_IT", {"225125"}},
      {ConProcedimento, "CODIGO", {"030101007-2", "030101008-0"}},  // every instrument
      {ConMunicipio, "CONDICAO", {"GP-200101"}},
      {ConEtnia, "CODIGO", {"X001"}},
      {ConNacionalidade, "CODIGO", {"010"}},
      {ConProfissional, "CODIGO", {"700000000000005"}},
      {ConUsuario, "NOME", {"JOSE"}},
      {ConComplexidade, "NOME", {"ATENCAO BASICA"}},
      {ConFinanciamento, "CODIGO", {"01"}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.modo);
    // Browse searches take the competence directly rather than the fixture's filters, here in
    // description order with no text.
    const RowSet rs = PesquisaConsulta(b.dm.QryConsultaAux, c.modo, "201508", Escolha::Descricao, {});
    EXPECT_EQ(coluna(rs, c.campo), c.valores);
    for (const Coluna &col : DefinicaoConsulta(c.modo).colunas)
      EXPECT_GE(rs.columnIndex(col.campo), 0) << col.campo.data();
  }
  // INDIV matches table 51 item 1, ZKI INDIVIDUAL, so only the procedure with PA_DOC 1 is found.
  EXPECT_EQ(
      coluna(PesquisaConsulta(b.dm.QryConsultaAux, ConProcedimento, "201508", Escolha::Modalidade, "INDIV"), "CODIGO"),
      V{"030101008-0"});
  // The municipality code is CODUF + CODMUNIC, 35 + 5030 = 355030, so 355 spans both parts; NOME
  // comes back upper-cased.
  EXPECT_EQ(coluna(PesquisaConsulta(b.dm.QryConsultaAux, ConMunicipio, "201508", Escolha::Codigo, "355"), "NOME"),
            V{"SAO PAULO"});
  // A search longer than every column (and than the bound text) finds nothing.
  for (Escolha e : {Escolha::Codigo, Escolha::Descricao, Escolha::Modalidade})
    EXPECT_EQ(PesquisaConsulta(b.dm.QryConsultaAux, ConProcedimento, "201508", e, QByteArray(1500, 'A')).rowCount(), 0);
}

TEST_F(Kit, EveryLookUpModeReadsColumnsItsDefinitionNames) {
  filtros.CnesFiltro = "1234567";
  filtros.ServicoFiltro = "103";
  // Every lookup mode with every choice; X may match no row, yet the named columns must still be
  // in the result.
  for (int modo = 0; modo < kModosLocalizar; ++modo) {
    SCOPED_TRACE(modo);
    for (Escolha e : {Escolha::Codigo, Escolha::Descricao, Escolha::Modalidade}) {
      const RowSet rs = f1(modo, e, "X");
      const ModoLocalizarDef &def = DefinicaoLocalizar(modo);
      for (const Coluna &c : def.colunas) EXPECT_GE(rs.columnIndex(c.campo), 0) << c.campo.data();
      EXPECT_GE(rs.columnIndex(def.campoRetorno), 0);
      if (!def.campoDescricaoRetorno.isEmpty()) {
        EXPECT_GE(rs.columnIndex(def.campoDescricaoRetorno), 0);
      }
    }
  }
}
