/*
 * Tests usuarios::CadastroUsuarios and its free helpers directly against a test database, with no
 * screen involved. The rights grid is a vector of Opcao rows from Opcoes: CarregaMarcas sets their
 * marks from a user's acesso rows, and GravaMarcas writes the marked rows back. Tests therefore
 * load, toggle with AlternaMarca, save, then read the table with consultaFora. Other cases cover
 * adding and deleting users and changing passwords, whose checks run in a fixed order and return
 * enum results that TextoResultado turns into messages.
 */
#include "core/session/usuarios.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

#include "core/base/senha.h"
#include "tests/support/fixtures.h"

using usuarios::CadastroUsuarios;
using usuarios::Opcao;
using usuarios::ResultadoInclusao;
using usuarios::ResultadoTroca;

namespace {

class UsuariosTest : public ::testing::Test {
 protected:
  BancoTeste b;
  CadastroUsuarios cad{b.dm};

  QStringList acessoFora(const char *usuario) {
    return b.consultaFora(QByteArray("select modulo, rotina, funcao from acesso where username = '") + usuario +
                          "' order by modulo, rotina");
  }
  // The marks of `usuario` as "mark|module|routine" of the marked rows.
  QStringList marcadas(const QByteArray &usuario) {
    // A fresh grid is built on each call, and CarregaMarcas fills in its marks.
    std::vector<Opcao> opcoes = cad.Opcoes();
    cad.CarregaMarcas(usuario, opcoes);
    QStringList out;
    for (const Opcao &o : opcoes)
      if (o.marcada()) out << QString::fromLatin1(o.modulo + "|" + o.rotina);
    return out;
  }
  // Toggles the first row with that module and routine. A missing row fails the test; FAIL returns
  // only from this helper, not from the calling test.
  static void marca(std::vector<Opcao> &opcoes, const char *modulo, const char *rotina) {
    for (Opcao &o : opcoes)
      if (o.modulo == modulo && o.rotina == rotina) return usuarios::AlternaMarca(o);
    FAIL() << modulo << "/" << rotina << " not in the grid";
  }
};

}  // namespace

// Adds three blanks per filled level, counting only while the earlier codes are filled. A function
// with no routine stays at three, and a code of one blank counts as empty.
TEST(Usuarios, IndentFollowsTheFilledCodes) {
  struct Caso {
    const char *modulo, *rotina, *funcao;
    int recuo;
  } casos[] = {{"OPE", "", "", 3},       {"OPE", " ", " ", 3},  {"OPE", "USU", "", 6},
               {"OPE", "USU", "INC", 9}, {"OPE", "", "INC", 3}, {"", "", "", 0}};
  for (const Caso &c : casos)
    EXPECT_EQ(usuarios::Recuo(c.modulo, c.rotina, c.funcao), QByteArray(c.recuo, ' '))
        << c.modulo << "/" << c.rotina << "/" << c.funcao;
}

// Only the exact granted mark " > " becomes three blanks; any other value, even a lone ">" or a
// single blank, becomes " > ".
TEST(Usuarios, ToggleSwapsGrantedAndAnythingElse) {
  for (const auto &[antes, depois] : std::vector<std::pair<const char *, const char *>>{
           {" > ", "   "}, {"   ", " > "}, {" ", " > "}, {"", " > "}, {">", " > "}}) {
    Opcao o;
    o.marca = antes;
    usuarios::AlternaMarca(o);
    EXPECT_EQ(o.marca, QByteArray(depois)) << "'" << antes << "'";
  }
}

