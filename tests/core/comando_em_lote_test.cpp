// Statements run many rows per round trip on a real embedded database: the rows' order,
// the last partial block, and rows that fail inside a block.

#include "core/db/comando_em_lote.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/db/data_module.h"
#include "tests/support/fixtures.h"

namespace {

class ComandoEmLoteTeste : public ::testing::Test {
 protected:
  BancoTeste b;

  void SetUp() override {
    for (int i = 0; i < kLinhas; ++i)
      b.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('99', :i, 'VELHA')", {{"i", item(i)}});
    b.dm.commit();
  }

  static QByteArray item(int i) { return QByteArray::number(1000 + i); }

  std::unique_ptr<ComandoEmLote> novo() {
    return std::make_unique<ComandoEmLote>(
        b.dm, "UPDATE S_CDN SET CDN_DSCR = :DSCR WHERE CDN_TB = '99' AND CDN_IT = :ITEM",
        std::vector<ComandoEmLote::Parametro>{{"DSCR", "TYPE OF COLUMN S_CDN.CDN_DSCR"},
                                              {"ITEM", "TYPE OF COLUMN S_CDN.CDN_IT"}});
  }

  // The descriptions of every row, in item order.
  QStringList descricoes() { return b.consultaFora("SELECT CDN_DSCR FROM S_CDN WHERE CDN_TB = '99' ORDER BY CDN_IT"); }

  void recusa(const char *descricao) {
    b.executaFora("CREATE EXCEPTION E_LOTE 'recusada pelo teste'");
    b.executaFora(QByteArray("CREATE TRIGGER T_LOTE FOR S_CDN BEFORE UPDATE AS BEGIN IF (NEW.CDN_DSCR = '") +
                  descricao + "') THEN EXCEPTION E_LOTE; END");
  }

  static constexpr int kLinhas = 450;
};

TEST_F(ComandoEmLoteTeste, BlocosCheiosEOUltimoNaOrdemDasLinhas) {
  // Counts the row updates the engine runs, undone ones too (a generator is never rolled
  // back): a block that failed and ran again row by row would count its rows twice.
  b.executaFora("CREATE GENERATOR G_LOTE");
  b.executaFora("CREATE TRIGGER T_CONTA FOR S_CDN BEFORE UPDATE AS DECLARE N BIGINT; BEGIN N = GEN_ID(G_LOTE, 1); END");
  auto lote = novo();
  const int porBloco = lote->linhasPorBloco();
  ASSERT_GT(porBloco, 1);
  ASSERT_LT(porBloco, kLinhas / 2);  // two full blocks and a partial one
  for (int i = 0; i < kLinhas; ++i) lote->adiciona({"NOVA " + QByteArray::number(i), item(i)});
  // A later row of the same item wins, even inside the same block.
  lote->adiciona({"PRIMEIRA", item(7)});
  lote->adiciona({"SEGUNDA", item(7)});
  EXPECT_EQ(lote->pendentes(), (kLinhas + 2) % porBloco);
  lote->descarrega();
  EXPECT_EQ(lote->pendentes(), 0);
  b.dm.commit();
  const QStringList d = descricoes();
  ASSERT_EQ(d.size(), kLinhas);
  for (int i = 0; i < kLinhas; ++i) EXPECT_EQ(d[i], i == 7 ? "SEGUNDA" : "NOVA " + QString::number(i)) << i;
  EXPECT_EQ(b.consultaFora("SELECT GEN_ID(G_LOTE, 0) FROM RDB$DATABASE"), QStringList{QString::number(kLinhas + 2)});
}

TEST_F(ComandoEmLoteTeste, LinhaRecusadaNumBlocoNaoLevaAsOutras) {
  recusa("RUIM");
  auto lote = novo();
  std::vector<int> marcas;
  QStringList erros;
  lote->falhaDaLinha = [&](int marca, const std::exception &e) {
    marcas.push_back(marca);
    erros << QString::fromUtf8(e.what());
  };
  for (int i = 0; i < kLinhas; ++i) lote->adiciona({i == 3 || i == 420 ? "RUIM" : "NOVA", item(i)}, 100 + i);
  lote->descarrega();
  b.dm.commit();
  EXPECT_EQ(marcas, (std::vector<int>{103, 420 + 100}));
  ASSERT_EQ(erros.size(), 2);
  EXPECT_TRUE(erros[0].contains("recusada pelo teste")) << erros[0].toStdString();
  const QStringList d = descricoes();
  for (int i = 0; i < kLinhas; ++i) EXPECT_EQ(d[i], i == 3 || i == 420 ? "VELHA" : "NOVA") << i;
}

TEST_F(ComandoEmLoteTeste, SemTratamentoAFalhaSobeEAsLinhasSeguintesNaoVao) {
  recusa("RUIM");
  auto lote = novo();
  const int porBloco = lote->linhasPorBloco();
  for (int i = 0; i < porBloco - 1; ++i) lote->adiciona({i == 5 ? "RUIM" : "NOVA", item(i)});
  try {
    lote->adiciona({"NOVA", item(porBloco - 1)});
    FAIL() << "a linha recusada não subiu";
  } catch (const std::exception &e) {
    EXPECT_TRUE(QByteArray(e.what()).contains("recusada pelo teste")) << e.what();
  }
  EXPECT_EQ(lote->pendentes(), 0);
  // The rows before the failing one are written, as one statement per row would have.
  b.dm.commit();
  const QStringList d = descricoes();
  for (int i = 0; i < porBloco; ++i) EXPECT_EQ(d[i], i < 5 ? "NOVA" : "VELHA") << i;
}

TEST_F(ComandoEmLoteTeste, DescartaEsqueceOQueEspera) {
  auto lote = novo();
  lote->adiciona({"NOVA", item(0)});
  lote->adiciona({"NOVA", item(1)});
  lote->descarta();
  lote->descarrega();
  b.dm.commit();
  EXPECT_EQ(descricoes().mid(0, 2), (QStringList{"VELHA", "VELHA"}));
}

TEST_F(ComandoEmLoteTeste, ComandoSemTipoParaUmParametroERecusado) {
  EXPECT_THROW(ComandoEmLote(b.dm, "UPDATE S_CDN SET CDN_DSCR = :DSCR WHERE CDN_IT = :OUTRO",
                             {{"DSCR", "TYPE OF COLUMN S_CDN.CDN_DSCR"}}),
               std::logic_error);
}

}  // namespace
