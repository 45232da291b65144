// The production import on a real embedded database: the export's file read back into
// S_PRD, duplicates of a second import, refused files that leave S_PRD and the staging
// table untouched, the refusal report, and the register updates.

#include "exchange/importa_producao.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "core/base/hora_de_eventos.h"
#include "core/base/mensagem.h"
#include "core/base/pasta_programa.h"
#include "core/base/texto.h"
#include "core/db/chamada_longa.h"
#include "core/db/fb.h"
#include "core/session/sessao.h"
#include "exchange/exporta.h"
#include "exchange/remessa.h"
#include "tests/support/comando_retido.h"
#include "tests/support/filho.h"
#include "tests/support/fixtures.h"
#include "tests/support/producao_teste.h"

namespace {

using Linha = LinhaTeste;

struct TelaTeste : importacao::TelaImportacao {
  int maximo = -1;
  int duplicados = 0;
  bool escondido = false;
  bool parar = false;
  std::function<void()> aoMostrarDuplicados;
  std::function<void()> aoProcessar;  // before each answer of processaEventos
  std::function<void(int)> aoAndar;   // at each step of the gauge
  std::function<void()> aoMostrarAndamento;
  void mostraAndamento(int m) override {
    maximo = m;
    if (aoMostrarAndamento) aoMostrarAndamento();
  }
  void defineAndamento(int v) override {
    if (aoAndar) aoAndar(v);
  }
  void escondeAndamento() override { escondido = true; }
  bool processaEventos() override {
    if (aoProcessar) aoProcessar();
    return parar;
  }
  void mostraDuplicados() override {
    ++duplicados;
    if (aoMostrarDuplicados) aoMostrarDuplicados();
  }
};

// The import of the parent's file into the parent's database, the register box checked.
const RegistroFilho kImportaProducao("importa-producao", [] {
  DefinePastaPrograma(ParametroFilho("ZOK_PASTA"));
  MensagensGravadas mensagens;
  TRUX_Data_Module dm;
  dm.setDatabaseName(QFile::encodeName(ParametroFilho("ZOK_BANCO")));
  if (!dm.ConectaBanco()) return 3;
  // ZOK_MATA: held, to be killed, once the professionals are committed and before the
  // patients' reading begins. The stop test touches no connection: while a long call runs
  // the worker is the only thread on it.
  if (!ParametroFilho("ZOK_MATA").isEmpty())
    ObservadorDeChamadasLongas().inicio = [](const QByteArray &descricao) {
      if (descricao == "SELECT DISTINCT dos pacientes") AvisaEAguarda("cadastros");
    };
  struct Tela : importacao::TelaImportacao {
    void mostraAndamento(int) override {}
    void defineAndamento(int) override {}
    void escondeAndamento() override {}
    bool processaEventos() override { return false; }
    void mostraDuplicados() override {}
  } tela;
  const QString arquivo = ParametroFilho("ZOK_ARQUIVO");
  const importacao::PedidoImportacao pedido{arquivo, QFileInfo(arquivo).path(), QFileInfo(arquivo).fileName(), true};
  const bool copiou = importacao::Importa(dm, LeEstadoTrabalho(dm), pedido, tela);
  return dm.DesconectaBanco() && copiou ? 0 : 4;
});

Linha Passa(Linha l) {
  for (const char *f :
       {"PRD_FLPA", "PRD_FLCBO", "PRD_FLCA", "PRD_FLIDA", "PRD_FLQT", "PRD_FLER", "PRD_FLMUN", "PRD_FLCID"})
    l[f] = "0";
  return l;
}

Linha Consolidada(const char *seq, const char *cmp = "201512") {
  return Passa({{"PRD_UID", "1234567"},
                {"PRD_CMP", cmp},
                {"PRD_CBO", "225125"},
                {"PRD_FLH", "001"},
                {"PRD_SEQ", seq},
                {"PRD_PA", "0301010072"},
                {"PRD_IDADE", "007"},
                {"PRD_QT_P", 5},
                {"PRD_ORG", "ZOK"},
                {"PRD_MVM", "201512"}});
}

Linha Individualizada(const char *seq, const char *cnsmed = "123456789012345", const char *cnspac = "700000000000005") {
  return Passa({{"PRD_UID", "7654321"},
                {"PRD_CMP", "201511"},
                {"PRD_CNSMED", cnsmed},
                {"PRD_CBO", "225125"},
                {"PRD_DTATEN", "20151110"},
                {"PRD_FLH", "002"},
                {"PRD_SEQ", seq},
                {"PRD_PA", "0301010072"},
                {"PRD_CNSPAC", cnspac},
                {"PRD_SEXO", "M"},
                {"PRD_IBGE", "355030"},
                {"PRD_CID", "A001"},
                {"PRD_IDADE", "034"},
                {"PRD_QT_P", 2},
                {"PRD_CATEN", "01"},
                {"PRD_NAUT", "1234567890123"},
                {"PRD_ORG", "ZKI"},
                {"PRD_NMPAC", "JOSE DA SILVA"},
                {"PRD_DTNASC", "19800115"},
                {"PRD_RACA", "01"},
                {"PRD_ETNIA", "X001"},
                {"PRD_NAC", "010"},
                {"PRD_SERVICO", "120"},
                {"PRD_CLASSIFICACAO", "001"},
                {"PRD_EQP_SEQ", "00000001"},
                {"PRD_EQP_AREA", "0001"},
                {"PRD_CNPJ", "12345678000195"},
                {"PRD_CEP_PCNTE", "01001000"},
                {"PRD_LOGRAD_PCNTE", "081"},
                {"PRD_END_PCNTE", "RUA A"},
                {"PRD_COMPL_PCNTE", "AP 1"},
                {"PRD_NUM_PCNTE", "10"},
                {"PRD_BAIRRO_PCNTE", "CENTRO"},
                {"PRD_DDTEL_PCNTE", "11"},
                {"PRD_TEL_PCNTE", "12345678"},
                {"PRD_EMAIL_PCNTE", "a@b.c"},
                {"PRD_INE", "0000123456"},
                {"PRD_MVM", "201512"}});
}

const char kColunasComparadas[] =
    "SELECT PRD_ORG, PRD_UID, PRD_CMP, PRD_CNSMED, PRD_CBO, PRD_DTATEN, PRD_FLH, PRD_SEQ, PRD_PA, PRD_CNSPAC, "
    "PRD_SEXO, PRD_IBGE, PRD_CID, PRD_IDADE, PRD_QT_P, PRD_CATEN, PRD_NAUT, PRD_NMPAC, PRD_DTNASC, PRD_RACA, "
    "PRD_ETNIA, PRD_NAC, PRD_SERVICO, PRD_CLASSIFICACAO, PRD_EQP_SEQ, PRD_EQP_AREA, PRD_CNPJ, PRD_CEP_PCNTE, "
    "PRD_LOGRAD_PCNTE, PRD_END_PCNTE, PRD_COMPL_PCNTE, PRD_NUM_PCNTE, PRD_BAIRRO_PCNTE, PRD_DDTEL_PCNTE, "
    "PRD_TEL_PCNTE, PRD_EMAIL_PCNTE, PRD_INE FROM S_PRD ORDER BY PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ";

class ImportaTeste : public ::testing::Test {
 protected:
  BancoAtualizado banco;
  TelaTeste tela;
  EstadoTrabalho estado;
  QString pasta = banco.pasta.path();

  void SetUp() override {
    banco.dm.exec("DELETE FROM S_CTR");
    banco.dm.exec(
        "INSERT INTO S_CTR (CTR_MVM, CTR_TAB, CTR_NOME, CTR_SIGL, CTR_CGC, CTR_NMSS, CTR_TIPO) VALUES "
        "('201512', '0121', 'SECRETARIA MUNICIPAL', 'SP', '123456789012', 'ORGAO EMISSOR', 'M')");
    banco.dm.commit();
    estado = LeEstadoTrabalho(banco.dm);
  }