TEST_F(UsuariosTest, GridStartsWithFullRightsThenTheOptionsIndented) {
  // Adds one option with a function to the template's 20.
  b.executaFora("insert into aplicac (modulo, rotina, funcao, descricao) values ('OPE', 'USU', 'INC', 'Incluir')");
  const std::vector<Opcao> opcoes = cad.Opcoes();
  ASSERT_EQ(opcoes.size(), 22u);  // the full-rights row, the 20 other template options, the new one
  EXPECT_EQ(opcoes[0].texto, QByteArray("Todas as Opcoes do Sistema"));
  // The full-rights row has module TUDO and an empty routine and function.
  EXPECT_EQ(opcoes[0].modulo + "|" + opcoes[0].rotina + "|" + opcoes[0].funcao, QByteArray("TUDO||"));
  // The template's options: a module three blanks in, its routines six.
  const std::pair<const char *, const char *> linhas[] = {
      {"OPE", "   Operacao"},
      {"OPE", "      Perfil do usuario"},
      {"OPE", "      Usuarios"},
      {"OPE", "      Alterar senha"},
      {"OPE", "      Alterar competencia"},
      {"OPE", "      Importar tabelas nacionais do RUX"},
      {"OPE", "      Backup/Restore da base"},
      {"OPE", "      Banco de dados"},
      {"OPE", "      Consistencia"},
      {"PRD", "   Producao"},
      {"PRD", "      ZOK Consolidado"},
      {"PRD", "      ZOK Individualizado"},
      {"REL", "   Relatorios"},
      {"REL", "      ZOK Consolidado"},
      {"REL", "      ZOK Individualizado"},
      {"EXP", "   Exportacao"},
      {"EXP", "      Exportacao para o RUX/YUQ"},
      {"IMP", "   Importacao"},
      {"IMP", "      Importacao de Remessa"},
      {"IMP", "      Importacao Duplicada"},
  };
  // Index i + 1 skips the full-rights row at 0.
  for (size_t i = 0; i < std::size(linhas); ++i) {
    EXPECT_EQ(opcoes[i + 1].modulo, QByteArray(linhas[i].first)) << i + 1;
    EXPECT_EQ(opcoes[i + 1].texto, QByteArray(linhas[i].second)) << i + 1;
    EXPECT_EQ(opcoes[i + 1].funcao, QByteArray()) << i + 1;
  }
  // The option with a function comes last (the database's order) with nine blanks.
  EXPECT_EQ(opcoes.back().texto, QByteArray(9, ' ') + "Incluir");
  for (const Opcao &o : opcoes) EXPECT_FALSE(o.marcada());
}

TEST_F(UsuariosTest, AGrantMarksItsRowAndItsModuleRow) {
  EXPECT_EQ(marcadas("MESTRE"), QStringList{"TUDO|"});
  b.executaFora("insert into acesso (username, modulo, rotina, funcao) values ('ANA', 'OPE', 'USU', ' ')");
  b.executaFora("insert into acesso (username, modulo, rotina, funcao) values ('ANA', 'REL', 'IND', ' ')");
  // Granting OPE/USU marks both OPE's module row and the routine row, although only the routine
  // row is stored.
  EXPECT_EQ(marcadas("ANA"), (QStringList{"OPE|", "OPE|USU", "REL|", "REL|IND"}));
  EXPECT_EQ(marcadas("NINGUEM"), QStringList{});
  // Unmarked rows hold one blank after a load, whatever they held before.
  std::vector<Opcao> opcoes = cad.Opcoes();
  // Every row is preset as marked to show that a load overwrites it. With no grants each row ends
  // as a single blank, not the three blanks a toggle leaves.
  for (Opcao &o : opcoes) o.marca = " > ";
  cad.CarregaMarcas("NINGUEM", opcoes);
  for (const Opcao &o : opcoes) EXPECT_EQ(o.marca, QByteArray(" "));
}

TEST_F(UsuariosTest, SavingGrantsExactlyTheMarkedRowsAndCommits) {
  ASSERT_EQ(cad.AdicionaUsuario("ANA", "A1"), ResultadoInclusao::Incluido);
  std::vector<Opcao> opcoes = cad.Opcoes();
  marca(opcoes, "OPE", "USU");
  cad.GravaMarcas("ANA", opcoes);
  // The module row is not granted: only the marked option.
  EXPECT_EQ(acessoFora("ANA"), QStringList{"OPE|USU|"});
  // GravaMarcas commits by itself, so no transaction stays open on the data module.
  EXPECT_FALSE(b.dm.inTransaction());

  // Reloaded, the module row shows as marked; saving again makes it a real grant.
  cad.CarregaMarcas("ANA", opcoes);
  cad.GravaMarcas("ANA", opcoes);
  EXPECT_EQ(acessoFora("ANA"), (QStringList{"OPE||", "OPE|USU|"}));

  // Everything unmarked but full rights: the old grants go.
  for (Opcao &o : opcoes) o.marca = "   ";
  // Row 0 is full rights. Saving replaces ANA's grants with TUDO alone and leaves MESTRE's
  // untouched.
  opcoes[0].marca = " > ";
  cad.GravaMarcas("ANA", opcoes);
  EXPECT_EQ(acessoFora("ANA"), QStringList{"TUDO||"});
  EXPECT_EQ(acessoFora("MESTRE"), QStringList{"TUDO||"});
}

