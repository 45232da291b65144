#pragma once
// What the entry screens of both bulletins share below their windows: whole numbers
// of typed fields, the competence of a header, reading a sheet with its rows locked,
// the highest stored sheet number, writing a sheet inside a savepoint, and the
// save-time re-check of a sheet that was accepted with no stored rows (new sheets
// take no locks, and sheet numbers are not reserved). Texts are Windows-1252 bytes.
#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "core/db/fb.h"

class TRUX_Data_Module;
class Query;

namespace folha {

inline constexpr int kFolhaMaxima = 999;

// The trimmed text read as a whole number: decimal digits only (no sign), else 0; a
// number beyond 64 bits is 0 as well.
qint64 NumeroInteiro(const QByteArray &texto);

// The competence of a header: year padded to 4 followed by month padded to 2.
QByteArray CompetenciaCabecalho(const QByteArray &ano, const QByteArray &mes);

// Raised when another workstation holds a row of the sheet.
class FolhaBloqueada : public std::exception {
 public:
  const char *what() const noexcept override { return "FolhaBloqueada"; }
};
// The two messages shown for a sheet locked by another workstation.
QString MensagemBloqueio1();
QString MensagemBloqueio2();

// Runs `f` over `q` and turns a row-lock conflict into FolhaBloqueada; the query is
// closed on any error, so that its next use opens it afresh.
template <class F>
auto ComBloqueio(Query &q, F &&f) -> decltype(f());

// The highest sheet number that `sql` (one row, first column, NULL for none) reads
// with `params`, plus one; nullopt when there is none.
std::optional<qint64> MaiorFolhaMaisUm(TRUX_Data_Module &dm, const QByteArray &sql,
                                       const std::vector<std::pair<QByteArray, fb::Value>> &params);

// Runs `escreve` inside a savepoint of the shared transaction and commits. On any
// error the savepoint is rolled back, nothing of the sheet stays pending, and the
// error passes on.
void GravaEmSavepoint(TRUX_Data_Module &dm, const QByteArray &savepoint, const std::function<void()> &escreve);

// The key of the sheet a screen accepted, and whether it had no stored rows then.
template <class Chave>
class ChaveAceita {
 public:
  void aceita(const Chave &c, bool semLinhas) {
    chave_ = c;
    semLinhas_ = semLinhas;
  }
  void limpa() { chave_.reset(); }
  const std::optional<Chave> &chave() const { return chave_; }
  bool semLinhas() const { return semLinhas_; }
  void gravou() { semLinhas_ = false; }

 private:
  std::optional<Chave> chave_;
  bool semLinhas_ = false;
};

// Before the save of a sheet accepted with no stored rows: `aindaVazia` re-reads its
// key with the rows locked. A sheet another workstation has meanwhile saved (or
// holds) is Ocupada, and `proxima` then gives the key's next free number (nullopt when
// none, or above 999, which the caller refuses). Other errors pass on.
struct Reconferencia {
  bool ocupada = false;
  std::optional<qint64> proxima;
};
Reconferencia ReconfereFolhaNova(const std::function<bool()> &aindaVazia,
                                 const std::function<std::optional<qint64>()> &proxima);

}  // namespace folha

// ---- template definitions ----
#include "core/db/query.h"

template <class F>
auto folha::ComBloqueio(Query &q, F &&f) -> decltype(f()) {
  try {
    return f();
  } catch (const fb::Error &e) {
    q.close();
    if (e.isLockConflict()) throw FolhaBloqueada();
    throw;
  } catch (...) {
    q.close();
    throw;
  }
}
