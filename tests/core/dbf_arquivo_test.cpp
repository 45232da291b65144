// The DBF reader over files written by the test fixture: header variants, blocking,
// field look-up, the five fatal faults and damaged files.

#include "core/kit/dbf_arquivo.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/dbf_writer.h"

namespace {

// Each test gets its own QTemporaryDir, removed with the fixture, so files with the same name in
// different tests never meet.
class DbfArquivoTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Writes the bytes under nome inside the temporary directory and returns the full path. A failed
  // open only records a non-fatal failure and still returns the path, so the reader's own error
  // shows up next.
  QString grava(const QString &nome, const QByteArray &bytes) {
    const QString p = dir.filePath(nome);
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return p;
  }
  // Overload that writes whatever bytes the fixture writer holds as its file.
  QString grava(const QString &nome, const EscritorDbf &w) { return grava(nome, w.bytes()); }
};

// Five fields that give a record of 1 + 9 + 1 + 12 + 20 + 6 = 49 bytes; the leading 1 is the mark
// byte before the first field. The trailing 2 on PA_TOTAL comes back as its decimais.
std::vector<CampoDbfEscrito> cincoCampos() {
  return {{"PA_ID", 'C', 9}, {"PA_DV", 'C', 1}, {"PA_TOTAL", 'N', 12, 2}, {"PA_DC", 'C', 20}, {"PA_CMP", 'C', 6}};
}

// Runs f and returns the ErroFatalDbf it throws; any other exception passes through. If f returns
// normally, the test fails and an error numbered 0 is returned, so the caller's check on numero
// fails as well.
template <class F>
ErroFatalDbf fatal(F &&f) {
  try {
    f();
  } catch (const ErroFatalDbf &e) {
    return e;
  }
  ADD_FAILURE() << "no fatal error";
  return ErroFatalDbf(0, {});
}

}  // namespace

// One loop pass per header version. Only 0x83 reports memo, and the year byte with month 3 and day
// 9 gives the date text: 50 becomes 2050, 51 becomes 1951 and 124 becomes 2024.
TEST_F(DbfArquivoTest, HeaderVariantsGiveFieldsOffsetsAndHeaderValues) {
  struct Caso {
    quint8 versao;
    quint8 ano;
    const char *data;
    bool memo;
  };
  for (const Caso &c :
       {Caso{0x03, 50, "20500309", false}, Caso{0x30, 51, "19510309", false}, Caso{0x83, 124, "20240309", true}}) {
    SCOPED_TRACE(c.versao);
    EscritorDbf w(cincoCampos());
    w.versao(c.versao).data(c.ano, 3, 9).idioma(0x57);
    w.registro({"030101012", "7", "123.45", "CONSULTA", "202401"});
    w.registro({"030101020", "1", "", "VISITA", "202402"});
    const QString p = grava("s_pa.dbf", w);
    // The header for 0x03 and 0x83 is 32 + 32 * 5 + 1 = 193 bytes, with the last byte ending the
    // descriptor table; the 0x30 version takes 296 + 160 = 456.
    ASSERT_EQ(w.tamanhoCabecalho(), c.versao == 0x30 ? 296 + 32 * 5 : 32 + 32 * 5 + 1);

    TDbfArquivo f;
    AbreDbf(f, p);
    EXPECT_TRUE(f.aberto);
    EXPECT_EQ(f.memo, c.memo);
    EXPECT_EQ(f.dataAtualizacao, QByteArray(c.data));
    EXPECT_EQ(f.registros, 2);
    EXPECT_EQ(f.tamanhoRegistro, 1 + 9 + 1 + 12 + 20 + 6);
    EXPECT_EQ(f.idioma, 0x57);
    ASSERT_EQ(f.quantidadeCampos, 5);
    EXPECT_EQ(f.campos[0].nome, QByteArray("PA_ID"));
    EXPECT_EQ(f.campos[2].tipo, 'N');
    EXPECT_EQ(f.campos[2].tamanho, 12);
    EXPECT_EQ(f.campos[2].decimais, 2);
    // Offsets count from the mark byte at 0, so PA_ID starts at 1 and PA_CMP at 1 + 9 + 1 + 12 +
    // 20 = 43.
    EXPECT_EQ(f.campos[0].deslocamento, 1);
    EXPECT_EQ(f.campos[4].deslocamento, 1 + 9 + 1 + 12 + 20);

    // Records are numbered from 1 and can be read in any order; here record 2 is read before
    // record 1.
    LeRegistroDbf(f, 2);
    // Character fields keep their padding, and a blank numeric field comes back as its blank
    // bytes; nothing is trimmed or parsed.
    EXPECT_EQ(LeCampoDbf(f, IndiceCampoDbf(f, "PA_DC")), QByteArray("VISITA              "));
    EXPECT_EQ(LeCampoDbf(f, IndiceCampoDbf(f, "PA_TOTAL")), QByteArray(12, ' '));
    LeRegistroDbf(f, 1);
    EXPECT_EQ(LeCampoDbf(f, IndiceCampoDbf(f, "PA_TOTAL")), QByteArray("      123.45"));
    EXPECT_EQ(LeCampoDbf(f, IndiceCampoDbf(f, "PA_CMP")), QByteArray("202401"));
    // Closing clears both aberto and the field list.
    FechaDbf(f);
    EXPECT_FALSE(f.aberto);
    EXPECT_TRUE(f.campos.empty());
  }
}