TEST_F(UsuariosTest, SavingThatFailsMidwayKeepsTheFormerGrants) {
  std::vector<Opcao> opcoes = cad.Opcoes();
  marca(opcoes, "PRD", "CON");
  // A code too long for its column makes the second insert fail after the delete ran.
  Opcao longa;
  longa.marca = " > ";
  longa.modulo = "MODULO_LONGO";
  opcoes.push_back(longa);
  // The database error reaches the caller as fb::Error.
  EXPECT_THROW(cad.GravaMarcas("MESTRE", opcoes), fb::Error);
  // Nothing half-written waits in the shared transaction for another screen's commit.
  b.dm.commit();
  // MESTRE still has its full-rights grant after the commit, so the delete that ran before the
  // failure did not survive.
  EXPECT_EQ(acessoFora("MESTRE"), QStringList{"TUDO||"});
}

TEST_F(UsuariosTest, SavingRefusedByAnotherWorkstationsLockChangesNothing) {
  // A second attachment holds an uncommitted update on MESTRE's acesso row, so GravaMarcas' write
  // to that row meets a lock conflict.
  fb::Attachment outra = fb::Attachment::attach(b.dm.databaseName(), "SYSDBA", "");
  fb::Transaction tra = fb::Transaction::start(outra);
  fb::Statement st = fb::Statement::prepare(outra, tra, "update acesso set funcao = ' ' where username = 'MESTRE'");
  st.execute(tra);
  std::vector<Opcao> opcoes = cad.Opcoes();
  marca(opcoes, "PRD", "CON");
  try {
    cad.GravaMarcas("MESTRE", opcoes);
    ADD_FAILURE() << "saved over a locked row";
  } catch (const fb::Error &e) {
    EXPECT_TRUE(e.isLockConflict()) << e.text().toStdString();
  }
  // The other attachment's work is rolled back and detached, and the shared transaction committed,
  // before the grants are read.
  st.free();
  tra.rollback();
  outra.detach();
  b.dm.commit();
  EXPECT_EQ(acessoFora("MESTRE"), QStringList{"TUDO||"});
}

TEST_F(UsuariosTest, AddingChecksNameThenPasswordThenExistence) {
  // The cases fix the order: lowercase mestre with an empty password reports the password, so that
  // check runs before the existence check, which compares names in capitals.
  struct Caso {
    const char *nome, *senha;
    ResultadoInclusao r;
  } casos[] = {
      {"", "", ResultadoInclusao::UsuarioInvalido},      {"   ", "A", ResultadoInclusao::UsuarioInvalido},
      {"NOVO", "", ResultadoInclusao::SenhaInvalida},    {"NOVO", "  ", ResultadoInclusao::SenhaInvalida},
      {"MESTRE", "X", ResultadoInclusao::UsuarioExiste}, {"mestre", "", ResultadoInclusao::SenhaInvalida},
      {"mestre", "x", ResultadoInclusao::UsuarioExiste},
  };
  for (const Caso &c : casos) EXPECT_EQ(cad.AdicionaUsuario(c.nome, c.senha), c.r) << c.nome << "/" << c.senha;
  EXPECT_EQ(b.consultaFora("select username from sysuaf"), QStringList{"MESTRE"});
  EXPECT_EQ(usuarios::TextoResultado(ResultadoInclusao::UsuarioExiste), QString::fromUtf8("Usuário já existe."));
}

TEST_F(UsuariosTest, AddedUserIsStoredWithTheDigestAndNoGrants) {
  // A quote in the name is a bound value like any other.
  ASSERT_EQ(cad.AdicionaUsuario("o'hara\t", "abc"), ResultadoInclusao::Incluido);
  // The name is stored trimmed of the trailing tab and uppercased; the SQL literal doubles the
  // quote.
  EXPECT_EQ(b.consultaFora("select username, senha from sysuaf where username = 'O''HARA'"),
            QStringList{"O'HARA|" + QString::fromLatin1(DigestoSenha("ABC"))});
  EXPECT_EQ(DigestoSenha("ABC").size(), 44);
  // acessoFora pastes the name into the SQL text, so the quote is passed already doubled.
  EXPECT_EQ(acessoFora("O''HARA"), QStringList{});
  // ListaUsuarios returns the names in order, MESTRE before O'HARA.
  EXPECT_EQ(cad.ListaUsuarios(), (std::vector<QByteArray>{"MESTRE", "O'HARA"}));
}

