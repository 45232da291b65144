// The export on a real embedded database: remittance files compared byte for byte with
// records written out by hand, the selections of the two-file export, the refusals,
// and a whole export with its consistency pass.

#include "exchange/exporta.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include "core/base/funcoes_padrao.h"
#include "core/base/hora_de_eventos.h"
#include "core/base/mensagem.h"
#include "core/session/sessao.h"
#include "core/base/texto.h"
#include "exchange/consiste.h"
#include "tests/support/fixtures.h"
#include "tests/support/producao_teste.h"

namespace {

using Linha = LinhaTeste;

// Returns n blanks, used to pad the fixed-width fields of the records written out by hand below.
QByteArray b(int n) { return QByteArray(n, ' '); }

// Gives an empty array when the file cannot be opened, so a missing file fails the record
// comparisons instead of stopping the test.
QByteArray LeArquivo(const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Splits a remittance file into records without their CR LF. For "A\r\nB\r\n" the split on LF
// gives "A\r", "B\r" and an empty last piece; the empty piece is dropped and each CR chopped,
// leaving "A" and "B". An empty file gives one empty piece and so an empty list.
QList<QByteArray> Registros(const QByteArray &arquivo) {
  QList<QByteArray> r = arquivo.split('\n');
  EXPECT_TRUE(r.last().isEmpty()) << "the last record ends with CR LF";
  r.removeLast();
  for (QByteArray &x : r) {
    EXPECT_TRUE(x.endsWith('\r'));
    x.chop(1);
  }
  return r;
}

// A consolidated line whose codes all pass.
Linha Consolidada(const char *seq, Linha mudancas = {}) {
  // Each test alters only the columns it checks, through mudancas, which are given to Com together
  // with these base values. The base competence and movement are 201512, the same competence that
  // Grava writes by default.
  return Com({{"PRD_UID", "1234567"},
              {"PRD_CMP", "201512"},
              {"PRD_CBO", "225125"},
              {"PRD_FLH", "001"},
              {"PRD_SEQ", seq},
              {"PRD_PA", "0301010072"},
              {"PRD_IDADE", "7"},
              {"PRD_QT_P", 5},
              {"PRD_ORG", "ZOK"},
              {"PRD_MVM", "201512"},
              {"PRD_FLPA", "0"},
              {"PRD_FLCBO", "0"},
              {"PRD_FLCA", "0"},
              {"PRD_FLIDA", "0"},
              {"PRD_FLQT", "0"},
              {"PRD_FLER", "0"},
              {"PRD_FLMUN", "0"},
              {"PRD_FLCID", "0"},
              {"PRD_ADVQT", "00"}},
             mudancas);
}

// An individualized line with every column of its record filled or blank.
Linha Individualizada() {
  // Built on consolidated sequence 01 with origin ZKI, age 34 and quantity 1. PRD_NAUT is left
  // empty so that its field in the record is written blank.
  return Com(Consolidada("01", {{"PRD_ORG", "ZKI"}, {"PRD_IDADE", "34"}, {"PRD_QT_P", 1}}),
             {{"PRD_CNSMED", "123456789012345"},
              {"PRD_DTATEN", "20151210"},
              {"PRD_CNSPAC", "700000000000005"},
              {"PRD_SEXO", "M"},
              {"PRD_IBGE", "355030"},
              {"PRD_CID", "A001"},
              {"PRD_CATEN", "1"},
              {"PRD_NAUT", ""},
              {"PRD_NMPAC", "JOSE DA SILVA"},
              {"PRD_DTNASC", "19800115"},
              {"PRD_RACA", "01"},
              {"PRD_NAC", "010"},
              {"PRD_SERVICO", "120"},
              {"PRD_CLASSIFICACAO", "001"},
              {"PRD_CEP_PCNTE", "01001000"},
              {"PRD_LOGRAD_PCNTE", "081"},
              {"PRD_END_PCNTE", "RUA A"},
              {"PRD_NUM_PCNTE", "10"},
              {"PRD_BAIRRO_PCNTE", "CENTRO"},
              {"PRD_DDTEL_PCNTE", "11"},
              {"PRD_TEL_PCNTE", "12345678"},
              {"PRD_INE", "0000123456"}});
}

// The individualized line above as its "03" record, without the team identifier.
const QByteArray kRegistro03 = QByteArray("03") + "1234567" + "201512" + "123456789012345" + "225125" + "20151210" +
                               "001" + "01" + "0301010072" + "700000000000005" + "M" + "355030" + "A001" + "034" +
                               "000001" + " 1" + b(13) + "ZOK" + "JOSE DA SILVA" + b(17) + "19800115" + "01" + b(4) +
                               "010" + "120" + "001" + b(8) + b(4) + b(14) + "01001000" + "081" + "RUA A" + b(25) +
                               b(10) + "10   " + "CENTRO" + b(24) + "11" + "12345678 " + b(40);

// Each test gets its own embedded database in banco, together with the folder that holds its
// files.
class ExportaTeste : public ::testing::Test {
 protected:
  BancoAtualizado banco;
  // Initialized from banco, which is declared first and so is built first. Tests reassign pasta to
  // make Grava write somewhere else.
  QString pasta = banco.pasta.path();

  // Replaces every control row with one known row, so the header fields compared byte for byte are
  // fixed. For example, the CGC '123456789012' appears in the header as "12345678901200".
  void SetUp() override {
    banco.dm.exec("DELETE FROM S_CTR");
    banco.dm.exec(
        "INSERT INTO S_CTR (CTR_MVM, CTR_TAB, CTR_NOME, CTR_SIGL, CTR_CGC, CTR_NMSS, CTR_TIPO) VALUES "
        "('201512', '0121', 'SECRETARIA MUNICIPAL', 'SP', '123456789012', 'ORGAO EMISSOR', 'M')");
  }

  // Reads the control row again on each call, so it sees the row written by SetUp.
  remessa::Controle Ctr() { return exporta::LeControle(banco.dm).ctr; }

  // Writes the remittance named nome into pasta. cmp picks the competence whose layout is used;
  // only LayoutPelaCompetencia passes a value other than 201512.
  exporta::ResultadoRemessa Grava(exporta::Selecao s, const QString &nome, const QByteArray &cmp = "201512") {
    return exporta::GravaRemessa(banco.dm, s, QDir(pasta).filePath(nome), Ctr(), cmp, {});
  }

  void Procedimento(const char *p9, const fb::Value &ctf, const fb::Value &cpx) {
    banco.insere("S_PA", {{"PA_CMP", "201512"}, {"PA_ID", p9}, {"PA_CTF", ctf}, {"PA_CPX", cpx}});
  }
};

TEST_F(ExportaTeste, UmArquivoByteAByte) {
  banco.insere("S_PRD", Consolidada("02", {{"PRD_FLQT", "4"}}));                   // accepted
  banco.insere("S_PRD", Consolidada("01", {{"PRD_FLPA", "2"}, {"PRD_QT_P", 1}}));  // late, accepted
  banco.insere("S_PRD", Consolidada("03", {{"PRD_FLPA", "1"}}));
  banco.insere("S_PRD", Consolidada("04", {{"PRD_FLCBO", "1"}}));
  banco.insere("S_PRD", Consolidada("05", {{"PRD_FLQT", "1"}}));
  banco.insere("S_PRD", Consolidada("06", {{"PRD_FLCA", "1"}}));
  banco.insere("S_PRD", Consolidada("07", {{"PRD_FLIDA", "X"}, {"PRD_ADVQT", "99"}}));  // not tested: accepted
  banco.insere("S_PRD", Individualizada());

  const exporta::ResultadoRemessa r = Grava(exporta::Selecao::UmArquivo, "PAab----.DEZ");
  EXPECT_EQ(r.linhas, 4);
  EXPECT_EQ(r.folhas, 2);  // the individualized sheet, then the consolidated one
  // S = 4 x 301010072 + 1 + 1 + 5 + 5 = 1204040300; 1204040300 mod 1111 = 716.
  EXPECT_EQ(r.controle, 1827);

  // "000005" counts the five records including the header, and "000002" counts the sheets,
  // matching r.folhas.
  const QByteArray cabecalho = QByteArray("01#ZOK#201512") + "000005" + "000002" + "1827" + "SECRETARIA MUNICIPAL" +
                               b(10) + "SP    " + "12345678901200" + "ORGAO EMISSOR" + b(27) + "M" + "D" + "02.90";
  const auto consolidada = [](const char *seq, const char *qt) {
    return QByteArray("02") + "1234567" + "201512" + "225125" + "001" + seq + "0301010072" + "007" + qt + "ZOK";
  };
  // The 201512 layout appends the ten-character team identifier to the "03" record, giving 338
  // bytes.
  const QList<QByteArray> esperado = {cabecalho, kRegistro03 + "0000123456", consolidada("01", "000001"),
                                      consolidada("02", "000005"), consolidada("07", "000005")};
  const QList<QByteArray> lido = Registros(LeArquivo(QDir(pasta).filePath("PAab----.DEZ")));
  ASSERT_EQ(lido.size(), esperado.size());
  for (qsizetype i = 0; i < esperado.size(); ++i) EXPECT_EQ(lido[i], esperado[i]) << "record " << i;
  EXPECT_EQ(lido[0].size(), 126);
  EXPECT_EQ(lido[1].size(), 338);
  EXPECT_EQ(lido[2].size(), 48);
}

// The same lines are written under each competence. From 201208 the header grows from 124 to 126
// bytes and the consolidated record shrinks to 48. From 201508 the individualized record gains the
// 10 bytes of "0000123456", going from 328 to 338.
TEST_F(ExportaTeste, LayoutPelaCompetencia) {
  banco.insere("S_PRD", Consolidada("01"));
  banco.insere("S_PRD", Individualizada());
  const struct {
    const char *cmp;
    exporta::Selecao selecao;
    int cabecalho, individualizada, consolidada;
  } casos[] = {{"201207", exporta::Selecao::UmArquivo, 124, 158, 158},
               {"201208", exporta::Selecao::UmArquivo, 126, 328, 48},
               {"201507", exporta::Selecao::UmArquivo, 126, 328, 48},
               {"201508", exporta::Selecao::UmArquivo, 126, 338, 48}};
  for (const auto &c : casos) {
    Grava(c.selecao, "PAx.DEZ", c.cmp);
    const QList<QByteArray> r = Registros(LeArquivo(QDir(pasta).filePath("PAx.DEZ")));
    ASSERT_EQ(r.size(), 3) << c.cmp;
    EXPECT_EQ(r[0].size(), c.cabecalho) << c.cmp;
    EXPECT_EQ(r[1].size(), c.individualizada) << c.cmp;
    EXPECT_EQ(r[2].size(), c.consolidada) << c.cmp;
  }
  // The old layout: no header type, the origin letter at 149.
  const QList<QByteArray> antigo = [&] {
    Grava(exporta::Selecao::UmArquivo, "PAx.DEZ", "201207");
    return Registros(LeArquivo(QDir(pasta).filePath("PAx.DEZ")));
  }();
  // "000003" is the record count, with the header included, and "000002" is the sheet count.
  EXPECT_TRUE(antigo[0].startsWith("#ZOK#201512000003000002"));
  // Index 148 is the 149th byte, counting from one.
  EXPECT_EQ(antigo[1].at(148), 'I');
  EXPECT_EQ(antigo[2].at(148), 'C');
}

// A line is matched to the reference row whose nine-digit PA_ID starts its ten-digit PRD_PA; for
// example, 030101007 is matched by 0301010072. A row with financing 07, or with complexity 1, goes
// to the PAB file; complexity 2 with other financing goes to MAC/FAEC.
TEST_F(ExportaTeste, DoisArquivosSeparamPeloProcedimento) {
  Procedimento("030101007", "07", "2");                 // primary care by financing
  Procedimento("030101008", "04", "1");                 // primary care by complexity
  Procedimento("030101009", "04", "2");                 // medium/high complexity
  Procedimento("030101010", fb::Value(), fb::Value());  // no values: not primary care
  const auto linha = [&](const char *seq, const char *pa, Linha m = {}) {
    m["PRD_PA"] = pa;
    banco.insere("S_PRD", Consolidada(seq, m));
  };
  linha("01", "0301010072");
  linha("02", "0301010080");
  linha("03", "0301010099");
  linha("04", "0301010100");
  linha("05", "0301010110");                       // no reference row: in neither file
  linha("06", "0301010072", {{"PRD_FLPA", "2"}});  // late: in neither file
  EXPECT_TRUE(exporta::DoisArquivosDisponiveis(banco.dm));

  const auto procedimentos = [&](const QString &nome) {
    QList<QByteArray> pas;
    const QList<QByteArray> r = Registros(LeArquivo(QDir(pasta).filePath(nome)));
    // Skips the header. Offset 26 is 2 + 7 + 6 + 6 + 3 + 2, the fields before the procedure code,
    // and the code takes the next 10 bytes.
    for (qsizetype i = 1; i < r.size(); ++i) pas << r[i].mid(26, 10);
    return pas;
  };
  EXPECT_EQ(Grava(exporta::Selecao::Pab, "PAPAB1--.DEZ").linhas, 2);
  EXPECT_EQ(procedimentos("PAPAB1--.DEZ"), (QList<QByteArray>{"0301010072", "0301010080"}));
  EXPECT_EQ(Grava(exporta::Selecao::MacFaec, "PAMAC1--.DEZ").linhas, 2);
  EXPECT_EQ(procedimentos("PAMAC1--.DEZ"), (QList<QByteArray>{"0301010099", "0301010100"}));
  // The two-file export writes the age right-filled with blanks.
  EXPECT_EQ(Registros(LeArquivo(QDir(pasta).filePath("PAPAB1--.DEZ")))[1].mid(36, 3), "7  ");

  // With only primary-care lines left, the two-file export is no longer offered.
  banco.dm.exec("DELETE FROM S_PRD WHERE PRD_PA = '0301010099' OR PRD_PA = '0301010100'");
  EXPECT_FALSE(exporta::DoisArquivosDisponiveis(banco.dm));
}

// An empty selection still writes the header, holding a record count of 1, 0 sheets and the
// control 1111.
TEST_F(ExportaTeste, SelecaoVaziaEArquivoQueNaoPodeSerCriado) {
  EXPECT_EQ(Grava(exporta::Selecao::UmArquivo, "PAvazio-.DEZ").controle, 1111);
  const QList<QByteArray> r = Registros(LeArquivo(QDir(pasta).filePath("PAvazio-.DEZ")));
  ASSERT_EQ(r.size(), 1);
  // Offset 13 skips "01#ZOK#201512".
  EXPECT_EQ(r[0].mid(13, 16), "0000010000001111");

  // A folder that does not exist: an error, and nothing left behind.
  pasta = QDir(banco.pasta.path()).filePath("nao-existe");
  EXPECT_THROW(Grava(exporta::Selecao::UmArquivo, "PAx.DEZ"), std::runtime_error);
  EXPECT_FALSE(QDir(pasta).exists());

  // An earlier file of the name is replaced.
  pasta = banco.pasta.path();
  banco.pasta.escreve("PAvazio-.DEZ", QByteArray(1000, 'x'));
  Grava(exporta::Selecao::UmArquivo, "PAvazio-.DEZ");
  // 128 is the 126-byte header plus CR LF, so none of the earlier 1000 bytes remain.
  EXPECT_EQ(LeArquivo(QDir(pasta).filePath("PAvazio-.DEZ")).size(), 128);
}

// What the screen gives the export; records what the export asked of it.
class TelaGravada : public exporta::TelaExportacao {
 public:
  AndamentoConsistencia &andamentoConsistencia() override { return silencioso; }
  // The first callback runs each time a remittance file is begun, so arquivos counts files. The
  // last callback reports a stop from the file numbered pararNoArquivo onward. The sleep inside
  // the first callback lets the check interval elapse before the writing looks at that callback.
  exporta::AndamentoGravacao andamentoGravacao() override {
    return {[this](int m) {
              maximo = m;
              // The writing looks at its stop request once its interval has passed.
              if (++arquivos == pararNoArquivo) QThread::msleep(kIntervaloEventosMs + 20);
            },
            [this](int p) { posicao = p; }, [this] { return pararNoArquivo > 0 && arquivos >= pararNoArquivo; }};
  }
  void fazBackup() override { ++backups; }
  void mostraRelatorio(const QString &caminho) override { relatorios << caminho; }

  AndamentoSilencioso silencioso;
  // -1 marks a callback that was never called.
  int maximo = -1, posicao = -1, backups = 0;
  int arquivos = 0;        // remittance files begun
  int pararNoArquivo = 0;  // > 0: a stop is asked while that file is written
  QStringList relatorios;
};

TEST_F(ExportaTeste, RecusasDeixamAProducao) {
  EstadoTrabalho estado;
  estado.CompetenciaAtual = "201512";
  TelaGravada tela;
  // The argument list gives the folder, the one-file name, the PAB name, the MAC/FAEC name and the
  // kit version for the reports. The lambda returns the result of the export together with every
  // message it showed, joined by "|".
  const auto exporta = [&](const char *um, const char *pab, const char *outros) {
    banco.mensagens.limpa();
    const bool r = exporta::Exporta(banco.dm, estado, {pasta, um, pab, outros, ""}, tela);
    return std::make_pair(r, banco.mensagens.textos().join("|"));
  };
  // With S_PRD empty, the export is refused before any file name is looked at.
  EXPECT_EQ(exporta("ab", "", ""),
            std::make_pair(
                false, QString::fromUtf8("NÃO FOI ENCONTRADA PRODUÇÃO!\r\rdigite uma produção ou retorne o BACKUP!")));
  banco.insere("S_PRD", Consolidada("01"));
  const QString complemente = QString::fromUtf8("Complemente o(s) nome(s) do(s) arquivo(s)!");
  const QString diferentes = QString::fromUtf8("Os arquivos separados devem possuir nomes diferentes!");
  EXPECT_EQ(exporta("  ", " ", ""), std::make_pair(false, complemente));
  EXPECT_EQ(exporta("", "PAB1", ""), std::make_pair(false, complemente));
  EXPECT_EQ(exporta("", "ab", "AB--"), std::make_pair(false, diferentes));  // one built name
  // File names that contain a path separator are refused, whether given in the one-file mode or in
  // the two-file mode.
  EXPECT_FALSE(exporta("../x", "", "").first);
  EXPECT_FALSE(exporta("", "a/b", "c").first);
  EXPECT_EQ(banco.consulta("SELECT COUNT(*) FROM S_PRD").asInteger(), 1);
  EXPECT_TRUE(QDir(pasta).entryList({"PA*"}, QDir::Files).isEmpty());
}

}  // namespace

namespace {

// The whole export: consistency pass, backup offer, file, report, S_PRD cleared.
TEST_F(ExportaTeste, ExportacaoCompleta) {
  InsereProcedimento(banco, "030101007", "201512");
  banco.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('50', '225125', 'X')");
  banco.insere("S_PRD", Consolidada("01", {{"PRD_FLPA", "9"}, {"PRD_FLER", "9"}}));
  banco.insere("S_PRD", Consolidada("02", {{"PRD_CMP", "201506"}}));  // six months old: removed
  // Committed so that consultaFora, which reads from outside this connection, sees the lines
  // before the export runs.
  banco.dm.commit();

  EstadoTrabalho estado;
  estado.CompetenciaAtual = "201512";
  estado.CompetenciaExtenso = CompetenciaExtenso("201512");
  estado.VersaoKit = "201512-01";
  TelaGravada tela;
  // The queued answers are taken in order: the two consistency messages, then the backup question.
  banco.mensagens.responde(Botao::Ok);
  banco.mensagens.responde(Botao::Ok);
  banco.mensagens.responde(Botao::Sim);  // the backup
  // The reports print the status label's kit version, newer after a kit import.
  ASSERT_TRUE(exporta::Exporta(banco.dm, estado, {pasta, "ab", "", "", "201601-02"}, tela));
  EXPECT_EQ(
      banco.mensagens.textos(),
      (QStringList{QString::fromUtf8("A Consistência é Obrigatória!"), QString::fromUtf8("Consistência Concluida!"),
                   QString::fromUtf8("Atenção: Deseja fazer o Backup? A exportação será efetuada após a "
                                     "rotina de backup!"),
                   QString::fromUtf8("Exportação Concluida!\r\rArquivo RELEXP.PRN gerado!")}));
  EXPECT_EQ(tela.backups, 1);
  EXPECT_EQ(tela.maximo, 1);
  EXPECT_EQ(tela.posicao, 1);
  const QString relatorio = QDir(pasta).filePath("RELEXP.PRN");
  EXPECT_EQ(tela.relatorios, QStringList{relatorio});
  const QList<QByteArray> r = Registros(LeArquivo(QDir(pasta).filePath("PAab----.DEZ")));
  ASSERT_EQ(r.size(), 2);
  EXPECT_TRUE(r[1].startsWith("021234567201512225125001010301010072"));
  // 000002 counts the header and the single line that was written.
  EXPECT_TRUE(LeArquivo(relatorio).contains(" REGISTROS GRAVADOS : 000002\r\n"));
  EXPECT_TRUE(LeArquivo(relatorio).contains("Versao banco :201601-02\r\n"));

  // Cleared for this workstation; the others still see the lines until the commit.
  EXPECT_EQ(banco.consulta("SELECT COUNT(*) FROM S_PRD").asInteger(), 0);
  // The removal from S_PRD is not yet committed, so another connection still counts the one line
  // left after the consistency pass.
  EXPECT_EQ(banco.consultaFora("SELECT COUNT(*) FROM S_PRD"), QStringList{"1"});
  banco.dm.commit();
  EXPECT_EQ(banco.consultaFora("SELECT COUNT(*) FROM S_PRD"), QStringList{"0"});
}

// Two files: each with its report, and the two-file messages.
TEST_F(ExportaTeste, ExportacaoEmDoisArquivos) {
  // p9[8] is the last digit of the code: 030101007 gets financing 07 and goes to the PAB file,
  // while 030101009 gets 04 with complexity 2 and goes to MAC/FAEC.
  for (const char *p9 : {"030101007", "030101009"})
    InsereProcedimento(banco, p9, "201512", {{"PA_CTF", p9[8] == '7' ? "07" : "04"}, {"PA_CPX", "2"}});
  banco.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('50', '225125', 'X')");
  banco.insere("S_PRD", Consolidada("01"));
  banco.insere("S_PRD", Consolidada("02", {{"PRD_PA", DigitoProcedimento("030101009")}}));

  EstadoTrabalho estado;
  estado.CompetenciaAtual = "201512";
  TelaGravada tela;
  banco.mensagens.responde(Botao::Ok);
  banco.mensagens.responde(Botao::Ok);
  // Cancelar declines the backup, and the export still goes on.
  banco.mensagens.responde(Botao::Cancelar);
  ASSERT_TRUE(exporta::Exporta(banco.dm, estado, {pasta, "", "PAB1", "mac", "201601-02"}, tela));
  EXPECT_EQ(tela.backups, 0);
  // The first three messages are the two consistency messages and the backup question. Report
  // names take the file name padded with '-' to six characters, so "mac" becomes REmac---.PRN.
  EXPECT_EQ(banco.mensagens.textos().mid(3),
            (QStringList{QString::fromUtf8("Exportação PAB Concluida!\r\rArquivo REPAB1--.PRN gerado!"),
                         QString::fromUtf8("Exportação MAC/FAEC Concluida!\r\rArquivo REmac---.PRN gerado!")}));
  EXPECT_EQ(tela.relatorios, (QStringList{QDir(pasta).filePath("REPAB1--.PRN"), QDir(pasta).filePath("REmac---.PRN")}));
  EXPECT_EQ(Registros(LeArquivo(QDir(pasta).filePath("PAPAB1--.DEZ"))).size(), 2);
  EXPECT_EQ(Registros(LeArquivo(QDir(pasta).filePath("PAmac---.DEZ"))).size(), 2);
  EXPECT_EQ(banco.consulta("SELECT COUNT(*) FROM S_PRD").asInteger(), 0);
}

// A stop while a remittance file is written delivers nothing: the earlier files of the
// names stay whole, also the first of the two-file mode when the stop comes in the
// second; no temporary file or control report is left, and S_PRD keeps its lines.
TEST_F(ExportaTeste, ParadaNaGravacaoNaoEntregaArquivo) {
  // The same data as the two-file test, committed so that the state is the same in every case,
  // since a stopped export removes no lines.
  for (const char *p9 : {"030101007", "030101009"})
    InsereProcedimento(banco, p9, "201512", {{"PA_CTF", p9[8] == '7' ? "07" : "04"}, {"PA_CPX", "2"}});
  banco.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('50', '225125', 'X')");
  banco.insere("S_PRD", Consolidada("01"));
  banco.insere("S_PRD", Consolidada("02", {{"PRD_PA", DigitoProcedimento("030101009")}}));
  banco.dm.commit();
  const QStringList anteriores{"PAPAB1--.DEZ", "PAab----.DEZ", "PAmac---.DEZ"};
  for (const QString &n : anteriores) banco.pasta.escreve(n, "last month's file " + n.toLatin1());

  EstadoTrabalho estado;
  estado.CompetenciaAtual = "201512";
  const struct {
    const char *um, *pab, *outros;
    int pararNoArquivo;
  } casos[] = {{"ab", "", "", 1}, {"", "PAB1", "mac", 1}, {"", "PAB1", "mac", 2}};
  for (const auto &c : casos) {
    SCOPED_TRACE(std::string(c.um) + "/" + c.pab + " stopped in file " + std::to_string(c.pararNoArquivo));
    TelaGravada tela;
    tela.pararNoArquivo = c.pararNoArquivo;
    banco.mensagens.limpa();
    banco.mensagens.responde(Botao::Ok);
    banco.mensagens.responde(Botao::Ok);
    banco.mensagens.responde(Botao::Cancelar);
    EXPECT_THROW(exporta::Exporta(banco.dm, estado, {pasta, c.um, c.pab, c.outros, "201512-01"}, tela), Cancelado);
    EXPECT_EQ(tela.arquivos, c.pararNoArquivo);
    // Only the two consistency messages and the backup question; no completion message is shown.
    EXPECT_EQ(banco.mensagens.textos().size(), 3) << banco.mensagens.textos().join("|").toStdString();
    EXPECT_TRUE(tela.relatorios.isEmpty());
    // Hidden and .tmp files are listed so that any leftover temporary file would show up in the
    // comparison.
    QStringList presentes = QDir(pasta).entryList({"*.DEZ", "*.PRN", "*.tmp"}, QDir::Files | QDir::Hidden);
    presentes.sort();
    EXPECT_EQ(presentes, anteriores);
    for (const QString &n : anteriores)
      EXPECT_EQ(LeArquivo(QDir(pasta).filePath(n)), "last month's file " + n.toLatin1());
    // Both lines remain after each stop, so every case starts from the same S_PRD.
    EXPECT_EQ(banco.consulta("SELECT COUNT(*) FROM S_PRD").asInteger(), 2);
  }
}

}  // namespace
