#include "registers/arquivo_paciente.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "core/base/texto.h"
#include "core/db/data_module.h"
#include "tests/support/fixtures.h"
#include "tests/support/limite_arquivo.h"
#include "tests/support/pico_memoria.h"

namespace {

QByteArray Le(const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return "<sem arquivo>";
  return f.readAll();
}

Paciente Completo(const QByteArray &cns, const QByteArray &nome) {
  Paciente p;
  p.CNS = cns;
  p.NOME = nome;
  p.DTNASC = "19800102";
  p.SEXO = "F";
  p.IBGE = "355030";
  p.NACIONALIDADE = "010";
  p.RACA = "05";
  p.ETNIA = "0001";
  p.CEPPCN = "01001000";
  p.CO_LOGRAD = "081";
  p.LOGPCN = "DAS FLORES";
  p.CPLPCN = "AP 3";
  p.NUMPCN = "12";
  p.BAIRRO_PCNTE = texto::cp("SÃO JOSÉ");
  p.DDTEL_PCNTE = "11";
  p.TEL_PCNTE = "912345678";
  p.EMAIL_PCNTE = "ANA@EXEMPLO.COM";
  return p;
}

class ArquivoPaciente : public ::testing::Test {
 protected:
  QString caminho() const { return b.pasta.arquivo("ExpPaciente.txt"); }
  QStringList registro() {
    return b.consultaFora(
        "SELECT CNS, NOME, DTNASC, SEXO, IBGE, NACIONALIDADE, RACA, ETNIA, CEPPCN, CO_LOGRAD, LOGPCN, CPLPCN, "
        "NUMPCN, BAIRRO_PCNTE, DDTEL_PCNTE, TEL_PCNTE, EMAIL_PCNTE FROM CADCNS ORDER BY ID_CADCNS");
  }
  BancoAtualizado b;
};

}  // namespace

TEST(LinhaPaciente, FixedColumnsPaddedAndNeverCut) {
  Paciente maria;
  maria.CNS = "700000000000001";
  maria.NOME = "MARIA";
  maria.NACIONALIDADE = "010";
  maria.RACA = "01";
  const QByteArray linha = LinhaPaciente(maria);
  EXPECT_EQ(linha,
            "700000000000001"
            "MARIA" +
                QByteArray(25, ' ') + QByteArray(15, ' ') +
                "010"
                "01" +
                QByteArray(141, ' '));
  EXPECT_EQ(linha.size(), kTamanhoLinhaPaciente);

  // Every column but the name is padded on the left, after trimming.
  Paciente p = Completo("  123 ", "ANA  ");
  const QByteArray l = LinhaPaciente(p);
  ASSERT_EQ(l.size(), 206);
  EXPECT_EQ(l.mid(0, 15), QByteArray(12, ' ') + "123");
  EXPECT_EQ(l.mid(15, 30), "ANA" + QByteArray(27, ' '));
  EXPECT_EQ(l.mid(80, 30), QByteArray(20, ' ') + "DAS FLORES");
  EXPECT_EQ(l.mid(110, 10), "      AP 3");
  EXPECT_EQ(l.mid(125, 30), QByteArray(22, ' ') + texto::cp("SÃO JOSÉ"));  // one byte per character
  EXPECT_EQ(l.mid(166, 40), QByteArray(25, ' ') + "ANA@EXEMPLO.COM");
  p.NUMPCN = "1234567";  // wider than its column: never cut
  EXPECT_EQ(LinhaPaciente(p).size(), 208);

  // Cutting gives the exact ranges back, blanks included; a short line gives short or
  // empty fields, bytes past the last column are ignored.
  const Paciente c = CortaLinhaPaciente(l + "XYZ");
  EXPECT_EQ(c.CNS, QByteArray(12, ' ') + "123");
  EXPECT_EQ(c.LOGPCN, QByteArray(20, ' ') + "DAS FLORES");
  EXPECT_EQ(c.EMAIL_PCNTE, QByteArray(25, ' ') + "ANA@EXEMPLO.COM");
  const Paciente curto = CortaLinhaPaciente(l.left(100));
  EXPECT_EQ(curto.LOGPCN, l.mid(80, 20));
  EXPECT_EQ(curto.CPLPCN, "");
  EXPECT_EQ(curto.EMAIL_PCNTE, "");
}

