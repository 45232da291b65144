/*
 * Maintains the users in SYSUAF and their rights in ACESSO for the user screens, and turns results
 * into screen texts. CadastroUsuarios holds two named queries: consulta_ for reads and grava_ for
 * writes. Opcoes lists APLICAC as indented options, CarregaMarcas marks those a user holds, and
 * GravaMarcas replaces the user's ACESSO rows with the marked ones. Writes of more than one
 * statement run inside EmUnidade's savepoint, while single-statement writes commit directly.
 * Passwords are stored only as DigestoSenha results and checked with SenhaConfere.
 */
#include "core/session/usuarios.h"

#include <initializer_list>

#include "core/db/data_module.h"
#include "core/base/senha.h"
#include "core/base/texto.h"

namespace usuarios {

namespace {

// Each string becomes one appended line of SQL.
void defineSql(Query &q, std::initializer_list<const char *> linhas) {
  q.close();
  q.clearSql();
  for (const char *l : linhas) q.addSql(l);
}

// A user name as the column gives it back, without the CHAR padding.
QByteArray nomeLido(const Query &q, const QByteArray &campo) { return texto::TrimRight(q.text(campo)); }

}  // namespace

// The indent shows the depth: a module alone gives 3 spaces, module and routine give 6, all three
// give 9. A blank module gives none.
QByteArray Recuo(const QByteArray &modulo, const QByteArray &rotina, const QByteArray &funcao) {
  const bool m = !texto::EmBranco(modulo), r = !texto::EmBranco(rotina), f = !texto::EmBranco(funcao);
  if (m && r && f) return QByteArray(9, ' ');
  if (m && r) return QByteArray(6, ' ');
  if (m && !r) return QByteArray(3, ' ');
  return {};
}

// The same form is used for the existence check and the insert, so duplicates are found on the
// normalised name.
QByteArray NomeUsuario(const QByteArray &digitado) { return texto::Maiuscula(texto::SemControles(digitado)); }

// Marked options hold kMarcado, unmarked ones three spaces. marcada() decides which way to flip.
void AlternaMarca(Opcao &opcao) { opcao.marca = opcao.marcada() ? QByteArray("   ") : QByteArray(kMarcado); }

QString TextoResultado(ResultadoInclusao r) {
  switch (r) {
    // Success has no text to show.
    case ResultadoInclusao::Incluido: return {};
    case ResultadoInclusao::UsuarioInvalido: return QString::fromUtf8("Usuário inválido.");
    case ResultadoInclusao::SenhaInvalida: return QString::fromUtf8("Senha inválida.");
    case ResultadoInclusao::UsuarioExiste: return QString::fromUtf8("Usuário já existe.");
  }
  return {};
}

QString TextoResultado(ResultadoTroca r) {
  switch (r) {
    case ResultadoTroca::Alterada: return QString::fromUtf8("Senha Alterada !");
    case ResultadoTroca::NovaObrigatoria: return QString::fromUtf8("Nova Senha é obrigatória.");
    case ResultadoTroca::NovaIgualAnterior: return QString::fromUtf8("Nova Senha deve ser diferente da Anterior.");
    case ResultadoTroca::NovaDiferenteVerificacao: return QString::fromUtf8("Nova Senha diferente da Verificação.");
    case ResultadoTroca::UsuarioNaoCadastrado: return QString::fromUtf8("Usuário não cadastrado !");
    case ResultadoTroca::AnteriorInvalida: return QString::fromUtf8("Senha Anterior Inválida.");
  }
  return {};
}

CadastroUsuarios::CadastroUsuarios(TRUX_Data_Module &dm)
    : dm_(dm), consulta_(dm, QStringLiteral("QryUsuarios")), grava_(dm, QStringLiteral("QryGravaUsuarios")) {}

// A failure closes grava_, rolls back to the savepoint and rethrows. Only success releases and
// commits.
template <class F>
void CadastroUsuarios::EmUnidade(const QByteArray &savepoint, F &&grava) {
  dm_.savepoint(savepoint);
  try {
    grava();
  } catch (...) {
    grava_.close();
    dm_.rollbackToSavepoint(savepoint);
    throw;
  }
  dm_.releaseSavepoint(savepoint);
  dm_.commit();
}

std::vector<QByteArray> CadastroUsuarios::ListaUsuarios() {
  defineSql(consulta_, {"select username from sysuaf order by username"});
  std::vector<QByteArray> nomes;
  // Only the right side is trimmed, to remove the CHAR padding.
  for (consulta_.open(); !consulta_.eof(); consulta_.next()) nomes.push_back(nomeLido(consulta_, "USERNAME"));
  consulta_.close();
  return nomes;
}

std::vector<Opcao> CadastroUsuarios::Opcoes() {
  std::vector<Opcao> opcoes;
  // The first option is the module-wide TUDO right. The WHERE keeps APLICAC's own TUDO row out, so
  // it is not listed twice.
  opcoes.push_back({" ", "Todas as Opcoes do Sistema", "TUDO", {}, {}});
  defineSql(consulta_, {"select * from aplicac", " where modulo <> :param0"});
  consulta_.setParam("param0", "TUDO");
  for (consulta_.open(); !consulta_.eof(); consulta_.next()) {
    Opcao o;
    o.marca = " ";
    o.modulo = texto::Trim(consulta_.text("MODULO"));
    o.rotina = texto::Trim(consulta_.text("ROTINA"));
    o.funcao = texto::Trim(consulta_.text("FUNCAO"));
    // DESCRICAO is appended untrimmed after the indent.
    o.texto = Recuo(o.modulo, o.rotina, o.funcao) + consulta_.text("DESCRICAO");
    opcoes.push_back(std::move(o));
  }
  consulta_.close();
  return opcoes;
}

void CadastroUsuarios::CarregaMarcas(const QByteArray &usuario, std::vector<Opcao> &opcoes) {
  // Cleared first so marks from a previously shown user do not remain.
  for (Opcao &o : opcoes) o.marca = " ";
  defineSql(consulta_, {"select Modulo,Rotina,Funcao from acesso ", "where username =:parametro0"});
  consulta_.setParam("parametro0", usuario);
  for (consulta_.open(); !consulta_.eof(); consulta_.next()) {
    const QByteArray modulo = texto::Trim(consulta_.text("MODULO"));
    const QByteArray rotina = texto::Trim(consulta_.text("ROTINA"));
    const QByteArray funcao = texto::Trim(consulta_.text("FUNCAO"));
    for (Opcao &o : opcoes) {
      const bool propria = modulo == o.modulo && rotina == o.rotina && funcao == o.funcao;
      // Any row of a module also marks that module's own option. For example, OPE/USU marks both
      // the OPEUSU option and OPE.
      const bool doModulo = modulo == o.modulo && o.rotina.isEmpty() && o.funcao.isEmpty();
      if (propria || doModulo) o.marca = kMarcado;
    }
  }
  consulta_.close();
}

void CadastroUsuarios::GravaMarcas(const QByteArray &usuario, const std::vector<Opcao> &opcoes) {
  EmUnidade("GRAVA_ACESSO", [&] {
    // Deleting everything then inserting the marked options replaces the user's rights as a whole.
    defineSql(grava_, {"delete from acesso ", "where username =:parametro0"});
    grava_.setParam("parametro0", usuario);
    grava_.execSql();
    // The text is set once and only the parameters change per option.
    defineSql(grava_, {"insert into acesso (username,modulo,rotina,funcao)", "            values ( :parametro0,",
                       "                     :parametro1,", "                     :parametro2,",
                       "                     :parametro3)"});
    for (const Opcao &o : opcoes) {
      if (!o.marcada()) continue;
      grava_.setParam("parametro0", usuario);
      grava_.setParam("parametro1", o.modulo);
      grava_.setParam("parametro2", o.rotina);
      grava_.setParam("parametro3", o.funcao);
      grava_.execSql();
    }
    grava_.close();
  });
}

ResultadoInclusao CadastroUsuarios::AdicionaUsuario(const QByteArray &nomeDigitado, const QByteArray &senha) {
  const QByteArray nome = NomeUsuario(nomeDigitado);
  if (texto::EmBranco(nome)) return ResultadoInclusao::UsuarioInvalido;
  // Both checks run before any database access.
  if (texto::EmBranco(senha)) return ResultadoInclusao::SenhaInvalida;
  defineSql(consulta_, {"select username from sysuaf ", "where username =:parametro0"});
  consulta_.setParam("parametro0", nome);
  consulta_.open();
  const bool existe = !consulta_.eof();
  consulta_.close();
  if (existe) return ResultadoInclusao::UsuarioExiste;
  defineSql(grava_, {"insert into sysuaf (username,senha)", "            values ( :parametro0,",
                     "                     :parametro1)"});
  grava_.setParam("parametro0", nome);
  // Only the digest is stored.
  grava_.setParam("parametro1", DigestoSenha(senha));
  grava_.execSql();
  grava_.close();
  // A single insert commits directly, without a savepoint.
  dm_.commit();
  return ResultadoInclusao::Incluido;
}

void CadastroUsuarios::AlteraSenha(const QByteArray &usuario, const QByteArray &senha) {
  defineSql(grava_, {"update sysuaf set senha =:parametro0", "       where username =:parametro1"});
  grava_.setParam("parametro0", DigestoSenha(senha));
  grava_.setParam("parametro1", usuario);
  grava_.execSql();
  grava_.close();
  dm_.commit();
}

void CadastroUsuarios::EliminaUsuario(const QByteArray &usuario) {
  // Both deletes run in one unit, so a failure keeps the user and their rights together.
  EmUnidade("ELIMINA_USUARIO", [&] {
    defineSql(grava_, {"delete from sysuaf", "       where username =:parametro0"});
    grava_.setParam("parametro0", usuario);
    grava_.execSql();
    defineSql(grava_, {"delete from acesso", "       where username =:parametro0"});
    grava_.setParam("parametro0", usuario);
    grava_.execSql();
    grava_.close();
  });
}

ResultadoTroca CadastroUsuarios::TrocaSenha(const QByteArray &usuario, const QByteArray &anterior,
                                            const QByteArray &nova, const QByteArray &verificacao) {
  // The typed-value checks come first. For example, an empty new password returns NovaObrigatoria
  // without reading SYSUAF.
  if (texto::EmBranco(nova)) return ResultadoTroca::NovaObrigatoria;
  if (nova == anterior) return ResultadoTroca::NovaIgualAnterior;
  if (nova != verificacao) return ResultadoTroca::NovaDiferenteVerificacao;
  defineSql(consulta_, {"select senha from sysuaf ", "where username =:parametro0"});
  consulta_.setParam("parametro0", usuario);
  consulta_.open();
  const bool existe = !consulta_.eof();
  const QByteArray armazenada = existe ? consulta_.text("SENHA") : QByteArray();
  consulta_.close();
  if (!existe) return ResultadoTroca::UsuarioNaoCadastrado;
  if (!SenhaConfere(anterior, armazenada)) return ResultadoTroca::AnteriorInvalida;
  // AlteraSenha commits the digest of the new password.
  AlteraSenha(usuario, nova);
  return ResultadoTroca::Alterada;
}

}  // namespace usuarios
