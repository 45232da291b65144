// Kill test of the remittance file: the export runs in a child process (this test
// program run again in a child role), killed with SIGKILL while it writes the file.

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/db/data_module.h"
#include "exchange/exporta.h"
#include "tests/support/filho.h"
#include "tests/support/fixtures.h"

namespace {

constexpr int kLinhas = 3000;

QByteArray conteudo(const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// A database of kLinhas accepted consolidated lines, written into the file named by
// the parent; stops (waiting to be killed) after `ZOK_PARA_NA_LINHA` lines when set.
const RegistroFilho kExporta("exporta", [] {
  BancoAtualizado banco;
  banco.dm.exec("DELETE FROM S_CTR");
  banco.dm.exec(
      "INSERT INTO S_CTR (CTR_MVM, CTR_TAB, CTR_NOME, CTR_SIGL, CTR_CGC, CTR_NMSS, CTR_TIPO) VALUES "
      "('201512', '0121', 'SECRETARIA MUNICIPAL', 'SP', '123456789012', 'ORGAO EMISSOR', 'M')");
  // Sheets 000-999 of three lines each.
  banco.dm.exec(
      "INSERT INTO S_PRD (PRD_UID, PRD_CMP, PRD_CBO, PRD_FLH, PRD_SEQ, PRD_PA, PRD_IDADE, PRD_QT_P, PRD_ORG, "
      "PRD_MVM, PRD_FLPA, PRD_FLCBO, PRD_FLCA, PRD_FLIDA, PRD_FLQT, PRD_FLER, PRD_FLMUN, PRD_FLCID, PRD_ADVQT) "
      "WITH RECURSIVE A (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM A WHERE I < 999) "
      "SELECT '1234567', '201512', '225125', LPAD(CAST(A.I AS VARCHAR(3)), 3, '0'), B.J, '0301010072', '7', 5, "
      "'ZOK', '201512', '0', '0', '0', '0', '0', '0', '0', '0', '00' FROM A CROSS JOIN "
      "(SELECT '01' AS J FROM RDB$DATABASE UNION ALL SELECT '02' FROM RDB$DATABASE UNION ALL "
      "SELECT '03' FROM RDB$DATABASE) B");
  banco.dm.commit();
  const int parada = ParametroFilho("ZOK_PARA_NA_LINHA").toInt();
  exporta::AndamentoGravacao andamento;
  andamento.definePosicao = [parada](int n) {
    if (parada > 0 && n >= parada) AvisaEAguarda("parado");
  };
  const exporta::ResultadoRemessa r =
      exporta::GravaRemessa(banco.dm, exporta::Selecao::UmArquivo, ParametroFilho("ZOK_ARQUIVO"),
                            exporta::LeControle(banco.dm).ctr, "201512", andamento);
  return r.linhas == kLinhas ? 0 : 5;
});

}  // namespace

TEST(MorteExporta, KilledWhileWritingLeavesTheEarlierFile) {
  QTemporaryDir pasta;
  const QString arquivo = pasta.filePath("PAab----.DEZ");
  const QByteArray anterior = "01#ZOK#201511 a remittance of last month\r\n";
  {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(anterior);
  }
  // Two of the three blocks of lines are handed to the writer when the child stops.
  ProcessoFilho filho("exporta", {{"ZOK_ARQUIVO", arquivo}, {"ZOK_PARA_NA_LINHA", "2000"}});
  ASSERT_TRUE(filho.espera("parado", 120000)) << filho.saida().constData();
  filho.mata();
  EXPECT_EQ(conteudo(arquivo), anterior);
  // It was killed with part of the new file on the disk, under a temporary name.
  const QFileInfoList temporarios =
      QDir(pasta.path()).entryInfoList({".PAab----.DEZ.*.tmp"}, QDir::Files | QDir::Hidden);
  ASSERT_EQ(temporarios.size(), 1);
  EXPECT_GT(temporarios.constFirst().size(), 0);

  // Run to its end, the file holds the header and every record.
  ProcessoFilho inteiro("exporta", {{"ZOK_ARQUIVO", arquivo}});
  ASSERT_EQ(inteiro.terminou(), 0) << inteiro.saida().constData();
  const QList<QByteArray> registros = conteudo(arquivo).split('\n');
  ASSERT_EQ(registros.size(), kLinhas + 2);  // header, records, and "" after the last CR LF
  // The header counts itself.
  EXPECT_TRUE(registros[0].startsWith("01#ZOK#201512003001")) << registros[0].constData();
  // No temporary file is left by a completed run, and the killed one's went with it.
  EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"PAab----.DEZ"});
}
