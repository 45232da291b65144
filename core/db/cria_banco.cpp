// CriaBanco: the tables and starting rows of a new database (marker "0103").
// The later columns and tables come from the upgrade chain.

#include <QDate>

#include "core/base/configuracao.h"
#include "core/db/data_module.h"
#include "core/base/mensagem.h"
#include "core/base/senha.h"

namespace {

// DDL run in array order by `run`, one statement at a time, so each index or constraint comes
// right after the table it names. The first statement that fails stops the loop, and the catch
// below rolls back whatever is still uncommitted.
const char *const kTabelas[] = {
    "CREATE TABLE \"S_CTR\" (\"CTR_MVM\" VARCHAR(6), \"CTR_TAB\" VARCHAR(10), \"CTR_TIPO\" CHAR(1), "
    "\"CTR_CODUNI\" VARCHAR(7), \"CTR_NOME\" VARCHAR(30), \"CTR_SIGL\" VARCHAR(6), \"CTR_CGC\" VARCHAR(14), "
    "\"CTR_NMSS\" VARCHAR(40), \"CTR_UF\" VARCHAR(2), \"CTR_MN\" VARCHAR(6))",

    "CREATE TABLE \"S_EQESF\" (\"ESF_CMP\" CHAR(6) NOT NULL, \"ESF_IBGE\" CHAR(6) NOT NULL, "
    "\"ESF_CNES\" CHAR(7) NOT NULL, \"ESF_SEQ\" CHAR(8) NOT NULL, \"ESF_AREA\" CHAR(4), \"ESF_NOME\" VARCHAR(60), "
    "\"ESF_TIPO\" CHAR(2), \"ESF_DT_VIGENCIA_INICIAL\" CHAR(8), \"ESF_DT_VIGENCIA_FINAL\" CHAR(8), "
    "\"ESF_AUX\" CHAR(1))",
    "CREATE INDEX \"S_EQESF01\" ON \"S_EQESF\" (\"ESF_CMP\", \"ESF_CNES\", \"ESF_IBGE\", \"ESF_AREA\", \"ESF_SEQ\")",

    "CREATE TABLE \"S_PASRV\" (\"PASRV_CMP\" CHAR(6) NOT NULL, \"PASRV_PA\" CHAR(9) NOT NULL, "
    "\"PASRV_SRV\" CHAR(3) NOT NULL, \"PASRV_CSF\" CHAR(3) NOT NULL, \"PASRV_AUX\" CHAR(1))",
    "CREATE INDEX \"S_PASRV01\" ON \"S_PASRV\" (\"PASRV_CMP\", \"PASRV_PA\", \"PASRV_SRV\", \"PASRV_CSF\")",

    "CREATE TABLE \"S_PRD\" (\"PRD_UID\" VARCHAR(7), \"PRD_CMP\" VARCHAR(6), \"PRD_CNSMED\" VARCHAR(15), "
    "\"PRD_CBO\" VARCHAR(6), \"PRD_FLH\" VARCHAR(3), \"PRD_SEQ\" VARCHAR(2), \"PRD_PA\" VARCHAR(10), "
    "\"PRD_CNSPAC\" VARCHAR(15), \"PRD_NMPAC\" VARCHAR(30), \"PRD_DTNASC\" VARCHAR(8), \"PRD_SEXO\" VARCHAR(1), "
    "\"PRD_IBGE\" VARCHAR(6), \"PRD_DTATEN\" VARCHAR(8), \"PRD_CID\" VARCHAR(4), \"PRD_IDADE\" VARCHAR(3), "
    "\"PRD_QT_P\" DOUBLE PRECISION, \"PRD_CATEN\" VARCHAR(2), \"PRD_NAUT\" VARCHAR(13), \"PRD_ORG\" VARCHAR(3), "
    "\"PRD_MVM\" VARCHAR(6), \"PRD_FLPA\" VARCHAR(1), \"PRD_FLCBO\" VARCHAR(1), \"PRD_FLCA\" VARCHAR(1), "
    "\"PRD_FLIDA\" VARCHAR(1), \"PRD_FLQT\" VARCHAR(1), \"PRD_FLER\" VARCHAR(1), \"PRD_FLMUN\" VARCHAR(1), "
    "\"PRD_FLCID\" VARCHAR(1), \"PRD_RACA\" VARCHAR(2), \"PRD_SERVICO\" VARCHAR(3), "
    "\"PRD_CLASSIFICACAO\" VARCHAR(3), \"PRD_EQUIPE\" VARCHAR(12))",
    "CREATE INDEX \"S_PRD01\" ON \"S_PRD\" (\"PRD_ORG\", \"PRD_UID\", \"PRD_CMP\", \"PRD_FLH\", \"PRD_SEQ\")",
    "CREATE INDEX \"S_PRD02\" ON \"S_PRD\" (\"PRD_ORG\", \"PRD_UID\", \"PRD_CMP\", \"PRD_CNSMED\", \"PRD_CBO\", "
    "\"PRD_FLH\", \"PRD_SEQ\")",

    "CREATE TABLE \"SYSUAF\" (\"USERNAME\" CHAR(15) NOT NULL, \"SENHA\" VARCHAR(45) NOT NULL)",
    "ALTER TABLE \"SYSUAF\" ADD CONSTRAINT \"SYSUAF01\" PRIMARY KEY (\"USERNAME\")",

    "CREATE TABLE \"ACESSO\" (\"USERNAME\" CHAR(15) NOT NULL, \"MODULO\" CHAR(10) NOT NULL, "
    "\"ROTINA\" CHAR(10) NOT NULL, \"FUNCAO\" CHAR(10) NOT NULL)",
    "ALTER TABLE \"ACESSO\" ADD CONSTRAINT \"ACESSO01\" PRIMARY KEY (\"USERNAME\", \"MODULO\", \"ROTINA\", \"FUNCAO\")",

    "CREATE TABLE \"APLICAC\" (\"MODULO\" CHAR(10) NOT NULL, \"ROTINA\" CHAR(10) NOT NULL, "
    "\"FUNCAO\" CHAR(10) NOT NULL, \"DESCRICAO\" VARCHAR(40))",
    "ALTER TABLE \"APLICAC\" ADD CONSTRAINT \"APLICAC01\" PRIMARY KEY (\"MODULO\", \"ROTINA\", \"FUNCAO\")",

    "CREATE TABLE \"S_PA\" (\"PA_ID\" CHAR(9), \"PA_DV\" CHAR(1), \"PA_TOTAL\" DOUBLE PRECISION, "
    "\"PA_DC\" VARCHAR(60), \"PA_RUB\" VARCHAR(4), \"PA_TPCC\" CHAR(1), \"PA_AUX\" VARCHAR(20), "
    "\"PA_SP\" DOUBLE PRECISION, \"PA_SA\" DOUBLE PRECISION, \"PA_CPX\" VARCHAR(4), \"PA_CTF\" VARCHAR(4), "
    "\"PA_DOC\" CHAR(1), \"PA_IDADEMX\" SMALLINT, \"PA_IDADEMN\" SMALLINT, \"PA_SEXO\" CHAR(1), "
    "\"PA_QTDMAX\" DOUBLE PRECISION, \"PA_IDEZOK\" CHAR(1), \"PA_CNSPCN\" CHAR(1), \"PA_CNRAC\" CHAR(1), "
    "\"PA_6MESES\" CHAR(1))",
    "CREATE INDEX \"S_PA01\" ON \"S_PA\" (\"PA_ID\")",

    "CREATE TABLE \"S_CDN\" (\"CDN_TB\" CHAR(2) NOT NULL, \"CDN_IT\" CHAR(8) NOT NULL, \"CDN_DSCR\" VARCHAR(40), "
    "\"CDN_AUX\" CHAR(1))",
    "ALTER TABLE \"S_CDN\" ADD CONSTRAINT \"S_CDN01\" PRIMARY KEY (\"CDN_TB\", \"CDN_IT\")",

    "CREATE TABLE \"S_PACID\" (\"PACID_PA\" CHAR(9) NOT NULL, \"PACID_CID\" CHAR(4) NOT NULL, "
    "\"PACID_AUX\" CHAR(1))",
    "CREATE INDEX \"S_PACID01\" ON \"S_PACID\" (\"PACID_PA\", \"PACID_CID\")",

    "CREATE TABLE \"S_PACBO\" (\"PACBO_PA\" CHAR(9) NOT NULL, \"PACBO_CBO\" CHAR(6) NOT NULL, "
    "\"PACBO_AUX\" CHAR(1))",
    "CREATE INDEX \"S_PACBO01\" ON \"S_PACBO\" (\"PACBO_PA\", \"PACBO_CBO\")",

    "CREATE TABLE \"CADMUN\" (\"CODUF\" CHAR(2) NOT NULL, \"CODMUNIC\" CHAR(4) NOT NULL, \"NOME\" VARCHAR(40), "
    "\"CONDIC\" CHAR(2), \"DTHABIL\" VARCHAR(6), \"AUX\" CHAR(1))",
    "ALTER TABLE \"CADMUN\" ADD CONSTRAINT \"CADMUN01\" PRIMARY KEY (\"CODUF\", \"CODMUNIC\")",

    "CREATE TABLE \"S_CID\" (\"CD_COD\" VARCHAR(4), \"OPC\" CHAR(1), \"CAT\" CHAR(1), \"SUBCAT\" CHAR(1), "
    "\"CD_DESCR\" VARCHAR(50), \"RESTRSEXO\" CHAR(1), \"CAMPOS_RAD\" VARCHAR(3), \"ESTADIO\" CHAR(1), "
    "\"REPETE_RAD\" CHAR(1), \"AUX\" CHAR(1))",
    "CREATE INDEX \"S_CID01\" ON \"S_CID\" (\"CD_COD\")",

    "CREATE TABLE \"CADCNS\" (\"CNS\" CHAR(15) NOT NULL, \"NOME\" VARCHAR(30) NOT NULL, \"DTNASC\" CHAR(8), "
    "\"SEXO\" CHAR(1), \"RACA\" CHAR(2), \"MAEPCN\" VARCHAR(30), \"LOGPCN\" VARCHAR(30), \"NUMPCN\" VARCHAR(5), "
    "\"CPLPCN\" VARCHAR(10), \"CEPPCN\" CHAR(8), \"NMRES\" VARCHAR(30), \"IBGE\" CHAR(6))",
    "ALTER TABLE \"CADCNS\" ADD CONSTRAINT \"CADCNS01\" PRIMARY KEY (\"CNS\")",
};

// The working copy of S_PRD, with the same key columns in its two indexes as S_PRD01 and S_PRD02,
// plus LINHA_* columns. It is created in the second transaction, between the APLICAC rows, so it
// is committed only together with them at the end.
const char *const kTabelaTemp[] = {
    "CREATE TABLE \"S_PRD_TEMP\" (\"PRD_UID\" CHAR(7), \"PRD_CMP\" CHAR(6), \"PRD_CNSMED\" VARCHAR(15), "
    "\"PRD_CBO\" CHAR(6), \"PRD_FLH\" CHAR(3), \"PRD_SEQ\" CHAR(2), \"PRD_PA\" CHAR(10), "
    "\"PRD_CNSPAC\" VARCHAR(15), \"PRD_NMPAC\" VARCHAR(30), \"PRD_DTNASC\" VARCHAR(8), \"PRD_SEXO\" CHAR(1), "
    "\"PRD_IBGE\" VARCHAR(6), \"PRD_DTATEN\" VARCHAR(8), \"PRD_CID\" VARCHAR(4), \"PRD_IDADE\" VARCHAR(3), "
    "\"PRD_QT_P\" DOUBLE PRECISION, \"PRD_CATEN\" VARCHAR(2), \"PRD_NAUT\" VARCHAR(13), \"PRD_ORG\" VARCHAR(3), "
    "\"PRD_MVM\" VARCHAR(6), \"PRD_FLPA\" CHAR(1), \"PRD_FLCBO\" CHAR(1), \"PRD_FLCA\" CHAR(1), "
    "\"PRD_FLIDA\" CHAR(1), \"PRD_FLQT\" CHAR(1), \"PRD_FLER\" CHAR(1), \"PRD_FLMUN\" CHAR(1), "
    "\"PRD_FLCID\" CHAR(1), \"PRD_RACA\" VARCHAR(2), \"LINHA_TXT\" INTEGER, \"LINHA_DUP\" CHAR(1), "
    "\"LINHA_DUP_IN\" CHAR(1), \"LINHA_DUP_EX\" CHAR(1))",
    "CREATE INDEX \"S_PRD_TEMP01\" ON \"S_PRD_TEMP\" (\"PRD_ORG\", \"PRD_UID\", \"PRD_CMP\", \"PRD_FLH\", \"PRD_SEQ\")",
    "CREATE INDEX \"S_PRD_TEMP02\" ON \"S_PRD_TEMP\" (\"PRD_ORG\", \"PRD_UID\", \"PRD_CMP\", \"PRD_CNSMED\", "
    "\"PRD_CBO\", \"PRD_FLH\", \"PRD_SEQ\")",
};

}  // namespace

