/*
 * Runs statements through the Firebird OO API directly, without the application's query layer, so
 * that benchmarks can time the bare client work. Each call site makes its own Estado, which wraps
 * a fresh status and turns a recorded error into std::runtime_error. Prepara turns ":NAME"
 * parameters into "?" before preparing. BuscaSimples then binds text values by name, fetches every
 * row and folds each column into a checksum, so the rows are really read. Insercao prepares an
 * insert once, encodes rows into messages in advance with adiciona, and sends them later one by
 * one or all in order. Callers supply the attachment and an open transaction.
 */
#include "bench/fb_bruto.h"

#include <firebird/Interface.h>

#include <QElapsedTimer>
#include <QProcess>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

using namespace Firebird;

namespace bruto {
namespace {

// The master interface is the entry point to the status, util and metadata builder interfaces used
// below.
IMaster *mestre() { return fb_get_master_interface(); }

// A status of its own per call site; a failure becomes std::runtime_error with the
// engine's text.
class Estado {
 public:
  Estado() : st_(mestre()->getStatus()), w_(st_) {}
  ~Estado() { st_->dispose(); }
  CheckStatusWrapper *operator&() { return &w_; }
  void verifica() {
    // CheckStatusWrapper does not throw by itself; an error stays recorded until verifica looks.
    // One check after several calls, as in MontaEntrada's loops, reports what the status holds at
    // that point.
    if (!(w_.getState() & IStatus::STATE_ERRORS)) return;
    char texto[1024];
    // formatStatus writes the engine's text into the 1024-byte buffer, and init() resets the
    // wrapper before the throw.
    mestre()->getUtilInterface()->formatStatus(texto, sizeof texto, &w_);
    w_.init();
    throw std::runtime_error(texto);
  }

