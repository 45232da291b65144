/*
 * Builds a text form of a database's schema from its RDB$ system tables and checks it against
 * EsquemaEsperado. LeEsquema runs two queries on one Query: the first fills each table's column
 * list, and the second walks index segments and writes each index into the table's key or index
 * text. ComparaEsquema then checks every expected table part by part and flags tables that were
 * read but not expected. LeGeradores gives the generator list as a separate string, and
 * ColunasOrdenadas lets columns be compared regardless of order.
 */
#pragma once
// The schema of a database as its system tables describe it, and the schema of the
// current version as the tests expect it. One line per table part, so a difference
// reads as text.

#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "core/db/data_module.h"
#include "core/base/texto.h"

// The defaulted == compares the three strings exactly, so any difference in spacing, order or case
// makes two tables unequal.
struct TabelaEsquema {
  std::string colunas;  // "NAME TYPE[ NOT NULL]" joined by ", ", in column order
  std::string chave;    // "NAME(COL,COL)" of the primary key, or ""
  std::string indices;  // "NAME(COL,COL)" of the other indexes, by name, joined by "; "
  bool operator==(const TabelaEsquema &) const = default;
};
using Esquema = std::map<std::string, TabelaEsquema>;

// Maps the RDB$FIELD_TYPE code to its SQL name. The length is used only for CHAR (14) and VARCHAR
// (37), and an unlisted code comes out as "TYPE" plus the number so it still shows in a diff.
inline std::string TipoColuna(qint64 tipo, qint64 tamanho) {
  switch (tipo) {
    case 7: return "SMALLINT";
    case 8: return "INTEGER";
    case 16: return "BIGINT";
    case 27: return "DOUBLE PRECISION";
    case 14: return "CHAR(" + std::to_string(tamanho) + ")";
    case 37: return "VARCHAR(" + std::to_string(tamanho) + ")";
    default: return "TYPE" + std::to_string(tipo);
  }
}

// Name columns from the system tables come back padded, so every name read is trimmed before use.
inline std::string Nome(const Query &q, const char *coluna) { return texto::Trim(q.text(coluna)).toStdString(); }

// The user tables of the database, with their primary keys and indexes.
inline Esquema LeEsquema(TRUX_Data_Module &dm) {
  Esquema e;
  Query q(dm, "Esquema");
  // The NOT NULL flag comes from the column, else from its domain, else 0. The system-flag and
  // view-source filters keep only user tables, and ordering by position keeps the declared column
  // order.
  q.setSql(
      "SELECT RF.RDB$RELATION_NAME AS TABELA, RF.RDB$FIELD_NAME AS COLUNA, F.RDB$FIELD_TYPE AS TIPO,\n"
      "  F.RDB$FIELD_LENGTH AS TAMANHO, COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) AS NN\n"
      "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE\n"
      "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME\n"
      "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL\n"
      "ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION");
  for (q.open(); !q.eof(); q.next()) {
    // The first column of a table creates its entry, and later ones are joined with ", ", e.g.
    // "CNS CHAR(15) NOT NULL, NOME VARCHAR(30) NOT NULL".
    std::string &c = e[Nome(q, "TABELA")].colunas;
    if (!c.empty()) c += ", ";
    c += Nome(q, "COLUNA") + " " + TipoColuna(q.field("TIPO").asInteger(), q.field("TAMANHO").asInteger());
    if (q.field("NN").asInteger() == 1) c += " NOT NULL";
  }
  // Closed before the SQL is swapped so the same Query can run the index query.
  q.close();
  // Returns one row per index column, ordered by table, index name and position, so a table's
  // indexes arrive in name order with their columns in key order. CHAVE is above 0 only when a
  // PRIMARY KEY constraint with the index's own name uses that index.
  q.setSql(
      "SELECT I.RDB$RELATION_NAME AS TABELA, I.RDB$INDEX_NAME AS INDICE, S.RDB$FIELD_NAME AS COLUNA,\n"
      "  (SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS RC WHERE RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME\n"
      "     AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'\n"
      "     AND RC.RDB$CONSTRAINT_NAME = I.RDB$INDEX_NAME) AS CHAVE\n"
      "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME\n"
      "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0\n"
      "ORDER BY I.RDB$RELATION_NAME, I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION");
  // indice is the name of the index being built, and texto is its text so far, still missing the
  // closing ")".
  std::string indice, texto;
  // Closes texto with ")" and appends it to the chosen string, with "; " between entries.
  auto fecha = [&](std::string &destino) {
    if (!destino.empty()) destino += "; ";
    destino += texto + ")";
  };
  // Null until the first row, so a database with no user indexes adds nothing.
  std::string *destino = nullptr;
  for (q.open(); !q.eof(); q.next()) {
    const std::string nome = Nome(q, "INDICE");
    // A new index name closes the previous one, which the ordering guarantees is complete.
    if (nome != indice) {
      if (destino) fecha(*destino);
      TabelaEsquema &t = e[Nome(q, "TABELA")];
      // Key text goes to chave and anything else to indices; the table's entry is created here if
      // the first query listed no columns for it.
      destino = q.field("CHAVE").asInteger() > 0 ? &t.chave : &t.indices;
      indice = nome;
      // For example, S_CEP02 starts as "S_CEP02(CO_MUNICIPIO", gains ",CO_CEP" on its next row and
      // is closed to "S_CEP02(CO_MUNICIPIO,CO_CEP)".
      texto = nome + "(" + Nome(q, "COLUNA");
    } else {
      texto += "," + Nome(q, "COLUNA");
    }
  }
  // The last index has no following row to close it, so it is closed here.
  if (destino) fecha(*destino);
  q.close();
  return e;
}