TEST_F(DbfArquivoTest, FieldCountComesFromTheHeaderLengthNotTheTerminator) {
  // A header announcing one descriptor less than the file holds: the last one is not a field.
  EscritorDbf w({{"A", 'C', 2}, {"B", 'C', 3}});
  w.registro({"aa", "bbb"});
  QByteArray b = w.bytes();
  // 65 = 32 bytes of file header + one 32-byte descriptor + 1. The cut below keeps exactly that
  // much, so the last kept byte belongs to B's descriptor rather than a terminator, and the count
  // is still 1.
  b[8] = static_cast<char>(32 + 32 + 1);     // header length for one field
  // A record length of 3 is the mark byte plus A's two bytes.
  b[10] = 3;                                 // record length: mark + A
  // The single record follows: a blank mark byte, "aa", then the 0x1A end byte.
  b = b.left(32 + 32 + 1) + " aa" + '\x1a';  // the one record, in that length
  TDbfArquivo f;
  AbreDbf(f, grava("x.dbf", b));
  ASSERT_EQ(f.quantidadeCampos, 1);
  // IndiceCampoDbf answers 0 for an unknown name, since field numbers start at 1.
  EXPECT_EQ(IndiceCampoDbf(f, "B"), 0);
}

TEST_F(DbfArquivoTest, FieldLookupUpperCasesTheAskedNameOnlyAndTheLastEqualNameWins) {
  EscritorDbf w({{"PA_ID", 'C', 3}, {"pa_cmp", 'C', 6}, {"PA_ID", 'C', 4}, {"NOMEGRANDE1", 'C', 2}});
  w.registro({"abc", "202401", "wxyz", "zz"});
  TDbfArquivo f;
  AbreDbf(f, grava("x.dbf", w));
  LeRegistroDbf(f, 1);
  // PA_ID is both field 1 and field 3; the look-up keeps the last match, so it returns 3, whose
  // four bytes "wxyz" are read below.
  EXPECT_EQ(IndiceCampoDbf(f, "PA_ID"), 3);
  // Only the asked name is upper-cased: "pa_id" finds PA_ID, while the stored "pa_cmp" matches
  // neither spelling.
  EXPECT_EQ(IndiceCampoDbf(f, "pa_id"), 3);
  EXPECT_EQ(LeCampoDbf(f, 3), QByteArray("wxyz"));
  EXPECT_EQ(IndiceCampoDbf(f, "PA_CMP"), 0);
  EXPECT_EQ(IndiceCampoDbf(f, "pa_cmp"), 0);
  // The stored name keeps ten characters, so field 4 answers to NOMEGRANDE.
  EXPECT_EQ(IndiceCampoDbf(f, "NOMEGRANDE"), 4);  // names keep at most 10 characters
  EXPECT_EQ(IndiceCampoDbf(f, "FALTA"), 0);
  // Index 0, a negative index and 5 (one past the four fields) all read as an empty array instead
  // of failing.
  for (int i : {0, -1, 5}) EXPECT_EQ(LeCampoDbf(f, i), QByteArray()) << i;
}