  // The export of every line of S_PRD into PAteste-.DEZ, as the export screen writes it.
  QString Exporta() {
    const QString caminho = QDir(pasta).filePath("PAteste-.DEZ");
    exporta::GravaRemessa(banco.dm, exporta::Selecao::UmArquivo, caminho, exporta::LeControle(banco.dm).ctr,
                          estado.CompetenciaAtual, {});
    return caminho;
  }

  importacao::PedidoImportacao Pedido(const QString &caminho, bool cadastros = false) {
    return {caminho, pasta, QFileInfo(caminho).fileName(), cadastros};
  }

  bool Importa(const QString &caminho, bool cadastros = false) {
    banco.mensagens.limpa();
    return importacao::Importa(banco.dm, estado, Pedido(caminho, cadastros), tela);
  }

  QString Escreve(const QByteArray &conteudo, const QString &nome = "PAmanual.DEZ") {
    banco.pasta.escreve(nome, conteudo);
    return banco.pasta.arquivo(nome);
  }

  // A file of the given records under a new-layout header of the working competence.
  QString Arquivo(const std::vector<QByteArray> &registros, const QByteArray &cabecalho = {}) {
    QByteArray t = cabecalho.isEmpty()
                       ? remessa::RegistroCabecalho(exporta::LeControle(banco.dm).ctr, 1, 1, 1111, true, "02.90")
                       : cabecalho;
    t += "\r\n";
    for (const QByteArray &r : registros) t += r + "\r\n";
    return Escreve(t);
  }

  // The record of a line in the working competence's layout, every column written.
  static QByteArray Registro(const Linha &l) {
    using R = remessa::LinhaRemessa;
    const std::pair<const char *, QByteArray R::*> colunas[] = {
        {"PRD_UID", &R::uid},
        {"PRD_CMP", &R::cmp},
        {"PRD_CNSMED", &R::cnsmed},
        {"PRD_CBO", &R::cbo},
        {"PRD_DTATEN", &R::dtaten},
        {"PRD_FLH", &R::flh},
        {"PRD_SEQ", &R::seq},
        {"PRD_PA", &R::pa},
        {"PRD_CNSPAC", &R::cnspac},
        {"PRD_SEXO", &R::sexo},
        {"PRD_IBGE", &R::ibge},
        {"PRD_CID", &R::cid},
        {"PRD_IDADE", &R::idade},
        {"PRD_QT_P", &R::qtP},
        {"PRD_CATEN", &R::caten},
        {"PRD_NAUT", &R::naut},
        {"PRD_NMPAC", &R::nmpac},
        {"PRD_DTNASC", &R::dtnasc},
        {"PRD_RACA", &R::raca},
        {"PRD_ETNIA", &R::etnia},
        {"PRD_NAC", &R::nac},
        {"PRD_SERVICO", &R::servico},
        {"PRD_CLASSIFICACAO", &R::classificacao},
        {"PRD_EQP_SEQ", &R::eqpSeq},
        {"PRD_EQP_AREA", &R::eqpArea},
        {"PRD_CNPJ", &R::cnpj},
        {"PRD_CEP_PCNTE", &R::cep},
        {"PRD_LOGRAD_PCNTE", &R::lograd},
        {"PRD_END_PCNTE", &R::endereco},
        {"PRD_COMPL_PCNTE", &R::complemento},
        {"PRD_NUM_PCNTE", &R::num},
        {"PRD_BAIRRO_PCNTE", &R::bairro},
        {"PRD_DDTEL_PCNTE", &R::ddtel},
        {"PRD_TEL_PCNTE", &R::tel},
        {"PRD_EMAIL_PCNTE", &R::email},
        {"PRD_INE", &R::ine},
        {"PRD_ORG", &R::org},
    };
    remessa::LinhaRemessa r;
    for (const auto &[coluna, campo] : colunas)
      if (l.count(coluna)) r.*campo = l.at(coluna).asText();
    return remessa::RegistroLinha(r, remessa::Layout::AtualComIne, false);
  }

  // Thirty individualized lines of one professional, each of its own patient.
  static std::vector<QByteArray> TrintaIndividualizadas() {
    std::vector<QByteArray> registros;
    for (int i = 1; i <= 30; ++i) {
      Linha l = Individualizada(QByteArray::number(i).rightJustified(2, '0').constData(), "123456789012345",
                                QByteArray::number(700000000000000LL + i).constData());
      l["PRD_NMPAC"] = "PACIENTE " + QByteArray::number(i);
      registros.push_back(Registro(l));
    }
    return registros;
  }

  // The records of `n` consolidated lines of distinct keys (sheets of 99 lines).
  static std::vector<QByteArray> Consolidadas(int n) {
    std::vector<QByteArray> registros;
    for (int i = 0; i < n; ++i) {
      Linha l = Consolidada("01");
      l["PRD_FLH"] = QByteArray::number(i / 99 + 1);
      l["PRD_SEQ"] = QByteArray::number(i % 99 + 1);
      registros.push_back(Registro(l));
    }
    return registros;
  }

  // The rows S_PRD shows for `linhas` stored as they are (S_PRD is left as it was).
  QStringList Guardadas(const std::vector<Linha> &linhas) {
    for (const Linha &l : linhas) banco.insere("S_PRD", l);
    banco.dm.commit();
    const QStringList r = banco.consultaFora(kColunasComparadas);
    banco.dm.exec("DELETE FROM S_PRD");
    banco.dm.commit();
    return r;
  }