TEST_F(UsuariosTest, SettingAPasswordStoresItsDigest) {
  cad.AlteraSenha("MESTRE", "NOVA");
  EXPECT_EQ(b.consultaFora("select senha from sysuaf where username = 'MESTRE'"),
            QStringList{QString::fromLatin1(DigestoSenha("NOVA"))});
}

TEST_F(UsuariosTest, DeletingRemovesTheUserAndItsGrants) {
  ASSERT_EQ(cad.AdicionaUsuario("ANA", "A"), ResultadoInclusao::Incluido);
  ASSERT_EQ(cad.AdicionaUsuario("BIA", "B"), ResultadoInclusao::Incluido);
  std::vector<Opcao> opcoes = cad.Opcoes();
  marca(opcoes, "OPE", "");
  cad.GravaMarcas("ANA", opcoes);
  // Deleting ANA also removes her grant, while MESTRE's grant stays.
  cad.EliminaUsuario("ANA");
  EXPECT_EQ(cad.ListaUsuarios(), (std::vector<QByteArray>{"BIA", "MESTRE"}));
  EXPECT_EQ(b.consultaFora("select username from acesso order by username"), QStringList{"MESTRE"});
  // Even MESTRE can be deleted, which leaves no users and no grants.
  cad.EliminaUsuario("BIA");
  cad.EliminaUsuario("MESTRE");
  EXPECT_EQ(cad.ListaUsuarios(), std::vector<QByteArray>{});
  EXPECT_EQ(b.consultaFora("select count(*) from acesso"), QStringList{"0"});
}

TEST_F(UsuariosTest, OwnPasswordChecksRunInTheirOrder) {
  struct Caso {
    const char *usuario, *anterior, *nova, *verificacao;
    ResultadoTroca r;
  } casos[] = {
      // Each case also fails every later check, so only the order picks its answer.
      {"NINGUEM", "X", "  ", "Y", ResultadoTroca::NovaObrigatoria},
      {"NINGUEM", "X", "X", "Y", ResultadoTroca::NovaIgualAnterior},
      {"NINGUEM", "X", "N", "Y", ResultadoTroca::NovaDiferenteVerificacao},
      {"NINGUEM", "X", "N", "N", ResultadoTroca::UsuarioNaoCadastrado},
      {"MESTRE", "X", "N", "N", ResultadoTroca::AnteriorInvalida},
  };
  for (const Caso &c : casos)
    EXPECT_EQ(cad.TrocaSenha(c.usuario, c.anterior, c.nova, c.verificacao), c.r) << c.usuario << "/" << c.nova;
  // None of the failed cases changed MESTRE's stored digest of M.
  EXPECT_EQ(b.consultaFora("select senha from sysuaf"), QStringList{QString::fromLatin1(DigestoSenha("M"))});

  EXPECT_EQ(cad.TrocaSenha("MESTRE", "M", "N2", "N2"), ResultadoTroca::Alterada);
  EXPECT_EQ(b.consultaFora("select senha from sysuaf"), QStringList{QString::fromLatin1(DigestoSenha("N2"))});
}

TEST_F(UsuariosTest, OwnPasswordChangeAcceptsALegacyPlainPasswordAndStoresTheDigest) {
  b.executaFora("update sysuaf set senha = 'VELHA' where username = 'MESTRE'");
  // A plain password left in the column is compared as typed, so VELHO is refused and VELHA
  // accepted.
  EXPECT_EQ(cad.TrocaSenha("MESTRE", "VELHO", "NOVA", "NOVA"), ResultadoTroca::AnteriorInvalida);
  EXPECT_EQ(cad.TrocaSenha("MESTRE", "VELHA", "NOVA", "NOVA"), ResultadoTroca::Alterada);
  EXPECT_EQ(b.consultaFora("select senha from sysuaf"), QStringList{QString::fromLatin1(DigestoSenha("NOVA"))});
}
