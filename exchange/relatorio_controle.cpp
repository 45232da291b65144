/*
 * Composes the plain-text control report that goes with a remittance file and writes it through
 * ArquivoSaida. TextoRelatorio builds the lines from DadosRelatorio, the remittance file name and
 * the zero-padded counts. NomeArquivoRelatorio gives the report's own file name, which the
 * two-file reports also print on their version line.
 */
#include "exchange/relatorio_controle.h"

#include <QList>

#include "core/base/arquivo_saida.h"
#include "core/base/funcoes_padrao.h"

namespace relexp {

QByteArray TextoRelatorio(const DadosRelatorio &d) {
  // The two-file reports replace part of the asterisks on the version line with their own file
  // name.
  const QByteArray versao =
      d.tipo == TipoRelatorio::UmArquivo
          ? "*******************************************************************Versao: "
          : NomeArquivoRelatorio(d) + "*******************************************************Versao: ";
  // One entry per line of the one-file report; an empty entry is an empty line.
  QList<QByteArray> linhas = {
      {},
      versao + d.versaoPrograma,
      "ZJ/VRD/KORVEXA/     RUXENAL            DATA COMP.",
      d.hoje.toString(QStringLiteral("dd/MM/yyyy")).toLatin1() +
          "            RELATORIO DE CONTROLE DE REMESSA                " + d.competenciaExtenso,
      "************************************************************Versao banco :" + d.versaoKit,
      {},
      {},
      " ORGAO RESPONSAVEL PELA INFORMACAO",
      {},
      " NOME   : " + d.ctr.nome,
      {},
      " SIGLA  : " + d.ctr.sigl,
      {},
      " CGC/CPF: " + d.ctr.cgc,
      {},
      {},
      " Carimbo e",
      " Assinatura : ___________________",
      {},
      {},
      {},
      " SECRETARIA DE SAUDE DESTINO DOS Z.O.K.(s)",
      {},
      " NOME  : " + d.ctr.nmss,
      {},
      " ORGAO (M)UNICIPAL OU (E)STADUAL : " + d.ctr.tipo,
      {},
      {},
      " Setor de                                       Carimbo e",
      " Recebimento : ____________ Data : ___/___/___  Assinatura : ________________",
      {},
      {},
      {},
      " ARQUIVO DE ZOK(s) GERADO",
      {},
      "               NOME : " + remessa::NomeArquivoRemessa(d.nomeSeis, d.mes),
      {},
      " REGISTROS GRAVADOS : " + ZerosEsquerda(d.registros, 6),
      {},
      "             ZOK(s) : " + ZerosEsquerda(d.folhas, 6),
      {},
      "  CAMPO DE CONTROLE : " + ZerosEsquerda(d.controle, 4),
      {},
      {},
      {},
      {},
      {},
      "    (ENCAMINHAR ESTE RELATORIO JUNTAMENTE COM O ARQUIVO DE ZOK(s) GERADO.)",
      {},
  };
  // The two-file reports say which procedures their file holds, after line 6.
  if (d.tipo == TipoRelatorio::Pab)
    linhas.insert(6, " Somente procedimentos Complex.PAB / Financ. Vigilancia em Saude");
  else if (d.tipo == TipoRelatorio::MacFaec)
    linhas.insert(6, " Somente procedimentos Complex.MAC/nao se aplica");

  QByteArray r;
  // Every line, the empty ones and the last included, ends with remessa::kFimRegistro.
  for (const QByteArray &l : linhas) r += l + remessa::kFimRegistro;
  return r;
}

QByteArray NomeArquivoRelatorio(const DadosRelatorio &d) {
  // For the one-file export the name does not depend on nomeSeis.
  if (d.tipo == TipoRelatorio::UmArquivo) return "RELEXP.PRN";
  return remessa::NomeRelatorio(d.nomeSeis);
}

void GravaRelatorio(const QString &caminho, const DadosRelatorio &d) {
  ArquivoSaida arq(caminho);
  arq.escreve(TextoRelatorio(d));
  arq.conclui();
}

}  // namespace relexp
