#pragma once
// A table-wide statement of a long run cut into pieces that each end soon, so that a stop
// costs the rest of one piece and then the run's undo: where the run's undo is the whole
// transaction's rollback (core/db/inicio_execucao.h), the engine does it at once, while
// its cancel of one large statement first undoes, row by row, every row the statement had
// reached.
//
// One statement walks the rows once: an EXECUTE BLOCK whose cursor runs the work of each
// row and hands back a row every kLinhasPorPedaco rows. Each fetch of it is one piece,
// run as a long engine call that a stop does not cut short (ChamadaAteOFim): the
// engine's cancel of a fetch would undo, row by row, much of what the pieces before it
// did. The stop is tested between the pieces. Through a server the client library asks
// for many rows at once, and the server runs the whole walk before the first comes back:
// a stop there waits for the rest of the statement, as a rule cheaper than its cancel
// and undo.

#include <QByteArray>
#include <cstdint>
#include <vector>

#include "core/base/hora_de_eventos.h"
#include "core/db/fb.h"

class TRUX_Data_Module;

// Rows per piece: some tens of milliseconds of the engine's work on a quiet machine, a
// few times that under load.
inline constexpr int kLinhasPorPedaco = 5000;

struct ParametroDosPedacos {
  QByteArray nome;  // as written in the statement, without the ":"
  QByteArray tipo;  // its type in the block's header: "TYPE OF COLUMN S_PRD.PRD_CMP", "CHAR(3)"
  fb::Value valor;
};

// Runs `corpo` for each row of `selecao`, on the data module's shared transaction, in
// pieces as above, and gives the count of rows. `selecao` is a SELECT of one table that
// a cursor can update (no DISTINCT, join or aggregate); `corpo` holds PSQL statements,
// each ended by ";", that read the row's columns as LINHA.<column> and reach the row
// itself with "WHERE CURRENT OF LINHA". Both write their parameters ":NOME", each one of
// `parametros`, and no "?" of their own, not even inside a literal. `descricao` names each
// piece for ObservadorDeChamadasLongas.
//
// With `parar`, a stop raises Cancelado after the piece it came in; an error raises its
// own. What the pieces before did then stays uncommitted in the shared transaction, for
// the run's undo to undo: call it inside the run's InicioDaExecucao. Empty `parar`: at
// once, never stopped.
std::uint64_t PercorreEmPedacos(TRUX_Data_Module &dm, const TestaParada &parar, const QByteArray &descricao,
                                const QByteArray &selecao, const QByteArray &corpo,
                                const std::vector<ParametroDosPedacos> &parametros = {});

// DELETE FROM `tabela` WHERE `condicao` (empty: every row) in pieces, as above.
std::uint64_t ExcluiEmPedacos(TRUX_Data_Module &dm, const TestaParada &parar, const QByteArray &descricao,
                              const QByteArray &tabela, const QByteArray &condicao = {},
                              const std::vector<ParametroDosPedacos> &parametros = {});
