// Menu rights from the ACESSO rows: they only enable and show; a child needs its
// parent; "TUDO" opens everything but OPEPER.

#include "core/session/direitos_menu.h"

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"

namespace {
std::vector<EstadoItem> comDireitos(const std::vector<LinhaAcesso> &linhas, const QByteArray &usuario = "ANA") {
  std::vector<EstadoItem> e = EstadoProjeto();
  AplicaDireitos(e, linhas, usuario);
  return e;
}
LinhaAcesso linha(const char *modulo, const char *rotina = " ", const char *usuario = "ANA            ") {
  // CHAR columns come back padded.
  return {usuario, QByteArray(modulo).leftJustified(10, ' '), QByteArray(rotina).leftJustified(10, ' '), " "};
}
bool aberto(const std::vector<EstadoItem> &e, const char *nome) { return Alcancavel(e, nome); }
}  // namespace

TEST(DireitosMenu, DesignStateGrantsOnlyTheOpenItems) {
  const auto e = EstadoProjeto();
  EXPECT_TRUE(aberto(e, "Profissional1"));
  EXPECT_TRUE(aberto(e, "Sair"));
  EXPECT_TRUE(aberto(e, "LEIAME1"));
  EXPECT_FALSE(aberto(e, "PRDCON"));           // PRD disabled
  EXPECT_FALSE(aberto(e, "ImportarEquipe1"));  // enabled, but OPE is hidden
  EXPECT_FALSE(aberto(e, "CID1"));             // HLPCONTAB hidden
  EXPECT_FALSE(aberto(e, "NAOEXISTE"));
}

TEST(DireitosMenu, TudoOpensEverythingButTheUserProfile) {
  const auto e = comDireitos({linha("TUDO")});
  for (const ItemMenu &item : ItensMenu()) {
    const bool perfil = QByteArray(item.nome) == "OPEPER";
    EXPECT_EQ(aberto(e, item.nome), !perfil) << item.nome;
  }
}

TEST(DireitosMenu, AChildWithoutItsParentStaysOutOfReach) {
  auto e = comDireitos({linha("OPE", "USU")});
  EXPECT_FALSE(aberto(e, "OPEUSU"));
  const auto &itens = ItensMenu();
  for (std::size_t i = 0; i < itens.size(); ++i)
    if (QByteArray(itens[i].nome) == "OPEUSU") {
      EXPECT_TRUE(e[i].habilitado && e[i].visivel);  // granted itself
    }
  // The parent's own row opens both (module alone, or module + blank routine).
  e = comDireitos({linha("OPE", "USU"), linha("OPE")});
  EXPECT_TRUE(aberto(e, "OPEUSU"));
  EXPECT_FALSE(aberto(e, "OPESEN"));          // design hidden, not granted
  EXPECT_TRUE(aberto(e, "ImportarEquipe1"));  // design enabled, its menu now shown
  e = comDireitos({linha("PRD", "CON"), linha("PRD")});
  EXPECT_TRUE(aberto(e, "PRDCON"));
  EXPECT_FALSE(aberto(e, "PRDIND"));
}

TEST(DireitosMenu, RowsOnlyGrantAndStopAtAnotherUser) {
  // Nothing disables: rows naming nothing leave the design state.
  EXPECT_EQ(comDireitos({linha("XYZ"), linha("OPE", "PER")}).size(), EstadoProjeto().size());
  auto e = comDireitos({linha("XYZ")});
  EXPECT_TRUE(aberto(e, "Profissional1"));
  EXPECT_FALSE(aberto(e, "OPEPER"));
  e = comDireitos({linha("OPE", "PER"), linha("OPE")});
  EXPECT_TRUE(aberto(e, "OPEPER"));  // named, OPEPER opens; only TUDO skips it
  // The rows are taken while their trimmed user is the logged-in one.
  e = comDireitos({linha("EXP"), linha("TUDO", " ", "OUTRO"), linha("IMP")});
  EXPECT_TRUE(aberto(e, "EXP"));
  EXPECT_FALSE(aberto(e, "IMP"));
  EXPECT_FALSE(aberto(e, "Carater1"));
  // The caption is compared as it is: a user typed with a trailing blank gets nothing.
  e = comDireitos({linha("EXP")}, "ANA ");
  EXPECT_FALSE(aberto(e, "EXP"));
}

TEST(DireitosMenu, ReadFromAcessoWithTheUserAsParameter) {
  BancoTeste b;
  b.executaFora("INSERT INTO ACESSO (USERNAME, MODULO, ROTINA, FUNCAO) VALUES ('O''HARA', 'PRD', 'CON', ' ')");
  const auto linhas = LeAcessos(b.dm, "O'HARA");
  ASSERT_EQ(linhas.size(), 1u);
  auto e = EstadoProjeto();
  AplicaDireitos(e, linhas, "O'HARA");
  EXPECT_FALSE(aberto(e, "PRDCON"));
  ASSERT_EQ(LeAcessos(b.dm, "MESTRE").size(), 1u);
  EXPECT_TRUE(LeAcessos(b.dm, "' OR ''='").empty());
  EXPECT_FALSE(b.dm.RUX_IBQuery.isOpen());
}