// The grantable options, in table order (MODULO, ROTINA, DESCRICAO).
const Aplicacao kAplicacoes[21] = {
    {"TUDO", " ", "Todas as Opcoes do Sistema"},
    {"OPE", " ", "Operacao"},
    {"OPE", "GES", "Perfil do usuario"},
    {"OPE", "USU", "Usuarios"},
    {"OPE", "SEN", "Alterar senha"},
    {"OPE", "CMP", "Alterar competencia"},
    {"OPE", "RUX", "Importar tabelas nacionais do RUX"},
    {"OPE", "BKP", "Backup/Restore da base"},
    {"OPE", "BCO", "Banco de dados"},
    {"OPE", "CON", "Consistencia"},
    {"PRD", " ", "Producao"},
    {"PRD", "CON", "ZOK Consolidado"},
    {"PRD", "IND", "ZOK Individualizado"},
    {"REL", " ", "Relatorios"},
    {"REL", "CON", "ZOK Consolidado"},
    {"REL", "IND", "ZOK Individualizado"},
    {"EXP", " ", "Exportacao"},
    {"EXP", "RUX", "Exportacao para o RUX/YUQ"},
    {"IMP", " ", "Importacao"},
    {"IMP", "REM", "Importacao de Remessa"},
    {"IMP", "DUP", "Importacao Duplicada"},
};