 private:
  IStatus *st_;
  CheckStatusWrapper w_;
};

// Because it is volatile, the store of the checksum cannot be dropped.
volatile std::uint64_t sumidouro = 0;

double segundos(const QElapsedTimer &t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

// Prepares `sql`, its ":NAME" parameters turned into "?" (their names and the order in
// which they stand filled in, as the wrapper does it).
IStatement *Prepara(IAttachment *att, ITransaction *tra, const QByteArray &sql, std::vector<QByteArray> &nomes,
                    std::vector<int> &posicoes) {
  // posicoes holds, for each "?" in order, an index into nomes, so a name used twice appears twice
  // in posicoes.
  const QByteArray traduzido = fb::TraduzParametros(sql, &nomes, &posicoes);
  Estado st;
  // Prepares in SQL dialect 3 with no flags. On error verifica throws, and no statement is
  // returned.
  IStatement *stmt = att->prepare(&st, tra, 0, traduzido.constData(), 3, 0);
  st.verifica();
  return stmt;
}

// The input message of a prepared statement: every parameter a text, in the order of
// its "?", its value the one of `parametros` of the same name (case aside).
struct Entrada {
  // meta gives the layout, and msg holds the bytes laid out by it. Entrada releases meta when it
  // is destroyed.
  IMessageMetadata *meta = nullptr;
  std::vector<unsigned char> msg;
  ~Entrada() {
    if (meta) meta->release();
  }
};

void MontaEntrada(const std::vector<QByteArray> &nomes, const std::vector<int> &posicoes,
                  const std::vector<std::pair<QByteArray, QByteArray>> &parametros, Entrada &e) {
  Estado st;

  // The parameters: all texts, in the order of their "?".
  std::vector<QByteArray> valores;
  // For each "?", takes the value whose name matches. The loop does not stop at a match, so the
  // last matching pair wins. A name with no pair gets an empty text. For example, ":A ... :B ...
  // :A" gives the values A, B, A.
  for (int p : posicoes) {
    const QByteArray &nome = nomes[static_cast<size_t>(p)];
    QByteArray v;
    for (const auto &[n, x] : parametros)
      if (n.compare(nome, Qt::CaseInsensitive) == 0) v = x;
    valores.push_back(v);
  }
  // Builds its own metadata instead of using the statement's. Every parameter is declared VARYING
  // with character set 0, which leaves the conversion to each column's type to the engine.
  IMetadataBuilder *b = mestre()->getMetadataBuilder(&st, static_cast<unsigned>(valores.size()));
  st.verifica();
  for (unsigned i = 0; i < valores.size(); ++i) {
    b->setType(&st, i, SQL_VARYING);
    // An empty value still declares a length of 1 and is sent with a length of 0.
    b->setLength(&st, i, static_cast<unsigned>(std::max<qsizetype>(1, valores[i].size())));
    b->setCharSet(&st, i, 0);
  }
  e.meta = b->getMetadata(&st);
  b->release();
  st.verifica();
  // The message is zero-filled. Each slot gets a 2-byte length followed by the bytes, and its null
  // indicator is set to 0, so every parameter is sent as not null.
  e.msg.assign(e.meta->getMessageLength(&st), 0);
  for (unsigned i = 0; i < valores.size(); ++i) {
    unsigned char *p = e.msg.data() + e.meta->getOffset(&st, i);
    const auto len = static_cast<unsigned short>(valores[i].size());
    std::memcpy(p, &len, sizeof len);
    std::memcpy(p + sizeof len, valores[i].constData(), len);
    *reinterpret_cast<short *>(e.msg.data() + e.meta->getNullOffset(&st, i)) = 0;
  }
  st.verifica();
}

// Prepares `sql` and builds its input message from `parametros`.
IStatement *PreparaComEntrada(IAttachment *att, ITransaction *tra, const QByteArray &sql,
                              const std::vector<std::pair<QByteArray, QByteArray>> &parametros, Entrada &entrada) {
  std::vector<QByteArray> nomes;
  std::vector<int> posicoes;
  IStatement *stmt = Prepara(att, tra, sql, nomes, posicoes);
  MontaEntrada(nomes, posicoes, parametros, entrada);
  return stmt;
}

}  // namespace

Busca BuscaSimples(IAttachment *att, ITransaction *tra, const QByteArray &sql,
                   const std::vector<std::pair<QByteArray, QByteArray>> &parametros) {
  QElapsedTimer relogio;
  relogio.start();
  Entrada entrada;
  IStatement *stmt = PreparaComEntrada(att, tra, sql, parametros, entrada);
  Estado st;

  IMessageMetadata *saida = stmt->getOutputMetadata(&st);
  st.verifica();
  const unsigned n = saida->getCount(&st);
  struct Col {
    unsigned tipo, tamanho, offset, nulo;
  };
  std::vector<Col> cols(n);
  for (unsigned i = 0; i < n; ++i)
    cols[i] = {saida->getType(&st, i) & ~1u, saida->getLength(&st, i), saida->getOffset(&st, i),
               saida->getNullOffset(&st, i)};
  std::vector<unsigned char> msg(saida->getMessageLength(&st), 0);
  st.verifica();

  IResultSet *rs = stmt->openCursor(&st, tra, entrada.meta, entrada.msg.data(), saida, 0);
  st.verifica();
  Busca r;
  std::uint64_t soma = 0;
  // Any result other than RESULT_OK ends the loop. An error from the fetch is then raised by the
  // verifica after it.
  while (rs->fetchNext(&st, msg.data()) == IStatus::RESULT_OK) {
    const unsigned char *m = msg.data();
    for (const Col &c : cols) {
      short nulo;
      std::memcpy(&nulo, m + c.nulo, sizeof nulo);
      if (nulo) continue;
      const unsigned char *p = m + c.offset;
      switch (c.tipo) {
        case SQL_VARYING: {
          unsigned short len;
          std::memcpy(&len, p, sizeof len);
          // Folds in a cheap function of each value that still reads its data. A VARCHAR adds its
          // length plus its first byte, so "AB" adds 2 + 65 = 67. A CHAR adds its declared length
          // plus its first byte. Integers add their value. Any other type adds up to its first 8
          // raw bytes.
          soma += len + (len ? p[2] : 0u);
          break;
        }
        case SQL_TEXT: soma += c.tamanho + p[0]; break;
        case SQL_SHORT: {
          short x;
          std::memcpy(&x, p, sizeof x);
          soma += static_cast<std::uint64_t>(x);
          break;
        }
        case SQL_LONG: {
          ISC_LONG x;
          std::memcpy(&x, p, sizeof x);
          soma += static_cast<std::uint64_t>(x);
          break;
        }
        default: {
          std::uint64_t x = 0;
          std::memcpy(&x, p, std::min<size_t>(sizeof x, c.tamanho));
          soma += x;
        }
      }
    }
    ++r.linhas;
  }
  st.verifica();
  rs->close(&st);
  st.verifica();
  saida->release();
  stmt->free(&st);
  st.verifica();
  // The time includes the prepare, building the input, the fetch and the free, not the fetch
  // alone.
  r.segundos = segundos(relogio);
  sumidouro = soma;  // the reads are used, so they stay
  return r;
}

// ---------------------------------------------------------------------------- Insercao

Insercao::Insercao(IAttachment *att, ITransaction *tra, const QByteArray &insert) : att_(att) {
  std::vector<QByteArray> nomes;
  std::vector<int> posicoes;
  IStatement *stmt = Prepara(att, tra, insert, nomes, posicoes);
  Estado st;
  // Unlike Entrada, uses the statement's own input metadata, so adiciona encodes each value in its
  // column's real type.
  IMessageMetadata *meta = stmt->getInputMetadata(&st);
  st.verifica();
  tamanho_ = meta->getMessageLength(&st);
  st.verifica();
  stmt_ = stmt;
  meta_ = meta;
}

Insercao::~Insercao() {
  Estado st;
  if (meta_) static_cast<IMessageMetadata *>(meta_)->release();
  if (stmt_) static_cast<IStatement *>(stmt_)->free(&st);
}

// Encodes one row into a full message and queues it. Nothing reaches the engine until executa.
void Insercao::adiciona(const std::vector<fb::Value> &linha) {
  auto *meta = static_cast<IMessageMetadata *>(meta_);
  Estado st;
  const unsigned n = meta->getCount(&st);
  // The row needs exactly one value per "?", in the order the "?" stand.
  if (linha.size() != n) throw std::logic_error("linha com número errado de valores");
  std::vector<unsigned char> m(tamanho_, 0);
  for (unsigned i = 0; i < n; ++i) {
    const fb::Value &v = linha[i];
    unsigned char *p = m.data() + meta->getOffset(&st, i);
    // A null gets indicator -1, and its slot stays zero.
    const short nulo = v.isNull() ? -1 : 0;
    std::memcpy(m.data() + meta->getNullOffset(&st, i), &nulo, sizeof nulo);
    if (v.isNull()) continue;
    const unsigned tipo = meta->getType(&st, i) & ~1u;
    const unsigned tam = meta->getLength(&st, i);
    const int escala = meta->getScale(&st, i);
    // A scaled number is stored as value × 10^-scale, rounded half away from zero. For example, at
    // scale -2, 12.345 gives 1234.5 and is stored as 1235.
    auto inteiro = [&]() -> std::int64_t {
      if (escala == 0) return v.asInteger();
      return std::llround(v.asDouble() * std::pow(10.0, -escala));
    };
    switch (tipo) {
      case SQL_TEXT: {
        const QByteArray t = v.asText();
        // A CHAR is padded with spaces to its declared length, and longer text is cut to that
        // length. A VARCHAR below is likewise cut to its declared length.
        std::memset(p, ' ', tam);
        std::memcpy(p, t.constData(), std::min<size_t>(tam, static_cast<size_t>(t.size())));
        break;
      }
      case SQL_VARYING: {
        const QByteArray t = v.asText();
        const auto len = static_cast<unsigned short>(std::min<qsizetype>(tam, t.size()));
        std::memcpy(p, &len, sizeof len);
        std::memcpy(p + 2, t.constData(), len);
        break;
      }
      case SQL_SHORT: {
        const auto x = static_cast<short>(inteiro());
        std::memcpy(p, &x, sizeof x);
        break;
      }
      case SQL_LONG: {
        const auto x = static_cast<ISC_LONG>(inteiro());
        std::memcpy(p, &x, sizeof x);
        break;
      }
      case SQL_INT64: {
        const ISC_INT64 x = inteiro();
        std::memcpy(p, &x, sizeof x);
        break;
      }
      case SQL_FLOAT: {
        const auto x = static_cast<float>(v.asDouble());
        std::memcpy(p, &x, sizeof x);
        break;
      }
      case SQL_DOUBLE: {
        const double x = v.asDouble();
        std::memcpy(p, &x, sizeof x);
        break;
      }
      default: throw std::runtime_error("tipo de parâmetro sem conversão no laço bruto: " + std::to_string(tipo));
    }
  }
  st.verifica();
  mensagens_.push_back(std::move(m));
}

// Sends the queued rows in the order they were added. They stay queued afterwards, so a later call
// sends them all again.
void Insercao::executa(ITransaction *tra) {
  for (std::size_t i = 0; i < mensagens_.size(); ++i) executa(i, tra);
}

// `linha` must be below the number of queued rows.
void Insercao::executa(std::size_t linha, ITransaction *tra) {
  Estado st;
  static_cast<IStatement *>(stmt_)->execute(&st, tra, static_cast<IMessageMetadata *>(meta_), mensagens_[linha].data(),
                                            nullptr, nullptr);
  st.verifica();
}

void Executa(IAttachment *att, ITransaction *tra, const QByteArray &sql,
             const std::vector<std::pair<QByteArray, QByteArray>> &parametros) {
  Entrada entrada;
  IStatement *stmt = PreparaComEntrada(att, tra, sql, parametros, entrada);
  Estado st;
  stmt->execute(&st, tra, entrada.meta, entrada.msg.data(), nullptr, nullptr);
  st.verifica();
  stmt->free(&st);
  st.verifica();
}

void Executa(IAttachment *att, ITransaction *tra, const QByteArray &sql) {
  Estado st;
  // Without parameters, the statement runs on the attachment in dialect 3, with no input or output
  // message.
  att->execute(&st, tra, 0, sql.constData(), 3, nullptr, nullptr, nullptr, nullptr);
  st.verifica();
}

// gfix must be found on PATH. Any nonzero result throws, including QProcess::execute's negative
// codes for a gfix that could not start or crashed. "sync" is forced writes on.
void DefineEscritaForcada(const QString &banco, bool forcada) {
  if (QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"),
                                                 forcada ? QStringLiteral("sync") : QStringLiteral("async"), banco}) !=
      0)
    throw std::runtime_error("gfix -write falhou em " + banco.toStdString());
}

// Reads the first "--escrita-forcada on|off" and removes both words from argv, so later parsing
// never sees them. The default is on. For example, {prog, --escrita-forcada, off, x} gives false
// and leaves {prog, x} with argc 2.
bool LeEscritaForcada(int &argc, char **argv) {
  bool forcada = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--escrita-forcada") != 0) continue;
    if (i + 1 >= argc || (std::strcmp(argv[i + 1], "on") != 0 && std::strcmp(argv[i + 1], "off") != 0))
      throw std::runtime_error("--escrita-forcada pede on ou off");
    forcada = std::strcmp(argv[i + 1], "on") == 0;
    // The loop's last step copies argv[argc], the terminating null pointer, so the shortened argv
    // keeps its terminator.
    for (int k = i; k + 2 <= argc; ++k) argv[k] = argv[k + 2];
    argc -= 2;
    break;
  }
  return forcada;
}

}  // namespace bruto