  qint64 Conta(const char *tabela) { return banco.consulta(QByteArray("SELECT COUNT(*) FROM ") + tabela).asInteger(); }
};

// Export, clear, import: the same lines come back, the staging table ends empty.
TEST_F(ImportaTeste, IdaEVoltaDevolveAsMesmasLinhas) {
  banco.insere("S_PRD", Consolidada("01"));
  banco.insere("S_PRD", Consolidada("02", "201508"));
  banco.insere("S_PRD", Individualizada("01"));
  banco.insere("S_PRD", Individualizada("02", "111111111111111"));
  banco.dm.commit();
  const QStringList antes = banco.consultaFora(kColunasComparadas);
  const QString arquivo = Exporta();
  banco.dm.exec("DELETE FROM S_PRD");
  banco.dm.commit();

  ASSERT_TRUE(Importa(arquivo));
  EXPECT_EQ(banco.consultaFora(kColunasComparadas), antes);
  EXPECT_EQ(Conta("S_PRD_TEMP"), 0);
  EXPECT_EQ(tela.duplicados, 0);
  EXPECT_EQ(tela.maximo, 5);
  EXPECT_TRUE(tela.escondido);
  EXPECT_EQ(banco.mensagens.textos().last(), QString::fromUtf8(importacao::kSucesso));
  // Codes come back without the blanks of the staging table's CHAR columns.
  EXPECT_EQ(banco.consulta("SELECT MAX(CHAR_LENGTH(PRD_SEQ)) FROM S_PRD").asInteger(), 2);
  EXPECT_EQ(banco.consulta("SELECT COUNT(*) FROM S_PRD WHERE PRD_MVM = '201512'").asInteger(), 4);

  // A second import of the same file: every line is in S_PRD already.
  ASSERT_FALSE(Importa(arquivo));
  EXPECT_EQ(tela.duplicados, 2);
  EXPECT_EQ(Conta("S_PRD"), 4);
  EXPECT_EQ(banco.consultaFora("SELECT COUNT(*) FROM S_PRD_TEMP WHERE LINHA_DUP = 'S' AND LINHA_DUP_EX = 'S' "
                               "AND LINHA_DUP_IN = 'N'"),
            QStringList{"4"});
  importacao::GravaLinhasLimpas(banco.dm);
  EXPECT_EQ(Conta("S_PRD"), 4);
  EXPECT_EQ(Conta("S_PRD_TEMP"), 0);
}

TEST_F(ImportaTeste, RepetidasNoArquivoFicamParaATelaDeDuplicados) {
  const QString arquivo = Arquivo({Registro(Consolidada("01")), Registro(Consolidada("02")),
                                   Registro(Consolidada("01")), Registro(Individualizada("01"))});
  ASSERT_TRUE(Importa(arquivo));  // the individualized line is copied
  EXPECT_EQ(tela.duplicados, 1);
  EXPECT_EQ(Conta("S_PRD"), 1);
  EXPECT_EQ(banco.consultaFora("SELECT LINHA_TXT, LINHA_DUP, LINHA_DUP_IN FROM S_PRD_TEMP ORDER BY LINHA_TXT"),
            (QStringList{"1|N|N", "2|N|N", "3|S|S"}));
  Query &q = banco.dm.QryAux;
  q.setSql(importacao::SqlDuplicados("ZOK"));
  q.setParam("ORG", "ZOK");
  q.open();
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(q.text("PRD_SEQ"), "01");
  EXPECT_EQ(q.field("TOTAL").asInteger(), 1);  // only the marked line is counted
  q.next();
  EXPECT_TRUE(q.eof());
  q.close();

  importacao::GravaLinhasLimpas(banco.dm);
  EXPECT_EQ(banco.consultaFora("SELECT PRD_ORG, PRD_SEQ FROM S_PRD ORDER BY 1, 2"),
            (QStringList{"ZKI|01", "ZOK|01", "ZOK|02"}));
  EXPECT_FALSE(importacao::HaLinhasPendentes(banco.dm));
}

// Keys are compared column by column: a short key staged in CHAR columns still meets
// the same key stored in S_PRD.
TEST_F(ImportaTeste, ChaveCurtaJaExistenteEMarcada) {
  Linha curta = Consolidada("01");
  curta["PRD_UID"] = "12345";  // written "12345  " in the file
  banco.insere("S_PRD", curta);
  banco.dm.commit();
  Importa(Arquivo({Registro(curta)}));
  EXPECT_EQ(tela.duplicados, 1);
  EXPECT_EQ(Conta("S_PRD"), 1);
}

TEST_F(ImportaTeste, ArquivosRecusadosNaoTocamAProducao) {
  banco.insere("S_PRD", Consolidada("09"));
  banco.dm.commit();
  const QByteArray bom = Registro(Consolidada("01"));
  const QByteArray cab = remessa::RegistroCabecalho(exporta::LeControle(banco.dm).ctr, 1, 1, 1111, true, "02.90");
  const QString corrompido =
      QString::fromUtf8("Atenção, O Cabeçalho do arquivo esta corrompido!\" \rImportação Cancelada");
  const struct {
    const char *nome;
    QByteArray conteudo;
    QString mensagem;  // the last message shown (its start)
  } casos[] = {
      {"vazio", "", corrompido},
      {"binario", QByteArray("\x00\x01\xfe\xff\x00\r\n\x7f", 8), corrompido},
      {"tabulacao", cab + "\r\n" + bom + "\r\n" + bom.left(20) + "\t" + bom.mid(21) + "\r\n",
       QString::fromUtf8("Erro, Arquivo corrompido, possui caractere de controle\rLinha:2")},
      {"DEL alem do registro", cab + "\r\n" + bom + "  \x7f\r\n" + bom + "\r\n",
       QString::fromUtf8("Erro, Arquivo corrompido, possui caractere de controle\rLinha:1")},
      {"tabulacao longe do registro", cab + "\r\n" + bom + QByteArray(1000, ' ') + "\t\r\n",
       QString::fromUtf8("Erro, Arquivo corrompido, possui caractere de controle\rLinha:1")},
      {"cortada antes da quantidade", cab + "\r\n" + bom + "\r\n" + bom.left(30),
       QString::fromUtf8("Erro ao incluir dados na tabela: S_PRD_TEMP \r")},
      {"em branco", cab + "\r\n" + bom + "\r\n   \r\n" + bom + "\r\n",
       QString::fromUtf8("Erro, Arquivo corrompido, possiu linha em branco\rLinha:2")},
      {"quantidade", cab + "\r\n" + bom + "\r\n" + bom.left(39) + "0-0001" + bom.mid(45) + "\r\n",
       QString::fromUtf8("Erro ao incluir dados na tabela: S_PRD_TEMP \r")},
      {"outra competencia", "01#ZOK#201511" + cab.mid(13) + "\r\n" + bom + "\r\n",
       QString::fromUtf8("Atenção, A competência do arquivo é diferente da competência atual!")},
      {"KELTOVA", "01#S" + cab.mid(4) + "\r\n" + bom + "\r\n",
       QString::fromUtf8("Atenção, Arquivo gerado pelo KELTOVA")},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_FALSE(Importa(Escreve(c.conteudo)));
    ASSERT_FALSE(banco.mensagens.textos().isEmpty());
    EXPECT_TRUE(banco.mensagens.textos().last().startsWith(c.mensagem))
        << banco.mensagens.textos().last().toStdString();
    EXPECT_EQ(banco.consultaFora("SELECT PRD_SEQ FROM S_PRD"), QStringList{"09"});
    EXPECT_EQ(banco.consultaFora("SELECT COUNT(*) FROM S_PRD_TEMP"), QStringList{"0"});
    EXPECT_FALSE(QFile::exists(banco.pasta.arquivo("Erro_PAmanual.DEZ.txt")));
  }
}

// Lines out of the competence window refuse the file with the report; a line repeated
// three times gives one line of it. A header whose counts lie is not checked.
TEST_F(ImportaTeste, ForaDaJanelaGeraRelatorio) {
  const QByteArray fora = Registro(Consolidada("01", "201601"));
  Linha ind = Individualizada("01");
  ind["PRD_CMP"] = "201507";
  const QString arquivo = Arquivo({Registro(Consolidada("02")), fora, fora, fora, Registro(ind)},
                                  "01#ZOK#201512999999999999" + QByteArray(100, ' '));
  EXPECT_FALSE(Importa(arquivo));
  EXPECT_EQ(banco.mensagens.textos().last(),
            QString::fromUtf8("Não foi possivel importar o arquivo!\rrelatorio gerado no arquivo : erro_") +
                "PAmanual.DEZ.txt !");
  QFile r(banco.pasta.arquivo("Erro_PAmanual.DEZ.txt"));
  ASSERT_TRUE(r.open(QIODevice::ReadOnly));
  EXPECT_EQ(r.readAll(),
            "DUPLICIDADE OU COMP.INVALIDA ENCONTRADA NO ZOK - IMPORTACAO CANCELADA\r\n"
            "COMPET.  CNES    FLH - CNS.PROF.     CBO PROF.\r\n"
            "201601  1234567    001\r\n"
            "201507  7654321    002   123456789012345   225125\r\n");
  EXPECT_EQ(Conta("S_PRD"), 0);
  EXPECT_EQ(Conta("S_PRD_TEMP"), 0);

  // The same lines inside the window, under a header whose counts are wrong: imported.
  EXPECT_TRUE(Importa(Arquivo({Registro(Consolidada("02"))}, "01#ZOK#201512999999999999" + QByteArray(100, ' '))));
  EXPECT_EQ(Conta("S_PRD"), 1);
}

// The fifth month back is in the window only for a procedure that allows it, each line
// by its own procedure, in both readings of the file.
TEST_F(ImportaTeste, QuintoMesSoParaOProcedimentoQueOPermite) {
  InsereProcedimento(banco, "030101007", "201507", {{"PA_6MESES", "S"}});
  InsereProcedimento(banco, "030101008", "201507");
  const QByteArray cabecalho = "01#ZOK#201512999999999999" + QByteArray(100, ' ');
  Linha outro = Consolidada("03", "201507");
  outro["PRD_PA"] = "0301010080";
  outro["PRD_FLH"] = "003";
  const std::vector<QByteArray> permitidas = {Registro(Consolidada("01", "201507")),
                                              Registro(Consolidada("02", "201507"))};
  std::vector<QByteArray> comOutro = permitidas;
  comOutro.insert(comOutro.begin() + 1, Registro(outro));
  EXPECT_FALSE(Importa(Arquivo(comOutro, cabecalho)));
  QFile r(banco.pasta.arquivo("Erro_PAmanual.DEZ.txt"));
  ASSERT_TRUE(r.open(QIODevice::ReadOnly));
  EXPECT_TRUE(r.readAll().endsWith("\r\n201507  1234567    003\r\n"));
  EXPECT_EQ(Conta("S_PRD"), 0);

  EXPECT_TRUE(Importa(Arquivo(permitidas, cabecalho)));
  EXPECT_EQ(banco.consultaFora("SELECT PRD_SEQ FROM S_PRD ORDER BY PRD_SEQ"), (QStringList{"01", "02"}));
}

// Fields are cut by their positions, whatever the length of the line: a short line reads
// blanks past its end, bytes past the record are not read. Working competence 201512:
// records "03" of 338 bytes, the health-team identifier last.
TEST_F(ImportaTeste, LinhasCortadasPelasPosicoes) {
  Linha nomeNoFim = Individualizada("01");  // every field after the name blank
  for (const char *c :
       {"PRD_DTNASC", "PRD_RACA", "PRD_ETNIA", "PRD_NAC", "PRD_SERVICO", "PRD_CLASSIFICACAO", "PRD_EQP_SEQ",
        "PRD_EQP_AREA", "PRD_CNPJ", "PRD_CEP_PCNTE", "PRD_LOGRAD_PCNTE", "PRD_END_PCNTE", "PRD_COMPL_PCNTE",
        "PRD_NUM_PCNTE", "PRD_BAIRRO_PCNTE", "PRD_DDTEL_PCNTE", "PRD_TEL_PCNTE", "PRD_EMAIL_PCNTE", "PRD_INE"})
    nomeNoFim[c] = "";
  const std::vector<Linha> linhas = {Consolidada("01"), nomeNoFim, Individualizada("02")};
  const char *const aposNascimento[] = {"PRD_RACA",          "PRD_ETNIA",        "PRD_NAC",         "PRD_SERVICO",
                                        "PRD_CLASSIFICACAO", "PRD_EQP_SEQ",      "PRD_EQP_AREA",    "PRD_CNPJ",
                                        "PRD_CEP_PCNTE",     "PRD_LOGRAD_PCNTE", "PRD_END_PCNTE",   "PRD_COMPL_PCNTE",
                                        "PRD_NUM_PCNTE",     "PRD_BAIRRO_PCNTE", "PRD_DDTEL_PCNTE", "PRD_TEL_PCNTE",
                                        "PRD_EMAIL_PCNTE",   "PRD_INE"};
  const struct {
    const char *nome;
    std::function<QByteArray(const QByteArray &registro, bool ultima)> corta;
    bool quebraFinal;
    std::function<void(std::vector<Linha> &)> esperado;  // the lines as their cut leaves them
  } casos[] = {
      {"sem os brancos finais", [](const QByteArray &r, bool) { return texto::TrimRight(r); }, true, {}},
      {"bytes alem do registro", [](const QByteArray &r, bool) { return r + "  XYZ 123"; }, true, {}},
      {"328 bytes, sem a equipe", [](const QByteArray &r, bool) { return r.startsWith("03") ? r.left(328) : r; }, true,
       [](std::vector<Linha> &l) {
         for (Linha &x : l) x["PRD_INE"] = "";
       }},
      {"ultima cortada apos o nascimento, sem quebra final",
       [](const QByteArray &r, bool ultima) { return ultima ? r.left(150) : r; }, false,
       [&](std::vector<Linha> &l) {
         for (const char *c : aposNascimento) l.back()[c] = "";
       }},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    QByteArray t = remessa::RegistroCabecalho(exporta::LeControle(banco.dm).ctr, 1, 1, 1111, true, "02.90");
    for (size_t i = 0; i < linhas.size(); ++i) t += "\r\n" + c.corta(Registro(linhas[i]), i + 1 == linhas.size());
    if (c.quebraFinal) t += "\r\n";
    std::vector<Linha> esperadas = linhas;
    if (c.esperado) c.esperado(esperadas);
    const QStringList guardadas = Guardadas(esperadas);

    ASSERT_TRUE(Importa(Escreve(t)));
    EXPECT_EQ(banco.consultaFora(kColunasComparadas), guardadas);
    // The name keeps its blanks to its full width, as the whole record gives it.
    EXPECT_EQ(banco.consultaFora("SELECT OCTET_LENGTH(PRD_NMPAC) FROM S_PRD WHERE PRD_ORG = 'ZKI'"),
              (QStringList{"30", "30"}));
    banco.dm.exec("DELETE FROM S_PRD");
    banco.dm.commit();
  }
}

const QString kPergunta = QString::fromUtf8("Atenção, deseja realmente fazer importações dos dados!");

// A file of its header alone copies its (no) lines as a complete import does.
TEST_F(ImportaTeste, SoOCabecalhoTerminaComoUmaImportacao) {
  EXPECT_TRUE(Importa(Arquivo({})));
  EXPECT_EQ(banco.mensagens.textos(), (QStringList{kPergunta, QString::fromUtf8(importacao::kSucesso)}));
  EXPECT_EQ(Conta("S_PRD"), 0);
  EXPECT_EQ(Conta("S_PRD_TEMP"), 0);
}

// Neither Cancel on the question nor a stop request shows a further message; a stop
// asked before the question comes shows none at all.
TEST_F(ImportaTeste, CanceladoNaPerguntaOuPeloOperador) {
  banco.mensagens.responde(Botao::Cancelar);
  banco.insere("S_PRD_TEMP", {{"PRD_ORG", "ZOK"}, {"LINHA_DUP", "N"}});
  banco.dm.commit();
  EXPECT_FALSE(importacao::Importa(banco.dm, estado, Pedido(Arquivo({Registro(Consolidada("01"))})), tela));
  EXPECT_EQ(banco.mensagens.textos(), QStringList{kPergunta});
  EXPECT_EQ(Conta("S_PRD_TEMP"), 0);  // emptied before the question
  EXPECT_EQ(Conta("S_PRD"), 0);

  tela.parar = true;
  EXPECT_THROW(Importa(Arquivo(Consolidadas(600))), Cancelado);
  EXPECT_TRUE(banco.mensagens.textos().isEmpty());
  EXPECT_EQ(Conta("S_PRD_TEMP"), 0);
  EXPECT_EQ(Conta("S_PRD"), 0);
}

TEST_F(ImportaTeste, CadastrosDeProfissionaisEPacientes) {
  banco.insere("CADCNS", {{"CNS", "700000000000013"}, {"NOME", "JA CADASTRADO"}, {"ID_CADCNS", 7}});
  banco.insere("CADMED", {{"CADMED_CNS", "111111111111111"}, {"CADMED_NOME", "DR X"}});
  banco.dm.commit();
  // Forty lines of one professional and one new patient, a registered patient, a second
  // professional.
  std::vector<Linha> linhas;
  for (int i = 1; i <= 40; ++i) {
    Linha l = Individualizada(QByteArray::number(i).constData());
    l["PRD_FLH"] = QByteArray::number(100 + i);
    linhas.push_back(l);
  }
  linhas.push_back(Individualizada("01", "111111111111111", "700000000000013"));
  for (const Linha &l : linhas) banco.insere("S_PRD", l);
  banco.dm.commit();
  const QString arquivo = Exporta();
  banco.dm.exec("DELETE FROM S_PRD");
  banco.dm.commit();

  ASSERT_TRUE(Importa(arquivo, true));
  EXPECT_EQ(Conta("S_PRD"), 41);
  EXPECT_EQ(banco.consultaFora("SELECT CADMED_CNS, CADMED_NOME FROM CADMED ORDER BY 1"),
            (QStringList{"111111111111111|DR X", "123456789012345|"}));
  EXPECT_EQ(banco.consultaFora("SELECT MED_CNS, MED_CBO, MED_CNES FROM CADMED_CBO_CNES ORDER BY 1"),
            (QStringList{"111111111111111|225125|7654321", "123456789012345|225125|7654321"}));
  EXPECT_EQ(
      banco.consultaFora(
          "SELECT CNS, NOME, DTNASC, SEXO, LOGPCN, CEPPCN, EMAIL_PCNTE, CASE WHEN ID_CADCNS > 7 THEN 'S' ELSE 'N' END "
          "FROM CADCNS ORDER BY 1"),
      (QStringList{"700000000000005|JOSE DA SILVA|19800115|M|RUA A|01001000|a@b.c|S",
                   "700000000000013|JA CADASTRADO||||||N"}));
}

// Both passes of the patient update: the cards the register lacks, then the names it
// lacks. A patient without a card is registered by name, once however many lines name
// it; a card that comes with two names is registered with each.
TEST_F(ImportaTeste, PacientesSemCartaoEUmCartaoComDoisNomes) {
  banco.insere("CADCNS", {{"CNS", "700000000000013"}, {"NOME", "JA CADASTRADO"}, {"ID_CADCNS", 1}});
  banco.insere("CADCNS", {{"CNS", ""}, {"NOME", "MARIA SEM CARTAO"}, {"ID_CADCNS", 2}});
  banco.dm.commit();
  auto linha = [](const char *seq, const char *cns, const char *nome, const char *tel = "12345678") {
    Linha l = Individualizada(seq, "123456789012345", cns);
    l["PRD_NMPAC"] = nome;
    l["PRD_TEL_PCNTE"] = tel;
    return l;
  };
  const std::vector<Linha> linhas = {
      linha("01", "", "ANA SEM CARTAO"),
      linha("02", "", "ANA SEM CARTAO", "99999999"),  // another phone: the same patient
      linha("03", "", "MARIA SEM CARTAO"),
      linha("04", "700000000000021", "PEDRO"),
      linha("05", "700000000000021", "PEDRO ALVES"),
      linha("06", "700000000000013", "JA CADASTRADO"),
      linha("07", "700000000000013", "OUTRO NOME"),
  };
  std::vector<QByteArray> registros;
  for (const Linha &l : linhas) registros.push_back(Registro(l));
  ASSERT_TRUE(Importa(Arquivo(registros), true));
  EXPECT_EQ(Conta("S_PRD"), 7);
  EXPECT_EQ(banco.consultaFora("SELECT CNS, NOME, DTNASC, TEL_PCNTE FROM CADCNS ORDER BY CNS, NOME"),
            (QStringList{"|ANA SEM CARTAO|19800115|12345678", "|MARIA SEM CARTAO||", "700000000000013|JA CADASTRADO||",
                         "700000000000013|OUTRO NOME|19800115|12345678", "700000000000021|PEDRO|19800115|12345678",
                         "700000000000021|PEDRO ALVES|19800115|12345678"}));
  EXPECT_EQ(banco.consultaFora("SELECT COUNT(DISTINCT ID_CADCNS), MIN(ID_CADCNS) FROM CADCNS"), QStringList{"6|1"});
}

// A kill at any moment of the import leaves each line of the file in S_PRD once after
// "Gravar" of the duplicates screen: killed inside the register updates, the
// individualized lines are still staged and not yet copied. A repeated consolidated line
// keeps the consolidated lines for the duplicates screen, whose "Gravar" it enables.
TEST_F(ImportaTeste, MortaDuranteOsCadastrosCadaLinhaUmaVez) {
  std::vector<QByteArray> registros = {Registro(Consolidada("01")), Registro(Consolidada("02")),
                                       Registro(Consolidada("01"))};
  for (const QByteArray &r : TrintaIndividualizadas()) registros.push_back(r);
  const QString arquivo = Arquivo(registros);
  const struct {
    const char *nome;
    bool mata;
  } casos[] = {{"morta nos cadastros", true}, {"ate o fim", false}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    for (const char *t : {"S_PRD", "S_PRD_TEMP", "CADMED", "CADMED_CBO_CNES", "CADCNS"})
      banco.dm.exec(QByteArray("DELETE FROM ") + t);
    banco.dm.commit();
    ASSERT_TRUE(banco.dm.DesconectaBanco());  // the embedded engine holds the file for one process
    {
      std::map<QString, QString> parametros = {
          {"ZOK_PASTA", pasta}, {"ZOK_BANCO", QFile::decodeName(banco.dm.databaseName())}, {"ZOK_ARQUIVO", arquivo}};
      if (c.mata) parametros["ZOK_MATA"] = "1";
      ProcessoFilho filho("importa-producao", parametros);
      if (c.mata) {
        ASSERT_TRUE(filho.espera("cadastros")) << filho.saida().constData();
        filho.mata();
      } else {
        ASSERT_EQ(filho.terminou(), 0) << filho.saida().constData();
      }
    }
    ASSERT_TRUE(banco.dm.ConectaBanco());
    // Killed before the patients' commit: the professionals stay, no patient does.
    if (c.mata) {
      EXPECT_EQ(banco.consultaFora("SELECT COUNT(*) FROM CADMED"), QStringList{"1"});
      EXPECT_EQ(banco.consultaFora("SELECT COUNT(*) FROM CADCNS"), QStringList{"0"});
    }
    // The duplicates screen's "Gravar" (menu IMPDUP): enabled, it copies the clean lines.
    ASSERT_TRUE(importacao::HaLinhasPendentes(banco.dm));
    ASSERT_TRUE(importacao::HaDuplicados(banco.dm, "ZOK"));
    importacao::GravaLinhasLimpas(banco.dm);
    EXPECT_EQ(banco.consultaFora("SELECT PRD_ORG, COUNT(*), COUNT(DISTINCT PRD_SEQ) FROM S_PRD GROUP BY 1 ORDER BY 1"),
              (QStringList{"ZKI|30|30", "ZOK|2|2"}));
    EXPECT_EQ(Conta("S_PRD_TEMP"), 0);
  }
}

// How a stop comes at a point of a long run.
enum class Modo {
  Apos,       // asked as the long call ends
  NoComando,  // asked while the statement is held in the engine: the engine's cancel ends it
  NoCommit,   // asked while the commit is held in the engine, which then lets it go
};

enum class Execucao { Importacao, Gravar };

// What the next session finds of a run stopped at a point: what the run's commits kept
// by then. The import runs over one staged line of an earlier import and a file of two
// consolidated lines (no duplicate: they go straight into S_PRD) and thirty
// individualized ones of one professional, the register box checked; "Gravar" over
// thirty staged individualized lines.
enum class Guardado { Nada, Esvaziada, Carga, Profissionais, Ocupacoes, Pacientes, Copia, GravarNada, Gravado };

QStringList Esperado(Guardado g) {
  switch (g) {
    case Guardado::Nada: return {"S_PRD_TEMP ZOK 1"};
    case Guardado::Esvaziada: return {};
    case Guardado::Carga: return {"S_PRD ZOK 2", "S_PRD_TEMP ZKI 30"};
    case Guardado::Profissionais: return {"CADMED 1", "S_PRD ZOK 2", "S_PRD_TEMP ZKI 30"};
    case Guardado::Ocupacoes: return {"CADMED 1", "CADMED_CBO_CNES 1", "S_PRD ZOK 2", "S_PRD_TEMP ZKI 30"};
    case Guardado::Pacientes: return {"CADCNS 30", "CADMED 1", "CADMED_CBO_CNES 1", "S_PRD ZOK 2", "S_PRD_TEMP ZKI 30"};
    case Guardado::Copia: return {"CADCNS 30", "CADMED 1", "CADMED_CBO_CNES 1", "S_PRD ZKI 30", "S_PRD ZOK 2"};
    case Guardado::GravarNada: return {"S_PRD_TEMP ZKI 30"};
    case Guardado::Gravado: return {"S_PRD ZKI 30"};
  }
  return {};
}

// A point of a long run where a stop is tested: the long call (by its description, the
// `vez`-th of that description in the run), how the stop comes there, the commit of the
// step that still runs to its end after it (a step is its statement and its commit), and
// what the run keeps. A held statement: the first `evento` on `tabela` whose row meets
// `condicao`.
struct PontoDeParada {
  const char *nome;
  Execucao execucao;
  Modo modo;
  const char *chamada;
  int vez;
  Guardado guardado;
  const char *confirma = nullptr;
  const char *tabela = nullptr, *evento = nullptr, *condicao = "";
};

using E = Execucao;
using M = Modo;
using G = Guardado;
const PontoDeParada kPontosDeParada[] = {
    // Between the import's steps, in the order of the run: every long call it makes.
    {"AposEsvaziarAPreparacao", E::Importacao, M::Apos, "DELETE FROM S_PRD_TEMP", 1, G::Esvaziada,
     "COMMIT de S_PRD_TEMP"},
    {"AposCommitDoEsvaziamento", E::Importacao, M::Apos, "COMMIT de S_PRD_TEMP", 1, G::Esvaziada},
    {"AposChavesConsolidadas", E::Importacao, M::Apos, "chaves de S_PRD", 1, G::Esvaziada},
    {"AposChavesIndividualizadas", E::Importacao, M::Apos, "chaves de S_PRD", 2, G::Esvaziada},
    {"AposBlocoPreparado", E::Importacao, M::Apos, "INSERT INTO S_PRD_TEMP", 1, G::Esvaziada},
    {"AposSegundoBlocoPreparado", E::Importacao, M::Apos, "INSERT INTO S_PRD_TEMP", 2, G::Esvaziada},
    {"AposBlocoDaProducao", E::Importacao, M::Apos, "INSERT INTO S_PRD", 1, G::Esvaziada},
    {"AposCommitDaCarga", E::Importacao, M::Apos, "COMMIT da carga", 1, G::Carga},
    {"AposDuplicadosConsolidados", E::Importacao, M::Apos, "SELECT FIRST 1 FROM S_PRD_TEMP", 1, G::Carga},
    {"AposCopiaConsolidada", E::Importacao, M::Apos, "copia das linhas ZOK", 1, G::Carga, "COMMIT da copia"},
    {"AposCommitDaCopiaConsolidada", E::Importacao, M::Apos, "COMMIT da copia", 1, G::Carga},
    {"AposDuplicadosIndividualizados", E::Importacao, M::Apos, "SELECT FIRST 1 FROM S_PRD_TEMP", 2, G::Carga},
    {"AposProfissionais", E::Importacao, M::Apos, "INSERT INTO CADMED", 1, G::Profissionais, "COMMIT de CADMED"},
    {"AposCommitDosProfissionais", E::Importacao, M::Apos, "COMMIT de CADMED", 1, G::Profissionais},
    {"AposOcupacoes", E::Importacao, M::Apos, "INSERT INTO CADMED_CBO_CNES", 1, G::Ocupacoes,
     "COMMIT de CADMED_CBO_CNES"},
    {"AposCommitDasOcupacoes", E::Importacao, M::Apos, "COMMIT de CADMED_CBO_CNES", 1, G::Ocupacoes},
    {"AposPacientesSemCartao", E::Importacao, M::Apos, "SELECT DISTINCT dos pacientes", 1, G::Ocupacoes},
    {"AposPacientesSemNome", E::Importacao, M::Apos, "SELECT DISTINCT dos pacientes", 2, G::Ocupacoes},
    {"AposCommitDosPacientes", E::Importacao, M::Apos, "COMMIT dos pacientes", 1, G::Pacientes},
    {"AposCopiaIndividualizada", E::Importacao, M::Apos, "copia das linhas ZKI", 1, G::Copia, "COMMIT da copia"},
    {"AposCommitDaCopiaIndividualizada", E::Importacao, M::Apos, "COMMIT da copia", 2, G::Copia},
    // Inside the import's statements that write.
    {"NoEsvaziamento", E::Importacao, M::NoComando, "DELETE FROM S_PRD_TEMP", 1, G::Nada, nullptr, "S_PRD_TEMP",
     "DELETE"},
    {"NoBlocoPreparado", E::Importacao, M::NoComando, "INSERT INTO S_PRD_TEMP", 1, G::Esvaziada, nullptr, "S_PRD_TEMP",
     "INSERT"},
    {"NoBlocoDaProducao", E::Importacao, M::NoComando, "INSERT INTO S_PRD", 1, G::Esvaziada, nullptr, "S_PRD",
     "INSERT"},
    {"NosProfissionais", E::Importacao, M::NoComando, "INSERT INTO CADMED", 1, G::Carga, nullptr, "CADMED", "INSERT"},
    {"NasOcupacoes", E::Importacao, M::NoComando, "INSERT INTO CADMED_CBO_CNES", 1, G::Profissionais, nullptr,
     "CADMED_CBO_CNES", "INSERT"},
    {"NaCopiaIndividualizada", E::Importacao, M::NoComando, "copia das linhas ZKI", 1, G::Pacientes, nullptr, "S_PRD",
     "INSERT", "NEW.PRD_ORG = 'ZKI'"},
    {"NaExclusaoDasLinhasCopiadas", E::Importacao, M::NoComando, "copia das linhas ZKI", 1, G::Pacientes, nullptr,
     "S_PRD_TEMP", "DELETE", "OLD.PRD_ORG = 'ZKI'"},
    // Inside the import's commits.
    {"NoCommitDoEsvaziamento", E::Importacao, M::NoCommit, "COMMIT de S_PRD_TEMP", 1, G::Esvaziada},
    {"NoCommitDaCarga", E::Importacao, M::NoCommit, "COMMIT da carga", 1, G::Carga},
    {"NoCommitDaCopiaConsolidada", E::Importacao, M::NoCommit, "COMMIT da copia", 1, G::Carga},
    {"NoCommitDosProfissionais", E::Importacao, M::NoCommit, "COMMIT de CADMED", 1, G::Profissionais},
    {"NoCommitDasOcupacoes", E::Importacao, M::NoCommit, "COMMIT de CADMED_CBO_CNES", 1, G::Ocupacoes},
    {"NoCommitDosPacientes", E::Importacao, M::NoCommit, "COMMIT dos pacientes", 1, G::Pacientes},
    {"NoCommitDaCopiaIndividualizada", E::Importacao, M::NoCommit, "COMMIT da copia", 2, G::Copia},
    // The duplicates screen's "Gravar": its copy, its deletion of the staged lines, its commit.
    {"GravarNaCopia", E::Gravar, M::NoComando, "copia das linhas", 1, G::GravarNada, nullptr, "S_PRD", "INSERT"},
    {"GravarNaExclusao", E::Gravar, M::NoComando, "copia das linhas", 1, G::GravarNada, nullptr, "S_PRD_TEMP",
     "DELETE"},
    {"GravarNoCommit", E::Gravar, M::NoCommit, "COMMIT da copia", 1, G::Gravado},
};

void PrintTo(const PontoDeParada &p, std::ostream *os) { *os << p.nome; }

// A long call's description, the statement of a block of rows cut to its table.
QByteArray NomeDaChamada(const QByteArray &d) {
  return d.startsWith("INSERT INTO S_PRD") ? d.left(d.indexOf(" (")) : d;
}

class ParadaNaImportacao : public ImportaTeste, public ::testing::WithParamInterface<PontoDeParada> {
 protected:
  void TearDown() override { ObservadorDeChamadasLongas() = {}; }