// Creates every table of a new database and its first rows in two transactions. The first commit
// (after kTabelas) keeps the tables even if a later step fails. The second commit (at the end)
// writes the master user, its access, the grantable options, the working table and the control row
// all together. Any error rolls back what is still uncommitted and reaches the caller.
void TRUX_Data_Module::CriaBanco() {
  // Every statement below reuses this one query object. The data module's constructor gives it a
  // beforeClose hook that clears RUX_IBQuery's parameters, so each q.close() starts with no
  // parameters left over.
  Query &q = RUX_IBQuery;
  // Runs one complete statement and leaves q with no text. addSql appends, as the two-part INSERTs
  // below show, so text left over would run into the next statement.
  auto run = [&q](const QByteArray &sql) {
    q.close();
    q.clearSql();
    q.addSql(sql);
    q.execSql();
    q.clearSql();
  };
  // One APLICAC row per option. FUNCAO is always a single space, the same value the ACESSO row
  // below uses for FUNCAO.
  auto insereAplicacao = [&](const Aplicacao &a) {
    q.close();
    q.clearSql();
    q.addSql("INSERT INTO APLICAC (MODULO, ROTINA, FUNCAO, DESCRICAO)");
    q.addSql("            VALUES ( :modulo , :rotina , :funcao , :descricao )");
    q.setParam("modulo", a.modulo);
    q.setParam("rotina", a.rotina);
    q.setParam("funcao", " ");
    q.setParam("descricao", a.descricao);
    q.execSql();
    q.clearSql();
  };
  try {
    // The DDL is committed before any row is written. A failure after this point leaves the tables
    // in place, and the catch only undoes the rows.
    for (const char *sql : kTabelas) run(sql);
    commit();

    q.close();
    q.clearSql();
    q.addSql("INSERT INTO SYSUAF (USERNAME, SENHA)");
    q.addSql("            VALUES ( :usuario , :senha )");
    q.setParam("usuario", "MESTRE");
    q.setParam("senha", DigestoSenha(configuracao::SenhaInicialMestre()));
    q.execSql();
    q.clearSql();

    // Grants MESTRE the entry ("TUDO", " "), the same MODULO and ROTINA as kAplicacoes[0]. No
    // close is needed between the two INSERTs because clearSql has already emptied q.
    q.addSql("INSERT INTO ACESSO (USERNAME, MODULO, ROTINA, FUNCAO)");
    q.addSql("            VALUES ( :usuario , :modulo , :rotina , :funcao )");
    q.setParam("usuario", "MESTRE");
    q.setParam("modulo", "TUDO");
    q.setParam("rotina", " ");
    q.setParam("funcao", " ");
    q.execSql();
    q.clearSql();

    // Indices 0 through 19, then the working table, then index 20. That makes 20 + 1 = 21 rows, so
    // each entry of kAplicacoes is inserted exactly once and APLICAC is filled in table order.
    for (int i = 0; i < 20; ++i) insereAplicacao(kAplicacoes[i]);
    for (const char *sql : kTabelaTemp) run(sql);
    insereAplicacao(kAplicacoes[20]);

    // Only CTR_MVM and CTR_TAB are written, and the other S_CTR columns stay null. The "yyyyMM"
    // format always gives six characters, which fits CTR_MVM VARCHAR(6).
    q.addSql("INSERT INTO S_CTR (CTR_MVM, CTR_TAB)");
    q.addSql("            VALUES ( :mvm , :tab )");
    q.setParam("mvm", QDate::currentDate().toString(QStringLiteral("yyyyMM")).toLatin1());
    q.setParam("tab", "0103");
    q.execSql();
    q.clearSql();
    // Ends the second transaction, making the user, access, options, working table and control row
    // permanent together.
    commit();
  } catch (...) {
    q.close();
    if (inTransaction()) rollback();
    throw;
  }
  // Reached only when both commits succeeded, so the reminder never follows a failed creation.
  Mensagem(TipoMensagem::Aviso,
           QString::fromUtf8("ATENÇÃO : Lembre-se de alterar a competência/Gestor e importar as tabelas de "
                             "procedimentos, antes de cadastrar a produção!"));
}