TEST_F(ArquivoPaciente, ExportWritesDistinctRowsByCardAndImportAddsOnlyTheMissing) {
  b.insere("CADCNS", {{"ID_CADCNS", 1}, {"CNS", "898000000000002"}, {"NOME", "JOAO"}});
  b.insere("CADCNS",
           {{"ID_CADCNS", 2}, {"CNS", "700000000000001"}, {"NOME", "MARIA"}, {"NACIONALIDADE", "010"}, {"RACA", "01"}});
  b.insere("CADCNS", {{"ID_CADCNS", 3}, {"CNS", "898000000000002"}, {"NOME", "JOAO"}});  // equal but the id
  b.dm.commit();
  EXPECT_EQ(ExportaPacientes(b.dm, caminho()), 2);
  const QByteArray arquivo = Le(caminho());
  EXPECT_EQ(arquivo, "700000000000001MARIA" + QByteArray(40, ' ') + "01001" + QByteArray(141, ' ') + "\r\n" +
                         "898000000000002JOAO" + QByteArray(187, ' ') + "\r\n");

  // Into an empty register, twice: the second import inserts nothing.
  BancoAtualizado outro;
  auto r = ImportaPacientes(outro.dm, caminho());
  EXPECT_EQ(r.lidas, 2);
  EXPECT_EQ(r.incluidas, 2);
  EXPECT_EQ(ImportaPacientes(outro.dm, caminho()).incluidas, 0);
  EXPECT_EQ(outro.consultaFora("SELECT COUNT(*) FROM CADCNS"), QStringList{"2"});
  // Each patient was committed as it went in.
  EXPECT_EQ(outro.consultaFora("SELECT COUNT(DISTINCT ID_CADCNS) FROM CADCNS"), QStringList{"2"});
}

TEST_F(ArquivoPaciente, ExportThenImportRoundTripsTheRegisterByteForByte) {
  int id = 1;
  for (const Paciente &p : {Completo("700000000000001", "ANA"), Completo("898000000000002", texto::cp("JOSÉ Ç")),
                            Completo("", "SEM CARTAO"), Completo("123", "CURTO")}) {
    Paciente q = p;
    q.LOGPCN = "  RUA COM BRANCOS";  // leading blanks go in the file, trimmed
    b.insere("CADCNS", {{"ID_CADCNS", id++},
                        {"CNS", q.CNS},
                        {"NOME", q.NOME},
                        {"DTNASC", q.DTNASC},
                        {"SEXO", q.SEXO},
                        {"IBGE", q.IBGE},
                        {"NACIONALIDADE", q.NACIONALIDADE},
                        {"RACA", q.RACA},
                        {"ETNIA", q.ETNIA},
                        {"CEPPCN", q.CEPPCN},
                        {"CO_LOGRAD", q.CO_LOGRAD},
                        {"LOGPCN", q.LOGPCN},
                        {"CPLPCN", q.CPLPCN},
                        {"NUMPCN", q.NUMPCN},
                        {"BAIRRO_PCNTE", q.BAIRRO_PCNTE},
                        {"DDTEL_PCNTE", q.DDTEL_PCNTE},
                        {"TEL_PCNTE", q.TEL_PCNTE},
                        {"EMAIL_PCNTE", q.EMAIL_PCNTE}});
  }
  b.dm.commit();
  ASSERT_EQ(ExportaPacientes(b.dm, caminho()), 4);
  const QByteArray primeiro = Le(caminho());

  BancoAtualizado outro;
  EXPECT_EQ(ImportaPacientes(outro.dm, caminho()).incluidas, 4);
  const QString segundo = outro.pasta.arquivo("ExpPaciente.txt");
  ASSERT_EQ(ExportaPacientes(outro.dm, segundo), 4);
  EXPECT_EQ(Le(segundo), primeiro);
  // Stored as cut: the street keeps the blanks the file put before it.
  EXPECT_EQ(outro.consulta("SELECT LOGPCN FROM CADCNS WHERE NOME = 'ANA'").asText(),
            QByteArray(15, ' ') + "RUA COM BRANCOS");
}