  // One line staged by an earlier import, and the import's file.
  QString PreparaImportacao() {
    banco.insere("S_PRD_TEMP", {{"PRD_ORG", "ZOK"},
                                {"PRD_UID", "1234567"},
                                {"PRD_CMP", "201512"},
                                {"PRD_FLH", "009"},
                                {"PRD_SEQ", "01"},
                                {"LINHA_TXT", 1},
                                {"LINHA_DUP", "N"},
                                {"LINHA_DUP_IN", "N"},
                                {"LINHA_DUP_EX", "N"}});
    banco.dm.commit();
    std::vector<QByteArray> registros = {Registro(Consolidada("01")), Registro(Consolidada("02"))};
    for (const QByteArray &r : TrintaIndividualizadas()) registros.push_back(r);
    return Arquivo(registros);
  }

  // Thirty clean individualized lines staged, for "Gravar".
  void PreparaGravar() {
    for (int i = 1; i <= 30; ++i)
      banco.insere("S_PRD_TEMP", {{"PRD_ORG", "ZKI"},
                                  {"PRD_UID", "7654321"},
                                  {"PRD_CMP", "201511"},
                                  {"PRD_CNSMED", "123456789012345"},
                                  {"PRD_CBO", "225125"},
                                  {"PRD_FLH", "002"},
                                  {"PRD_SEQ", QByteArray::number(i).rightJustified(2, '0')},
                                  {"LINHA_TXT", i},
                                  {"LINHA_DUP", "N"},
                                  {"LINHA_DUP_IN", "N"},
                                  {"LINHA_DUP_EX", "N"}});
    banco.dm.commit();
  }