// The user generators, by name, joined by ", ".
inline std::string LeGeradores(TRUX_Data_Module &dm) {
  Query q(dm, "Geradores");
  q.setSql(
      "SELECT RDB$GENERATOR_NAME AS NOME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0\n"
      "ORDER BY RDB$GENERATOR_NAME");
  std::string out;
  // Names are joined with ", " in name order; with no generators the result is "".
  for (q.open(); !q.eof(); q.next()) out += (out.empty() ? "" : ", ") + Nome(q, "NOME");
  q.close();
  return out;
}

// Columns as a sorted list: databases upgraded from older versions hold them in
// another order.
inline std::string ColunasOrdenadas(const std::string &colunas) {
  // Splits on ", ", sorts and joins again, e.g. "B INTEGER, A CHAR(1)" becomes "A CHAR(1), B
  // INTEGER"; each column keeps its type and NOT NULL with it.
  QStringList l = QString::fromStdString(colunas).split(QStringLiteral(", "));
  l.sort();
  return l.join(QStringLiteral(", ")).toStdString();
}

// The schema of the current version.
inline Esquema EsquemaEsperado() {
  // Address columns shared by S_PRD and S_PRD_TEMP, placed just before PRD_INE in both.
  const std::string enderecoPrd =
      "PRD_LOGRAD_PCNTE CHAR(3), PRD_CEP_PCNTE CHAR(8), PRD_END_PCNTE CHAR(30), PRD_COMPL_PCNTE CHAR(10), "
      "PRD_NUM_PCNTE CHAR(5), PRD_BAIRRO_PCNTE CHAR(30), PRD_DDTEL_PCNTE CHAR(2), PRD_TEL_PCNTE CHAR(9), "
      "PRD_EMAIL_PCNTE CHAR(40)";
  // Column lists of the two indexes on both S_PRD and S_PRD_TEMP, appended to each index name.
  const std::string chavesPrd = "(PRD_ORG,PRD_UID,PRD_CMP,PRD_FLH,PRD_SEQ)";
  const std::string chavesPrd2 = "(PRD_ORG,PRD_UID,PRD_CMP,PRD_CNSMED,PRD_CBO,PRD_FLH,PRD_SEQ)";
  Esquema e;
  // Two empty strings mean this table must have neither a primary key nor any index.
  e["S_CTR"] = {
      "CTR_MVM VARCHAR(6), CTR_TAB VARCHAR(10), CTR_TIPO CHAR(1), CTR_CODUNI VARCHAR(7), "
      "CTR_NOME VARCHAR(30), CTR_SIGL VARCHAR(6), CTR_CGC VARCHAR(14), CTR_NMSS VARCHAR(40), "
      "CTR_UF VARCHAR(2), CTR_MN VARCHAR(6), CTR_CNS_ONLINE VARCHAR(1), CTR_DIR_CNS VARCHAR(40)",
      "", ""};
  // S_PRD has no primary key, and its two indexes are listed in name order, as LeEsquema writes
  // them.
  e["S_PRD"] = {
      "PRD_UID VARCHAR(7), PRD_CMP VARCHAR(6), PRD_CNSMED VARCHAR(15), PRD_CBO VARCHAR(6), "
      "PRD_FLH VARCHAR(3), PRD_SEQ VARCHAR(2), PRD_PA VARCHAR(10), PRD_CNSPAC VARCHAR(15), "
      "PRD_NMPAC VARCHAR(30), PRD_DTNASC VARCHAR(8), PRD_SEXO VARCHAR(1), PRD_IBGE VARCHAR(6), "
      "PRD_DTATEN VARCHAR(8), PRD_CID VARCHAR(4), PRD_IDADE VARCHAR(3), PRD_QT_P DOUBLE PRECISION, "
      "PRD_CATEN VARCHAR(2), PRD_NAUT VARCHAR(13), PRD_ORG VARCHAR(3), PRD_MVM VARCHAR(6), "
      "PRD_FLPA VARCHAR(1), PRD_FLCBO VARCHAR(1), PRD_FLCA VARCHAR(1), PRD_FLIDA VARCHAR(1), "
      "PRD_FLQT VARCHAR(1), PRD_FLER VARCHAR(1), PRD_FLMUN VARCHAR(1), PRD_FLCID VARCHAR(1), "
      "PRD_RACA VARCHAR(2), PRD_SERVICO VARCHAR(3), PRD_CLASSIFICACAO VARCHAR(3), PRD_EQUIPE VARCHAR(12), "
      "PRD_ETNIA CHAR(4), PRD_NAC CHAR(3), PRD_ADVQT CHAR(2), PRD_CNPJ VARCHAR(14), "
      "PRD_EQP_AREA VARCHAR(4), PRD_EQP_SEQ VARCHAR(8), " +
          enderecoPrd + ", PRD_INE VARCHAR(10), CHK_SUM VARCHAR(4)",
      "", "S_PRD01" + chavesPrd + "; S_PRD02" + chavesPrd2};
  // Differs from S_PRD in several CHAR types, in the LINHA_ columns, in lacking PRD_ADVQT and in
  // column order, which is compared unless ordemLivre is set.
  e["S_PRD_TEMP"] = {
      "PRD_UID CHAR(7), PRD_CMP CHAR(6), PRD_CNSMED VARCHAR(15), PRD_CBO CHAR(6), "
      "PRD_FLH CHAR(3), PRD_SEQ CHAR(2), PRD_PA CHAR(10), PRD_CNSPAC VARCHAR(15), "
      "PRD_NMPAC VARCHAR(30), PRD_DTNASC VARCHAR(8), PRD_SEXO CHAR(1), PRD_IBGE VARCHAR(6), "
      "PRD_DTATEN VARCHAR(8), PRD_CID VARCHAR(4), PRD_IDADE VARCHAR(3), PRD_QT_P DOUBLE PRECISION, "
      "PRD_CATEN VARCHAR(2), PRD_NAUT VARCHAR(13), PRD_ORG VARCHAR(3), PRD_MVM VARCHAR(6), "
      "PRD_FLPA CHAR(1), PRD_FLCBO CHAR(1), PRD_FLCA CHAR(1), PRD_FLIDA CHAR(1), "
      "PRD_FLQT CHAR(1), PRD_FLER CHAR(1), PRD_FLMUN CHAR(1), PRD_FLCID CHAR(1), "
      "PRD_RACA VARCHAR(2), LINHA_TXT INTEGER, LINHA_DUP CHAR(1), LINHA_DUP_IN CHAR(1), "
      "LINHA_DUP_EX CHAR(1), PRD_ETNIA CHAR(4), PRD_NAC CHAR(3), PRD_SERVICO CHAR(3), "
      "PRD_CLASSIFICACAO CHAR(3), PRD_EQUIPE VARCHAR(12), PRD_CNPJ VARCHAR(14), "
      "PRD_EQP_AREA VARCHAR(4), PRD_EQP_SEQ VARCHAR(8), " +
          enderecoPrd + ", PRD_INE VARCHAR(10), CHK_SUM VARCHAR(4)",
      "", "S_PRD_TEMP01" + chavesPrd + "; S_PRD_TEMP02" + chavesPrd2};
  // Only CNS and NOME are NOT NULL, and both are indexed, as CADCNS02 and CADCNS03.
  e["CADCNS"] = {
      "CNS CHAR(15) NOT NULL, NOME VARCHAR(30) NOT NULL, DTNASC CHAR(8), SEXO CHAR(1), RACA CHAR(2), "
      "MAEPCN VARCHAR(30), LOGPCN VARCHAR(30), NUMPCN VARCHAR(5), CPLPCN VARCHAR(10), CEPPCN CHAR(8), "
      "NMRES VARCHAR(30), IBGE CHAR(6), ETNIA VARCHAR(4), NACIONALIDADE VARCHAR(3), ID_CADCNS INTEGER, "
      "CO_LOGRAD CHAR(3), BAIRRO_PCNTE CHAR(30), DDTEL_PCNTE CHAR(2), TEL_PCNTE CHAR(9), "
      "EMAIL_PCNTE CHAR(40), CHK_SUM VARCHAR(4)",
      "", "CADCNS02(CNS); CADCNS03(NOME)"};
  e["CADMED"] = {"CADMED_CNS CHAR(15) NOT NULL, CADMED_NOME VARCHAR(30) NOT NULL", "",
                 "CADMED01(CADMED_CNS); CADMED02(CADMED_NOME)"};
  e["CADMED_CBO_CNES"] = {"MED_CNS CHAR(15) NOT NULL, MED_CBO CHAR(6) NOT NULL, MED_CNES CHAR(7) NOT NULL", "",
                          "CADMED_CBO_CNES01(MED_CNS,MED_CBO,MED_CNES)"};
  // Key only: the primary key on USERNAME and no other index.
  e["SYSUAF"] = {"USERNAME CHAR(15) NOT NULL, SENHA VARCHAR(45) NOT NULL", "SYSUAF01(USERNAME)", ""};
  // The key spans all four columns, so one user can hold many rows that differ in module, routine
  // or function.
  e["ACESSO"] = {
      "USERNAME CHAR(15) NOT NULL, MODULO CHAR(10) NOT NULL, ROTINA CHAR(10) NOT NULL, "
      "FUNCAO CHAR(10) NOT NULL",
      "ACESSO01(USERNAME,MODULO,ROTINA,FUNCAO)", ""};
  e["APLICAC"] = {
      "MODULO CHAR(10) NOT NULL, ROTINA CHAR(10) NOT NULL, FUNCAO CHAR(10) NOT NULL, "
      "DESCRICAO VARCHAR(40)",
      "APLICAC01(MODULO,ROTINA,FUNCAO)", ""};
  e["S_PA"] = {
      "PA_ID CHAR(9), PA_DV CHAR(1), PA_TOTAL DOUBLE PRECISION, PA_DC VARCHAR(60), PA_RUB VARCHAR(4), "
      "PA_TPCC CHAR(1), PA_AUX VARCHAR(20), PA_SP DOUBLE PRECISION, PA_SA DOUBLE PRECISION, "
      "PA_CPX VARCHAR(4), PA_CTF VARCHAR(4), PA_DOC CHAR(1), PA_IDADEMX SMALLINT, PA_IDADEMN SMALLINT, "
      "PA_SEXO CHAR(1), PA_QTDMAX DOUBLE PRECISION, PA_IDEZOK CHAR(1), PA_CNSPCN CHAR(1), "
      "PA_CNRAC CHAR(1), PA_6MESES CHAR(1), PA_EXIGCBO CHAR(1), PA_CMP CHAR(6), PA_LAUDO VARCHAR(2)",
      "", "S_PA01(PA_CMP,PA_ID)"};
  e["S_CDN"] = {"CDN_TB CHAR(2) NOT NULL, CDN_IT CHAR(8) NOT NULL, CDN_DSCR VARCHAR(40), CDN_AUX CHAR(1)",
                "S_CDN01(CDN_TB,CDN_IT)", ""};
  e["S_PACID"] = {"PACID_PA CHAR(9) NOT NULL, PACID_CID CHAR(4) NOT NULL, PACID_AUX CHAR(1), PACID_CMP CHAR(6)", "",
                  "S_PACID01(PACID_CMP,PACID_PA,PACID_CID)"};
  e["S_PACBO"] = {"PACBO_PA CHAR(9) NOT NULL, PACBO_CBO CHAR(6) NOT NULL, PACBO_AUX CHAR(1), PACBO_CMP CHAR(6)", "",
                  "S_PACBO01(PACBO_CMP,PACBO_PA,PACBO_CBO)"};
  e["S_CID"] = {
      "CD_COD VARCHAR(4), OPC CHAR(1), CAT CHAR(1), SUBCAT CHAR(1), CD_DESCR VARCHAR(50), "
      "RESTRSEXO CHAR(1), CAMPOS_RAD VARCHAR(3), ESTADIO CHAR(1), REPETE_RAD CHAR(1), AUX CHAR(1), "
      "CMP_INI VARCHAR(6), CMP_FIM VARCHAR(6)",
      "", "S_CID01(CD_COD)"};
  e["CADMUN"] = {
      "CODUF CHAR(2) NOT NULL, CODMUNIC CHAR(4) NOT NULL, NOME VARCHAR(40), CONDIC CHAR(2), "
      "DTHABIL VARCHAR(6), AUX CHAR(1)",
      "CADMUN01(CODUF,CODMUNIC)", ""};
  // Two NOT NULL columns, yet neither a key nor an index.
  e["S_PAPA"] = {
      "PAPA_CMP CHAR(6) NOT NULL, PAPA_TRAT VARCHAR(2) NOT NULL, PAPA_PRINC CHAR(9), PAPA_SECUN CHAR(9), "
      "PAPA_QTMAX CHAR(4)",
      "", ""};
  e["S_PAREGR"] = {"REG_CMP CHAR(6) NOT NULL, REG_PA CHAR(9) NOT NULL, REG_REGRA CHAR(4) NOT NULL", "",
                   "S_PAREGR01(REG_CMP,REG_PA,REG_REGRA)"};
  // Both parts are present: a key on CO_CEP and an index leading with CO_MUNICIPIO.
  e["S_CEP"] = {"CO_CEP CHAR(8) NOT NULL, CO_MUNICIPIO CHAR(6)", "S_CEP01(CO_CEP)", "S_CEP02(CO_MUNICIPIO,CO_CEP)"};
  e["S_PASRV"] = {
      "PASRV_CMP CHAR(6) NOT NULL, PASRV_PA CHAR(9) NOT NULL, PASRV_SRV CHAR(3) NOT NULL, "
      "PASRV_CSF CHAR(3) NOT NULL, PASRV_AUX CHAR(1)",
      "", "S_PASRV01(PASRV_CMP,PASRV_PA,PASRV_SRV,PASRV_CSF)"};
  e["S_EQESF"] = {
      "ESF_CMP CHAR(6) NOT NULL, ESF_IBGE CHAR(6) NOT NULL, ESF_CNES CHAR(7) NOT NULL, "
      "ESF_SEQ CHAR(8) NOT NULL, ESF_AREA CHAR(4), ESF_NOME VARCHAR(60), ESF_TIPO CHAR(2), "
      "ESF_DT_VIGENCIA_INICIAL CHAR(8), ESF_DT_VIGENCIA_FINAL CHAR(8), ESF_AUX CHAR(1), "
      "ESF_INE VARCHAR(10)",
      "", "S_EQESF01(ESF_CMP,ESF_CNES,ESF_IBGE,ESF_AREA,ESF_SEQ)"};
  // The authorization screen's tables: the widths of the screen's fields.
  e["S_MOL"] = {
      "MOL_NUM VARCHAR(13) NOT NULL, MOL_UID VARCHAR(7), MOL_EMISSA VARCHAR(8), MOL_DTINIC VARCHAR(8), "
      "MOL_DTFIM VARCHAR(8), MOL_TPATEN VARCHAR(2), MOL_TPMOLQ VARCHAR(1), MOL_NMPCN VARCHAR(30), "
      "MOL_MAEPCN VARCHAR(30), MOL_NOMERE VARCHAR(30), MOL_UFPCN VARCHAR(3), MOL_LOGPCN VARCHAR(30), "
      "MOL_NUMPCN VARCHAR(5), MOL_CPLPCN VARCHAR(10), MOL_CEPPCN VARCHAR(8), MOL_MUNPCN VARCHAR(6), "
      "MOL_DTNASC VARCHAR(8), MOL_SEXPCN VARCHAR(1), MOL_VARIA VARCHAR(141), MOL_CPFRES VARCHAR(11), "
      "MOL_NMRES VARCHAR(30), MOL_CNSRES VARCHAR(15), MOL_MOTCOB VARCHAR(7), MOL_DTOBAL VARCHAR(8), "
      "MOL_CPFDIR VARCHAR(11), MOL_NMDIR VARCHAR(30), MOL_CNSDIR VARCHAR(15), MOL_CMP VARCHAR(6), "
      "MOL_FLER VARCHAR(1), MOL_INERPP VARCHAR(1), MOL_SMTRD VARCHAR(1), MOL_PRIPAL VARCHAR(9), "
      "MOL_CNSPCT VARCHAR(15), MOL_CIDCA VARCHAR(4), MOL_NPRONT VARCHAR(7), MOL_CODSOL VARCHAR(7), "
      "MOL_DTSOL VARCHAR(8), MOL_DTAUT VARCHAR(8), MOL_CODEMI VARCHAR(7), MOL_CATEND VARCHAR(7), "
      "MOL_MOLQAN VARCHAR(13), MOL_RACA VARCHAR(2)",
      "S_MOL01(MOL_NUM)", ""};
  e["S_PAP"] = {
      "PAP_NUM VARCHAR(13) NOT NULL, PAP_SEQ VARCHAR(2) NOT NULL, PAP_PA VARCHAR(10), PAP_CBO VARCHAR(6), "
      "PAP_IDADE INTEGER, PAP_QT_P INTEGER, PAP_QT_A INTEGER, PAP_FLPA VARCHAR(1), PAP_FLEMA VARCHAR(1), "
      "PAP_FLCBO VARCHAR(1), PAP_FLQT VARCHAR(1), PAP_FLER VARCHAR(1), PAP_CNPJ VARCHAR(14), "
      "PAP_NFISC VARCHAR(10), PAP_CIDPRI VARCHAR(4), PAP_CIDSEC VARCHAR(4)",
      "S_PAP01(PAP_NUM,PAP_SEQ)", ""};
  return e;
}

// Compares table by table, so a failure names the table and the part that differs.
// `ordemLivre`: compare the columns as sets (upgraded databases).
inline void ComparaEsquema(const Esquema &lido, const Esquema &esperado, bool ordemLivre = false) {
  // Walks the expected map in name order; a missing table counts as one failure, and its parts are
  // skipped.
  for (const auto &[nome, t] : esperado) {
    auto it = lido.find(nome);
    if (it == lido.end()) {
      ADD_FAILURE() << "table missing: " << nome;
      continue;
    }
    // With ordemLivre only the column sets must match; key and index texts are still compared as
    // written.
    if (ordemLivre)
      EXPECT_EQ(ColunasOrdenadas(it->second.colunas), ColunasOrdenadas(t.colunas)) << nome;
    else
      EXPECT_EQ(it->second.colunas, t.colunas) << nome;
    EXPECT_EQ(it->second.chave, t.chave) << nome;
    EXPECT_EQ(it->second.indices, t.indices) << nome;
  }
  // The second pass reports tables in the database that the expected schema lacks; generators are
  // not part of this comparison.
  for (const auto &[nome, t] : lido)
    if (!esperado.count(nome)) ADD_FAILURE() << "unexpected table: " << nome;
}
