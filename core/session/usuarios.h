#pragma once
// Users of the program and their granted options: the rows SYSUAF (name and password
// digest) and ACESSO (one row per granted option) that the users screens maintain,
// and the options grid built from APLICAC. Every write commits the shared
// transaction at once; a write of several rows is one unit (a savepoint of the shared
// transaction, rolled back to on error, then one commit). Names and passwords are
// Windows-1252 bytes; passwords are stored only as their digest (core/senha.h).

#include <QByteArray>
#include <QString>
#include <vector>

#include "core/db/query.h"

class TRUX_Data_Module;

namespace usuarios {

// Mark of a granted row of the options grid; a row not granted holds blanks.
inline constexpr char kMarcado[] = " > ";

// One row of the options grid: the mark, the text shown (indent + description) and
// the option's trimmed codes (empty when blank).
struct Opcao {
  QByteArray marca;
  QByteArray texto;
  QByteArray modulo;
  QByteArray rotina;
  QByteArray funcao;
  bool marcada() const { return marca == kMarcado; }
};

// Indent of an option's text: three blanks for a module, six for a routine of a
// module, nine when all three codes are filled, none otherwise.
QByteArray Recuo(const QByteArray &modulo, const QByteArray &rotina, const QByteArray &funcao);
// Enter or a double click on a row: " > " becomes three blanks, anything else " > ".
void AlternaMarca(Opcao &opcao);
// A user name as it is stored: upper-cased, control characters removed, otherwise as typed.
QByteArray NomeUsuario(const QByteArray &digitado);

enum class ResultadoInclusao { Incluido, UsuarioInvalido, SenhaInvalida, UsuarioExiste };
enum class ResultadoTroca {
  Alterada,
  NovaObrigatoria,
  NovaIgualAnterior,
  NovaDiferenteVerificacao,
  UsuarioNaoCadastrado,
  AnteriorInvalida,
};
// The message the screens show for a result ("Senha Alterada !" for Alterada; empty
// for Incluido).
QString TextoResultado(ResultadoInclusao r);
QString TextoResultado(ResultadoTroca r);

// The users and rights of the connected database, read and written through queries
// of its own on the shared transaction. Database errors are raised as they come.
class CadastroUsuarios {
 public:
  explicit CadastroUsuarios(TRUX_Data_Module &dm);

  // Every user name in name order, without the column's trailing blanks.
  std::vector<QByteArray> ListaUsuarios();

  // The grid's rows below its header: first the full-rights option ("TUDO"), then
  // every APLICAC row but "TUDO" in the order the database returns them; all unmarked.
  std::vector<Opcao> Opcoes();
  // Marks the rows granted to `usuario`: a grant marks its own row and the row of its
  // module; every other row gets one blank.
  void CarregaMarcas(const QByteArray &usuario, std::vector<Opcao> &opcoes);
  // Replaces the grants of `usuario` by the rows marked exactly " > ", as one unit.
  void GravaMarcas(const QByteArray &usuario, const std::vector<Opcao> &opcoes);

  // Adds a user (named NomeUsuario(nome)) with no granted option. Name and password
  // are refused when blank; an existing name is refused.
  ResultadoInclusao AdicionaUsuario(const QByteArray &nome, const QByteArray &senha);
  // Stores the digest of `senha` as the password of `usuario`; the old one is not asked.
  void AlteraSenha(const QByteArray &usuario, const QByteArray &senha);
  // Deletes the user and its grants, as one unit.
  void EliminaUsuario(const QByteArray &usuario);

  // Changes the password of the logged-in user, the checks in their order: new
  // blank, new equal to the old as typed, new different from the confirmation, user
  // missing, old password not matching (a plain password of an earlier version is
  // compared as text). On success the digest of the new one is stored and committed.
  ResultadoTroca TrocaSenha(const QByteArray &usuario, const QByteArray &anterior, const QByteArray &nova,
                            const QByteArray &verificacao);

 private:
  // Runs `grava` inside a savepoint, rolling back to it on error; then commits.
  template <class F>
  void EmUnidade(const QByteArray &savepoint, F &&grava);

  TRUX_Data_Module &dm_;
  Query consulta_;
  Query grava_;
};

}  // namespace usuarios