  // The rows of each table the runs write, counted by origin, as another workstation
  // sees them.
  QStringList Retrato() {
    QStringList r = banco.consultaFora(
        "SELECT 'S_PRD ' || PRD_ORG || ' ' || COUNT(*) FROM S_PRD GROUP BY PRD_ORG UNION ALL "
        "SELECT 'S_PRD_TEMP ' || PRD_ORG || ' ' || COUNT(*) FROM S_PRD_TEMP GROUP BY PRD_ORG UNION ALL "
        "SELECT 'CADMED ' || COUNT(*) FROM CADMED HAVING COUNT(*) > 0 UNION ALL "
        "SELECT 'CADMED_CBO_CNES ' || COUNT(*) FROM CADMED_CBO_CNES HAVING COUNT(*) > 0 UNION ALL "
        "SELECT 'CADCNS ' || COUNT(*) FROM CADCNS HAVING COUNT(*) > 0");
    r.sort();
    return r;
  }
};

// A stop at any point of the import or of "Gravar" starts nothing new: after it only the
// run's undo begins, and the commit of the step it came in, which runs to its end. A stop
// inside a statement cancels it and the run's undo takes the rest of what the run had not
// committed; a stop inside a commit lets it end. No box follows the stop, the program's
// closing commit keeps nothing of what the run left undone, and "Gravar" afterwards puts
// each line in S_PRD once.
TEST_P(ParadaNaImportacao, NadaNovoComecaECadaCommitVaiAoFim) {
  const PontoDeParada &p = GetParam();
  const bool importacao = p.execucao == Execucao::Importacao;
  const QString arquivo = importacao ? PreparaImportacao() : QString();
  if (!importacao) PreparaGravar();
  if (p.modo == Modo::NoComando) RetemComando(banco, p.nome, p.tabela, p.evento, p.condicao);
  if (p.modo == Modo::NoCommit) RetemConfirmacao(banco);
  // The commit's hold reaches only a connection opened after it was made.
  ASSERT_TRUE(banco.dm.DesconectaBanco());
  ASSERT_TRUE(banco.dm.ConectaBanco());
  const qint64 conexao = banco.consulta("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").asInteger();
  banco.dm.commit();
  banco.mensagens.limpa();

  ObservaRetencao observa(banco.dm.databaseName());
  std::map<QByteArray, int> vezes;
  bool noPonto = false, solto = false;
  std::optional<bool> cancelada;  // how the point's call ended
  qsizetype mensagensAntes = -1;  // the boxes shown before the stop
  QByteArrayList depois;          // the long calls begun after the stop
  auto pede = [&] {
    tela.parar = true;
    mensagensAntes = banco.mensagens.textos().size();
  };
  ObservadorDeChamadasLongas().inicio = [&](const QByteArray &d) {
    const QByteArray n = NomeDaChamada(d);
    if (tela.parar) depois.append(n);
    if (n != p.chamada || ++vezes[n] != p.vez) return;
    noPonto = true;
    if (p.modo == Modo::NoCommit) observa.armaConfirmacao(p.nome, conexao);
  };
  ObservadorDeChamadasLongas().fim = [&](const QByteArray &d, bool c) {
    if (!noPonto || NomeDaChamada(d) != p.chamada) return;
    noPonto = false;
    cancelada = c;
    if (p.modo == Modo::Apos) pede();
  };
  tela.aoProcessar = [&] {
    if (p.modo == Modo::Apos || !noPonto) return;
    if (!tela.parar) {
      if (observa.retido(p.nome)) pede();
    } else if (p.modo == Modo::NoCommit && !solto) {
      observa.solta(p.nome);  // asked once during the commit: it may go on
      solto = true;
    }
  };
  auto executa = [&] {
    if (importacao)
      importacao::Importa(banco.dm, estado, Pedido(arquivo, true), tela);
    else
      importacao::GravaLinhasLimpas(banco.dm, [this] { return tela.processaEventos(); });
  };
  // "Gravar" ends by itself once its commit has.
  if (importacao || p.modo != Modo::NoCommit)
    EXPECT_THROW(executa(), Cancelado);
  else
    EXPECT_NO_THROW(executa());
  tela.aoProcessar = {};
  ObservadorDeChamadasLongas() = {};

  ASSERT_TRUE(tela.parar) << "the stop was never asked: the point was not reached";
  ASSERT_TRUE(cancelada.has_value());
  EXPECT_EQ(*cancelada, p.modo == Modo::NoComando) << "a statement is cancelled, a commit runs to its end";
  if (p.modo == Modo::NoCommit) {
    EXPECT_TRUE(solto) << "the commit never reached its hold";
  }
  for (const QByteArray &d : depois) {
    EXPECT_TRUE(d.startsWith("ROLLBACK") || (p.confirma && d == p.confirma)) << "begun after the stop: " << d.data();
  }
  if (p.confirma) {
    EXPECT_TRUE(depois.contains(p.confirma)) << "the step's commit did not run";
  }
  EXPECT_EQ(banco.mensagens.textos().size(), mensagensAntes) << banco.mensagens.textos().join("; ").toStdString();

  // The program closes (its commit), then the next session.
  ASSERT_TRUE(banco.dm.DesconectaBanco());
  if (p.modo != Modo::Apos) {
    EXPECT_FALSE(RetencaoEsgotada(banco, p.nome)) << "the hold ran to its limit";
  }
  SoltaRetencoes(banco);
  ASSERT_TRUE(banco.dm.ConectaBanco());
  EXPECT_EQ(Retrato().join("; ").toStdString(), Esperado(p.guardado).join("; ").toStdString());

  if (importacao::HaLinhasLimpas(banco.dm)) importacao::GravaLinhasLimpas(banco.dm);
  EXPECT_EQ(banco.consultaFora("SELECT COUNT(*) FROM (SELECT PRD_ORG, PRD_UID, PRD_CMP, PRD_CNSMED, PRD_FLH, PRD_SEQ "
                               "FROM S_PRD GROUP BY 1, 2, 3, 4, 5, 6 HAVING COUNT(*) > 1)"),
            QStringList{"0"})
      << "a line twice in S_PRD";
  EXPECT_EQ(Conta("S_PRD_TEMP"), 0);
  if (p.guardado != Guardado::Nada && p.guardado != Guardado::Esvaziada) {
    EXPECT_EQ(Conta("S_PRD"), importacao ? 32 : 30);
  }
}

INSTANTIATE_TEST_SUITE_P(CadaPonto, ParadaNaImportacao, ::testing::ValuesIn(kPontosDeParada),
                         [](const ::testing::TestParamInfo<PontoDeParada> &i) { return std::string(i.param.nome); });

// The table above has a point for every long call an import left alone makes, in order.
TEST_F(ImportaTeste, CadaChamadaDaImportacaoTemSeuPontoDeParada) {
  banco.insere("S_PRD_TEMP", {{"PRD_ORG", "ZOK"}, {"LINHA_DUP", "N"}});
  banco.dm.commit();
  std::vector<QByteArray> registros = {Registro(Consolidada("01")), Registro(Consolidada("02"))};
  for (const QByteArray &r : TrintaIndividualizadas()) registros.push_back(r);
  QByteArrayList chamadas;
  ObservadorDeChamadasLongas().inicio = [&](const QByteArray &d) { chamadas.append(NomeDaChamada(d)); };
  struct Solta {
    ~Solta() { ObservadorDeChamadasLongas() = {}; }
  } solta;
  ASSERT_TRUE(Importa(Arquivo(registros), true));
  QByteArrayList pontos;
  for (const PontoDeParada &p : kPontosDeParada)
    if (p.execucao == Execucao::Importacao && p.modo == Modo::Apos) pontos.append(p.chamada);
  EXPECT_EQ(chamadas.join("\n").toStdString(), pontos.join("\n").toStdString());
}

// A file changed between the reading that checks it and the one that stores it is
// refused with nothing stored: the marks found are not those of the lines read again.
// The change comes once the storing reading has begun (each line read moves the gauge
// half a step, so it is then past its half) and lies at the end of the file, which that
// reading has not reached: a line added, the last line removed, or the last line given
// the first one's key in its place, the file's size and time left as they were. Or it
// comes once the header was checked, before the checking reading began (the gauge is
// shown between them): the header of another competence, which the check would have
// refused.
TEST_F(ImportaTeste, ArquivoAlteradoDuranteAImportacaoERecusado) {
  const std::vector<QByteArray> registros = Consolidadas(2000);
  ASSERT_EQ(registros.front().size(), registros.back().size());
  const struct {
    const char *nome;
    bool aposOCabecalho;  // else once the storing reading has begun
    std::function<void(QFile &)> altera;
  } casos[] = {
      {"a line added", false,
       [&](QFile &f) {
         ASSERT_TRUE(f.open(QIODevice::Append));
         f.write(registros.front() + "\r\n");
       }},
      {"same size and time", false,
       [&](QFile &f) {
         const qint64 tamanho = QFileInfo(f.fileName()).size();
         const QDateTime hora = QFileInfo(f.fileName()).lastModified();
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         ASSERT_TRUE(f.seek(tamanho - registros.back().size() - 2));
         ASSERT_EQ(f.write(registros.front()), registros.front().size());
         ASSERT_TRUE(f.flush());
         ASSERT_TRUE(f.setFileTime(hora, QFileDevice::FileModificationTime));
         f.close();
         ASSERT_EQ(QFileInfo(f.fileName()).size(), tamanho);
         ASSERT_EQ(QFileInfo(f.fileName()).lastModified(), hora);
       }},
      {"the last line removed", false,
       [&](QFile &f) {
         const qint64 tamanho = QFileInfo(f.fileName()).size();
         ASSERT_TRUE(f.resize(tamanho - registros.back().size() - 2));
       }},
      {"the header of another competence", true,
       [&](QFile &f) {
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         const QByteArray inicio = f.read(13);
         ASSERT_EQ(inicio, "01#ZOK#201512");  // the header's competence at positions 8 to 13
         ASSERT_TRUE(f.seek(7));
         ASSERT_EQ(f.write("201511"), 6);
       }},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    const QString arquivo = Arquivo(registros);
    bool alterado = false;
    auto altera = [&] {
      alterado = true;
      QFile f(arquivo);
      c.altera(f);
    };
    tela.aoMostrarAndamento = [&] {
      if (c.aposOCabecalho) altera();
    };
    tela.aoAndar = [&](int v) {
      if (!c.aposOCabecalho && !alterado && 2 * v >= tela.maximo) altera();
    };
    EXPECT_FALSE(Importa(arquivo));
    EXPECT_TRUE(alterado);
    EXPECT_EQ(banco.mensagens.textos().last(), QString::fromUtf8("Erro ao incluir dados na tabela: S_PRD_TEMP \r"
                                                                 "O arquivo foi alterado durante a importação"));
    EXPECT_EQ(Conta("S_PRD"), 0);
    EXPECT_EQ(Conta("S_PRD_TEMP"), 0);
  }
}

long PicoKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A file of 1 GB chosen by mistake is refused by its header or its first line, the
// process's peak memory growing by far less than the file: it is read as a stream.
TEST_F(ImportaTeste, ArquivoDeUmGigabyteRecusadoSemOCarregar) {
  constexpr qint64 kTamanho = qint64(1) << 30;
  constexpr long kFolgaKb = 128 * 1024;
  const QByteArray cab = remessa::RegistroCabecalho(exporta::LeControle(banco.dm).ctr, 1, 1, 1111, true, "02.90");
  // The engine's caches are made by a first import, outside the figures.
  Importa(Arquivo({Registro(Consolidada("01")), "   "}));
  banco.dm.exec("DELETE FROM S_PRD");
  banco.dm.commit();
  const struct {
    const char *nome;
    QByteArray inicio;  // then zeros to 1 GB, one line
    QString mensagem;
  } casos[] = {
      {"sem cabecalho", "",
       QString::fromUtf8("Atenção, O Cabeçalho do arquivo esta corrompido!\" \rImportação Cancelada")},
      {"cabecalho e uma linha de zeros", cab + "\r\n",
       QString::fromUtf8("Erro, Arquivo corrompido, possiu linha em branco\rLinha:1")},  // zeros are blanks
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("PAerrado.DEZ");
    {
      QFile f(arquivo);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.inicio);
      ASSERT_TRUE(f.resize(kTamanho));  // the rest a hole of zeros
    }
    const long antes = PicoKb();
    EXPECT_FALSE(Importa(arquivo));
    EXPECT_LT(PicoKb() - antes, kFolgaKb);
    EXPECT_EQ(banco.mensagens.textos().last(), c.mensagem);
    EXPECT_EQ(Conta("S_PRD"), 0);
    EXPECT_EQ(Conta("S_PRD_TEMP"), 0);
  }
}

}  // namespace