TEST_F(DbfArquivoTest, RecordsAreReadOneBlockAtATime) {
  // Record length 100: 80 records per block.
  EscritorDbf w({{"N", 'C', 5}, {"RESTO", 'C', 94}});
  // At 80 records per block, 170 records fill block 0 with 1..80, block 1 with 81..160 and block 2
  // with the last 10.
  const int total = 170;
  // The second argument is true only for record 81, the one read below as marked deleted.
  for (int i = 1; i <= total; ++i) w.registro({QByteArray::number(i), "x"}, i == 81);
  ASSERT_EQ(w.tamanhoRegistro(), 100);
  TDbfArquivo f;
  AbreDbf(f, grava("x.dbf", w));
  // numeroBloco stays -1 until the first read loads a block.
  EXPECT_EQ(f.numeroBloco, -1);
  for (int n = 1; n <= 80; ++n) {
    LeRegistroDbf(f, n);
    EXPECT_EQ(f.numeroBloco, 0);
  }
  LeRegistroDbf(f, 81);
  EXPECT_EQ(f.numeroBloco, 1);
  EXPECT_EQ(LeCampoDbf(f, 1), QByteArray("81   "));  // marked deleted, returned all the same
  LeRegistroDbf(f, 1);
  EXPECT_EQ(f.numeroBloco, 0);
  EXPECT_EQ(LeCampoDbf(f, 1), QByteArray("1    "));
  // Record 170 falls in block (170 - 1) / 80 = 2, which holds only 10 records.
  LeRegistroDbf(f, total);  // in the short last block
  EXPECT_EQ(f.numeroBloco, 2);
  EXPECT_EQ(f.registroAtual, total);
  EXPECT_EQ(LeCampoDbf(f, 1), QByteArray("170  "));
  // Record 160 lies in block (160 - 1) / 80 = 1, so this read leaves the short last block.
  LeRegistroDbf(f, 160);
  EXPECT_EQ(LeCampoDbf(f, 1), QByteArray("160  "));
  FechaDbf(f);
}

