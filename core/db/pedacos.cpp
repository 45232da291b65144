#include "core/db/pedacos.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/db/chamada_longa.h"
#include "core/db/data_module.h"

namespace {

// `sql` with each ":NOME" written as the block's own variable :"NOME" (named as
// `parametros` declares it).
QByteArray ComVariaveisDoBloco(const QByteArray &sql, const std::vector<ParametroDosPedacos> &parametros) {
  const fb::TextoCortado cortado = fb::CortaNosParametros(sql);
  QByteArray saida = cortado.trechos.front();
  for (size_t i = 0; i < cortado.nomes.size(); ++i) {
    const QByteArray &nome = cortado.nomes[i];
    const auto it = std::find_if(parametros.begin(), parametros.end(), [&](const ParametroDosPedacos &p) {
      return texto::Maiuscula(p.nome) == texto::Maiuscula(nome);
    });
    if (it == parametros.end())
      throw std::logic_error("Parâmetro sem tipo no comando em pedaços: " + nome.toStdString());
    saida += ":\"" + it->nome + "\"" + cortado.trechos[i + 1];
  }
  return saida;
}

// EXECUTE BLOCK ("NOME" tipo = :NOME, ...) RETURNS (LINHAS INTEGER) AS BEGIN
//   LINHAS = 0;
//   FOR selecao AS CURSOR LINHA DO BEGIN corpo LINHAS = LINHAS + 1; IF (LINHAS = n) THEN ... SUSPEND ... END
//   IF (LINHAS > 0) THEN SUSPEND;
// END
QByteArray TextoDoBloco(const QByteArray &selecao, const QByteArray &corpo,
                        const std::vector<ParametroDosPedacos> &parametros) {
  QByteArray cabecalho;
  for (const ParametroDosPedacos &p : parametros)
    cabecalho += (cabecalho.isEmpty() ? "" : ", ") + ("\"" + p.nome + "\" ") + p.tipo + " = :" + p.nome;
  const QByteArray n = QByteArray::number(kLinhasPorPedaco);
  return "EXECUTE BLOCK " + (cabecalho.isEmpty() ? QByteArray() : "(" + cabecalho + ") ") +
         "RETURNS (LINHAS INTEGER) AS BEGIN\n"
         "  LINHAS = 0;\n"
         "  FOR " +
         ComVariaveisDoBloco(selecao, parametros) +
         " AS CURSOR LINHA DO BEGIN\n"
         "    " +
         ComVariaveisDoBloco(corpo, parametros) +
         "\n"
         "    LINHAS = LINHAS + 1;\n"
         "    IF (LINHAS = " +
         n +
         ") THEN BEGIN\n"
         "      SUSPEND;\n"
         "      LINHAS = 0;\n"
         "    END\n"
         "  END\n"
         "  IF (LINHAS > 0) THEN SUSPEND;\n"
         "END";
}

}  // namespace

std::uint64_t PercorreEmPedacos(TRUX_Data_Module &dm, const TestaParada &parar, const QByteArray &descricao,
                                const QByteArray &selecao, const QByteArray &corpo,
                                const std::vector<ParametroDosPedacos> &parametros) {
  fb::Statement st =
      fb::Statement::prepare(dm.attachment(), dm.transaction(), TextoDoBloco(selecao, corpo, parametros));
  for (const ParametroDosPedacos &p : parametros) st.setParameter(p.nome, p.valor);

  // A stop that comes while a piece runs is kept for the piece's end; the stop test is
  // asked again after each piece, which lasts long enough for that to cost nothing.
  bool parou = false;
  TestaParada anota;
  if (parar)
    anota = [&] {
      if (!parou) parou = parar();
      return parou;
    };
  const auto pedaco = [&](const std::function<void()> &chamada) {
    ChamadaAteOFim(dm.attachment(), anota, descricao, chamada);
    if (anota && anota()) throw Cancelado();
  };

  // The opening only starts the walk: each fetch runs the block up to its next row.
  fb::ResultSet rs = st.open(dm.transaction());
  std::uint64_t total = 0;
  bool mais = true;
  while (mais) {
    pedaco([&] {
      mais = rs.fetch();
      if (mais) total += static_cast<std::uint64_t>(rs.value(0).asInteger());
    });
  }
  rs.close();
  st.free();
  return total;
}

std::uint64_t ExcluiEmPedacos(TRUX_Data_Module &dm, const TestaParada &parar, const QByteArray &descricao,
                              const QByteArray &tabela, const QByteArray &condicao,
                              const std::vector<ParametroDosPedacos> &parametros) {
  return PercorreEmPedacos(dm, parar, descricao,
                           "SELECT 1 AS UM FROM " + tabela + (condicao.isEmpty() ? "" : " WHERE " + condicao),
                           "DELETE FROM " + tabela + " WHERE CURRENT OF LINHA;", parametros);
}