TEST_F(ArquivoPaciente, ImportTakesAnyLineEndSkipsBlankLinesAndMatchesCardlessLinesByName) {
  const QByteArray ana = LinhaPaciente(Completo("700000000000001", "ANA"));
  const QByteArray semCartao = LinhaPaciente(Completo("", "SEM CARTAO"));
  b.insere("CADCNS", {{"ID_CADCNS", 1}, {"CNS", "999999999999999"}, {"NOME", "SEM CARTAO"}});
  b.dm.commit();
  // LF, lone CR, a blank and an empty line, a short line, no final line end.
  const QByteArray curta = LinhaPaciente(Completo("898000000000002", "CURTA")).left(100);
  b.pasta.escreve("ExpPaciente.txt", ana + "\n" + semCartao + "\r" + QByteArray(206, ' ') + "\r\n\r\n" + curta);
  const auto r = ImportaPacientes(b.dm, caminho());
  EXPECT_EQ(r.lidas, 5);
  EXPECT_EQ(r.incluidas, 2);  // the cardless line matched the stored name
  const QStringList reg = registro();
  ASSERT_EQ(reg.size(), 3);
  EXPECT_TRUE(reg[1].startsWith("700000000000001|ANA|19800102|F|355030|010|05|0001|01001000|081|DAS FLORES|"));
  // Columns past 100 are empty.
  EXPECT_EQ(reg[2], "898000000000002|CURTA|19800102|F|355030|010|05|0001|01001000|081|||||||");
}

TEST_F(ArquivoPaciente, ImportOfAnotherEncodingStoresTheBytesAsTheyStand) {
  // A UTF-8 file: two bytes for "É" push the columns after it by one; nothing fails.
  QByteArray linha = LinhaPaciente(Completo("700000000000001", "JOSE"));
  linha.replace(15, 4, "JOS\xC3\x89");
  b.pasta.escreve("ExpPaciente.txt", linha + "\r\n");
  EXPECT_EQ(ImportaPacientes(b.dm, caminho()).incluidas, 1);
  EXPECT_EQ(texto::Trim(b.consulta("SELECT NOME FROM CADCNS").asText()), QByteArray("JOS\xC3\x89"));
  EXPECT_EQ(ImportaPacientes(b.dm, b.pasta.arquivo("nao_existe.txt")).lidas, 0);
}

TEST_F(ArquivoPaciente, AFailedExportLeavesTheEarlierFileAndAFailedImportKeepsTheLinesBefore) {
  b.pasta.escreve("ExpPaciente.txt", "ANTERIOR\r\n");
  const QStringList antes = QDir(b.pasta.path()).entryList(QDir::Files | QDir::Hidden);
  // Cut after its first line of 208 bytes, as on a full disk.
  for (int id : {1, 2, 3})
    b.insere("CADCNS", {{"ID_CADCNS", id}, {"CNS", "70000000000000" + QByteArray::number(id)}, {"NOME", "ANA"}});
  b.dm.commit();
  b.consulta("SELECT 1 FROM RDB$DATABASE");  // the export's transaction starts before the limit
  {
    LimiteDeArquivo limite(300);
    ASSERT_TRUE(limite.ativo());
    EXPECT_THROW(ExportaPacientes(b.dm, caminho()), std::runtime_error);
  }
  EXPECT_EQ(Le(caminho()), "ANTERIOR\r\n");
  EXPECT_EQ(QDir(b.pasta.path()).entryList(QDir::Files | QDir::Hidden), antes) << "no partial file left";

  // A read that fails.
  b.dm.commit();
  b.dm.LiberaComandos();
  b.executaFora("ALTER TABLE CADCNS DROP EMAIL_PCNTE");
  b.dm.LiberaComandos();
  EXPECT_THROW(ExportaPacientes(b.dm, caminho()), fb::Error);
  EXPECT_EQ(Le(caminho()), "ANTERIOR\r\n");

  // A line the database refuses (here through a check of the table's own).
  BancoAtualizado c;
  c.executaFora("ALTER TABLE CADCNS ADD CONSTRAINT SEM_X CHECK (NOME <> 'X')");
  c.pasta.escreve("ExpPaciente.txt", LinhaPaciente(Completo("700000000000001", "A")) + "\r\n" +
                                         LinhaPaciente(Completo("700000000000002", "X")) + "\r\n" +
                                         LinhaPaciente(Completo("700000000000003", "C")) + "\r\n");
  EXPECT_THROW(ImportaPacientes(c.dm, c.pasta.arquivo("ExpPaciente.txt")), fb::Error);
  c.dm.commit();  // as the connection's close does
  EXPECT_EQ(c.consultaFora("SELECT TRIM(NOME) FROM CADCNS"), QStringList{"A"});
}