// The numbers checked are 1 for a missing or non-file path, 3 for a read before opening, 4 for a
// bad record number and 5 for a close before opening. Messages are compared whole, so "Aberto" on
// read and "aberto" on close both matter.
TEST_F(DbfArquivoTest, FatalFaultsCarryTheirMessages) {
  EscritorDbf w({{"A", 'C', 2}});
  w.registro({"aa"}).registro({"bb"});
  const QString p = grava("s_pa.dbf", w);
  // A file written with no records, so its header count is 0.
  const QString vazio = grava("vazio.dbf", EscritorDbf({{"A", 'C', 2}}));

  const QString falta = dir.filePath("falta.dbf");
  ErroFatalDbf e = fatal([&] {
    TDbfArquivo f;
    AbreDbf(f, falta);
  });
  EXPECT_EQ(e.numero(), 1);
  EXPECT_EQ(e.texto(), "OPEN:Arquivo " + falta + QString::fromUtf8(" não encontrado! O sistema será encerrado!"));

  // A folder of that name is no file: not found either.
  QDir(dir.path()).mkdir("pasta.dbf");
  const QString pasta = dir.filePath("pasta.dbf");
  e = fatal([&] {
    TDbfArquivo f;
    AbreDbf(f, pasta);
  });
  EXPECT_EQ(e.numero(), 1);
  EXPECT_EQ(e.texto(), "OPEN:Arquivo " + pasta + QString::fromUtf8(" não encontrado! O sistema será encerrado!"));

  // This file is never opened and only caminho is set, which lets both messages carry the path.
  TDbfArquivo fechado;
  fechado.caminho = p;
  e = fatal([&] { LeRegistroDbf(fechado, 1); });
  EXPECT_EQ(e.numero(), 3);
  EXPECT_EQ(e.texto(), "Read:Arquivo " + p + QString::fromUtf8(" não Aberto! O sistema será encerrado!"));
  e = fatal([&] { FechaDbf(fechado); });
  EXPECT_EQ(e.numero(), 5);
  EXPECT_EQ(e.texto(), "CLOSE:Arquivo " + p + QString::fromUtf8(" não aberto! O sistema será encerrado!"));

  TDbfArquivo f;
  AbreDbf(f, p);
  // 0, -1 and 3 (one past the two records) all fail with 4, and the number is written into the
  // message.
  for (qint32 n : {0, -1, 3}) {
    e = fatal([&] { LeRegistroDbf(f, n); });
    EXPECT_EQ(e.numero(), 4);
    EXPECT_EQ(e.texto(), "Read:Arquivo " + p + QString::fromUtf8(" número de reg.inválido ") + QString::number(n) +
                             QString::fromUtf8("! O sistema será encerrado!"));
  }
  FechaDbf(f);
  // An empty file still opens, but with 0 records no number is valid, so even record 1 fails with
  // 4.
  AbreDbf(f, vazio);
  EXPECT_EQ(f.registros, 0);
  EXPECT_EQ(fatal([&] { LeRegistroDbf(f, 1); }).numero(), 4);
  FechaDbf(f);
}

TEST_F(DbfArquivoTest, LongPathIsCutTo64CharactersAndThenNotFound) {
  const QString base = dir.path() + "/";
  // The k's pad the name so that base plus name is exactly 70 characters, 4 of them ".dbf". The
  // reader keeps only the first 64, which name nothing, and the message shows that cut path.
  const QString nome = QString(70 - base.size() - 4, QLatin1Char('k')) + ".dbf";
  const QString p = grava(nome, EscritorDbf({{"A", 'C', 2}}));
  ASSERT_EQ(p.size(), 70);
  ErroFatalDbf e = fatal([&] {
    TDbfArquivo f;
    AbreDbf(f, p);
  });
  EXPECT_EQ(e.numero(), 1);
  EXPECT_EQ(e.texto(), "OPEN:Arquivo " + p.left(64) + QString::fromUtf8(" não encontrado! O sistema será encerrado!"));

  // The cut path names a folder that exists.
  const QString longo = base + QString(64 - base.size(), QLatin1Char('p'));
  ASSERT_TRUE(QDir().mkpath(longo));
  const QString dentro = grava(longo.mid(base.size()) + "/s_pa.dbf", EscritorDbf({{"A", 'C', 2}}));
  e = fatal([&] {
    TDbfArquivo f;
    AbreDbf(f, dentro);
  });
  EXPECT_EQ(e.numero(), 1);
  EXPECT_EQ(e.texto(), "OPEN:Arquivo " + longo + QString::fromUtf8(" não encontrado! O sistema será encerrado!"));
}

