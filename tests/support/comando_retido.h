#pragma once
// A table-wide statement of a run held inside the engine until the run's stop cancels it,
// or until the test lets it go, whatever the machine's speed. A trigger of the test
// database, at the first row the statement reaches, notes the statement's name in
// ZOK_TESTE_RETIDO through a transaction of its own (any connection sees it at once) and
// then loops. The engine's cancel ends the loop, or a release (ObservaRetencao::solta),
// after which the statement goes on with its rows; after kRetencaoMaximaS seconds, an
// error ("comando retido nunca cancelado") noted as "esgotado <name>": a stop that never
// reaches the engine, or a release that never comes, fails the test well inside its limit.

#include <QByteArray>

#include "core/db/fb.h"

class BancoTeste;

inline constexpr int kRetencaoMaximaS = 20;

// Holds the first `evento` ("INSERT", "UPDATE" or "DELETE") on `tabela` whose row meets
// `condicao` (SQL over NEW or OLD; empty: every row), as `nome`, once: the rows after a
// release are not held.
void RetemComando(BancoTeste &banco, const QByteArray &nome, const QByteArray &tabela, const QByteArray &evento,
                  const QByteArray &condicao = {});
// Whether the hold of `nome` ran to its limit: the engine's cancel never reached it.
bool RetencaoEsgotada(BancoTeste &banco, const QByteArray &nome);
// Drops every hold of the database.
void SoltaRetencoes(BancoTeste &banco);

// The closing of a connection held inside the engine: a trigger on disconnect loops while
// the connection is armed, until SoltaFechamento or for kRetencaoMaximaS at most. Made
// before the connection to hold is opened (an open connection may not see new database
// triggers); armed with that connection's CURRENT_CONNECTION.
void RetemFechamento(BancoTeste &banco);
void ArmaFechamento(BancoTeste &banco, qint64 conexao);
void SoltaFechamento(BancoTeste &banco);

// A commit held inside the engine: a trigger on the commit of a transaction loops, once,
// for each name the committing connection is armed with (ObservaRetencao::armaConfirmacao),
// noting the name as RetemComando does, until the name is let go (ObservaRetencao::solta)
// or for kRetencaoMaximaS at most ("esgotado <name>"), when it ends the commit with an
// error. The engine's cancel of the commit ends it with an error too. Made before the
// connection to hold is opened, as RetemFechamento; SoltaRetencoes drops it.
void RetemConfirmacao(BancoTeste &banco);

// Tells, through a connection of its own, whether a held statement has reached its hold.
class ObservaRetencao {
 public:
  explicit ObservaRetencao(const QByteArray &banco);
  bool retido(const QByteArray &nome);
  // Lets the held statement `nome` go on.
  void solta(const QByteArray &nome);
  // Holds the next commit of the connection `conexao` (its CURRENT_CONNECTION) as `nome`.
  void armaConfirmacao(const QByteArray &nome, qint64 conexao);

 private:
  fb::Attachment att_;
};