TEST_F(ArquivoPaciente, AFileWithAControlByteIsRefusedBeforeAnythingIsStored) {
  const QByteArray ana = LinhaPaciente(Completo("700000000000001", "ANA"));
  const QByteArray bia = LinhaPaciente(Completo("700000000000002", "BIA"));
  auto com = [](QByteArray linha, qsizetype pos, char c) {
    linha[pos] = c;
    return linha;
  };
  QByteArray binario;
  for (int i = 0; i < 512; ++i) binario += static_cast<char>((i * 37) % 256);
  const struct {
    QByteArray arquivo;
    int linha;  // the line named, 0: the file is taken
  } casos[] = {
      {ana + "\r\n" + com(bia, 20, '\t') + "\r\n", 2},
      {ana + "\r\n\r\n" + com(bia, 205, '\x7F') + "\r\n", 3},  // blank lines count
      {com(ana, 3, '\0') + "\r\n" + bia, 1},
      {com(ana, 0, '\x1B') + "\r\n", 1},
      {binario, 1},
      // Past the patient's columns too.
      {ana + "\r\n" + ana + QByteArray(70 * 1024, ' ') + "\x01x\r\n", 2},
      // Blank lines, control bytes among their blanks included, stay skipped.
      {ana + "\r\n \t \r\n\x1A\r\n" + QByteArray(70 * 1024, ' ') + "\t \r\n" + bia + "\r\n", 0},
  };
  for (const auto &c : casos) {
    b.executaFora("DELETE FROM CADCNS");
    b.pasta.escreve("ExpPaciente.txt", c.arquivo);
    if (c.linha == 0) {
      EXPECT_EQ(ImportaPacientes(b.dm, caminho()).incluidas, 2);
      continue;
    }
    try {
      ImportaPacientes(b.dm, caminho());
      ADD_FAILURE() << "taken: " << c.arquivo.left(40).toPercentEncoding().constData();
    } catch (const std::runtime_error &e) {
      EXPECT_EQ(QString::fromUtf8(e.what()),
                QString::fromUtf8("O arquivo %1 não foi importado: a linha %2 contém um caractere de controle.")
                    .arg(caminho())
                    .arg(c.linha));
    }
    EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM CADCNS"), QStringList{"0"}) << c.linha;
  }
}

// A file far larger than what the import may hold, chosen by mistake or made of blank
// lines: the reading keeps a block of the file and one line's columns, whether it
// refuses the file or imports it.
TEST_F(ArquivoPaciente, AHugeFileIsRefusedOrImportedWithFlatMemory) {
  constexpr int kMegas = 96;
  constexpr qint64 kFolga = 24 * 1024 * 1024;
  const QByteArray mega(1024 * 1024, ' ');
  const QByteArray ana = LinhaPaciente(Completo("700000000000001", "ANA"));

  // One line of text the whole file long, a control byte at its end.
  ASSERT_TRUE(EscreveRepetido(caminho(), ana, QByteArray(1024 * 1024, 'x'), kMegas, "\t"));
  ASSERT_TRUE(ZeraPicoMemoria());
  qint64 antes = PicoMemoria();
  try {
    ImportaPacientes(b.dm, caminho());
    ADD_FAILURE() << "taken";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("a linha 1 contém")), -1) << e.what();
  }
  EXPECT_LT(PicoMemoria() - antes, kFolga);
  EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM CADCNS"), QStringList{"0"});

  // Blank lines of a megabyte each, then one patient.
  ASSERT_TRUE(EscreveRepetido(caminho(), {}, mega + "\r\n", kMegas, ana + "\r\n"));
  ASSERT_TRUE(ZeraPicoMemoria());
  antes = PicoMemoria();
  const ResultadoImportacao r = ImportaPacientes(b.dm, caminho());
  EXPECT_LT(PicoMemoria() - antes, kFolga);
  EXPECT_EQ(r.lidas, kMegas + 1);
  EXPECT_EQ(r.incluidas, 1);
  EXPECT_TRUE(registro().value(0).startsWith("700000000000001|ANA|19800102|"));
}