TEST_F(DbfArquivoTest, ReadOnlyFileOpens) {
  EscritorDbf w({{"A", 'C', 2}});
  w.registro({"aa"});
  const QString p = grava("ro.dbf", w);
  // Only read permissions remain; the file must still open and read.
  QFile::setPermissions(p, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  TDbfArquivo f;
  AbreDbf(f, p);
  LeRegistroDbf(f, 1);
  EXPECT_EQ(LeCampoDbf(f, 1), QByteArray("aa"));
  FechaDbf(f);
}

TEST_F(DbfArquivoTest, DamagedFilesRaiseAReadErrorAndNeverReadOutOfRange) {
  EscritorDbf w({{"A", 'C', 4}, {"B", 'C', 6}});
  for (int i = 0; i < 3; ++i) w.registro({"aaaa", "bbbbbb"});
  const QByteArray bom = w.bytes();
  // Returns a copy of the good file with the given byte values written from pos onward.
  auto com = [&](int pos, std::initializer_list<int> bytes) {
    QByteArray b = bom;
    int i = pos;
    for (int v : bytes) b[i++] = static_cast<char>(v);
    return b;
  };
  struct Caso {
    const char *nome;
    QByteArray bytes;
    qint32 registro;  // read after opening; 0: the open itself fails
    const char *motivo;
  };
  // Data starts after 32 + 2 * 32 + 1 = 97 header bytes, and each record is 1 + 4 + 6 = 11 bytes.
  const int inicioDados = w.tamanhoCabecalho();
  // Bytes 4 to 7 hold the record count (FF FF FF FF reads as -1), bytes 8 and 9 the header length,
  // and bytes 10 and 11 the record length (0x42, 0x1F gives 0x1F42 = 8002). Byte 80 is B's length,
  // and 7 makes 1 + 4 + 7 run past the 11-byte record. A header length of 128 leaves too few bytes
  // for the 3 records.
  const std::vector<Caso> casos = {
      {"cabecalho curto", bom.left(20), 0, "cabeçalho menor que o anunciado"},
      {"descritores curtos", bom.left(40), 0, "tabela de campos menor que o anunciado"},
      {"registro de tamanho 0", com(10, {0, 0}), 0, "tamanho de registro inválido (0)"},
      {"registro maior que o bloco", com(10, {0x42, 0x1F}), 0, "tamanho de registro inválido (8002)"},
      {"campo passa do registro", com(32 + 32 + 16, {7}), 0, "o campo B ultrapassa o fim do registro"},
      {"arquivo truncado", bom.left(inicioDados + 2 * 11 + 5), 0, "número de registros do cabeçalho (3)"},
      {"mais registros anunciados", com(4, {9}), 0, "número de registros do cabeçalho (9)"},
      {"menos registros anunciados", com(4, {0}), 0, "número de registros do cabeçalho (0)"},
      {"registros negativos", com(4, {0xFF, 0xFF, 0xFF, 0xFF}), 0, "número de registros do cabeçalho (-1)"},
      {"dados alem do fim", com(8, {128, 0}), 0, "número de registros do cabeçalho (3)"},
      {"cabecalho menor que os campos", com(8, {1, 0}), 0, "tamanho de cabeçalho inválido (1)"},
  };
  // Each case overwrites the same dano.dbf.
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    const QString p = grava("dano.dbf", c.bytes);
    TDbfArquivo f;
    try {
      AbreDbf(f, p);
      // Every case here has registro 0, so reaching this line means a damaged file opened.
      ASSERT_NE(c.registro, 0) << "opened";
      for (qint32 n = 1; n < c.registro; ++n) LeRegistroDbf(f, n);
      LeRegistroDbf(f, c.registro);
      ADD_FAILURE() << "no read error";
    } catch (const ErroLeituraDbf &e) {
      // The text must start with the fixed prefix and the path, then carry the case's reason
      // somewhere after.
      EXPECT_TRUE(e.texto().startsWith("Erro de leitura no arquivo " + p)) << e.texto().toStdString();
      EXPECT_TRUE(e.texto().contains(QString::fromUtf8(c.motivo))) << e.texto().toStdString();
    }
    if (c.registro == 0) {
      // A failed open leaves f closed.
      EXPECT_FALSE(f.aberto);
    }
  }
}
