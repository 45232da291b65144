// The files of this subsystem that hold personal data (remittance file, control
// report, production reports in text and PDF) are created readable by the operator
// only, and a file they replace keeps its mode.

#include <gtest/gtest.h>

#include <QDir>

#include "exchange/exporta.h"
#include "exchange/relatorio/relatorio.h"
#include "exchange/relatorio_controle.h"
#include "tests/exchange/relatorio_teste.h"
#include "tests/support/fixtures.h"
#include "tests/support/modos_arquivo.h"

namespace {

void GravaRelatorioProducao(const QString &caminho, bool pdf) {
  Relatorio r;
  (pdf ? r.SaidaPDF : r.SaidaTXT) = true;
  r.NomeArquivo = caminho;
  r.Inicia();
  r.Linha = 99999;
  r.ImprimeLinha("CNES   : 1234567");
  r.Finaliza();
}

TEST(ModosArquivo, RemessaRelatoriosCriadosSoParaOOperador) {
  BancoAtualizado banco;
  const QDir pasta(banco.pasta.path());
  const remessa::Controle ctr = exporta::LeControle(banco.dm).ctr;
  ConfereModos(pasta.filePath("PAab----.MAR"), [&](const QString &c) {
    exporta::GravaRemessa(banco.dm, exporta::Selecao::UmArquivo, c, ctr, "201512", {});
  });
  ConfereModos(pasta.filePath("RELEXP.PRN"),
               [](const QString &c) { relexp::GravaRelatorio(c, DadosRelatorioTeste()); });
  ConfereModos(pasta.filePath("ZOKC_REL.TXT"), [](const QString &c) { GravaRelatorioProducao(c, false); });
  ConfereModos(pasta.filePath("ZOKC_REL.PDF"), [](const QString &c) { GravaRelatorioProducao(c, true); });
}

}  // namespace
