/*
 * Runs the rules' statements, answering from a MemoriaDeLeituras when one serves the data module.
 * Instances form a stack through memoriaAtiva and anterior_, so they must be destroyed in reverse
 * order of construction. With a memory, Leitura binds, opens, fetches every row and keeps them
 * under a key of statement and parameters; without one it reads the prepared query directly and
 * closes it on destruction. ExisteCodigo keeps ExisteCodigoTabela answers the same way.
 */
#include "core/rules/regras_sql.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/base/funcoes_padrao.h"
#include "core/rules/funcoes_banco.h"
#include "core/base/texto.h"

namespace regras {

namespace {

// The innermost MemoriaDeLeituras (the program reads the database from one thread).
MemoriaDeLeituras *memoriaAtiva = nullptr;

}  // namespace

MemoriaDeLeituras::MemoriaDeLeituras(TRUX_Data_Module &dm) : dm_(dm), anterior_(memoriaAtiva) { memoriaAtiva = this; }

// Restores the enclosing instance, which is only right when this is the innermost one.
MemoriaDeLeituras::~MemoriaDeLeituras() { memoriaAtiva = anterior_; }

// Searches from the innermost outward, so a nested instance for another data module does not hide
// this module's own.
MemoriaDeLeituras *MemoriaDeLeituras::de(const TRUX_Data_Module &dm) {
  for (MemoriaDeLeituras *m = memoriaAtiva; m; m = m->anterior_)
    if (&m->dm_ == &dm) return m;
  return nullptr;
}

QByteArray Par(const char *nome) {
  return "CAST(:" + QByteArray(nome) + " AS VARCHAR(" + QByteArray::number(kLarguraParametro) + "))";
}

namespace {

// The statement, then each parameter's name and the length and bytes of its value.
QByteArray chaveLeitura(const QByteArray &sql, Parametros parametros) {
  // Each parameter adds a zero byte, its name, a zero byte, the value's length, a colon and the
  // value, so different values cannot run together into one key: value "ab" of "p" adds
  // "\0p\02:ab". Values are cut to the bound width first, so two values that bind alike share a
  // key.
  QByteArray chave = sql;
  for (const auto &[nome, valor] : parametros) {
    const QByteArray v = valor.left(kLarguraParametro);
    chave += '\0';
    chave += nome;
    chave += '\0';
    chave += QByteArray::number(v.size());
    chave += ':';
    chave += v;
  }
  return chave;
}

}  // namespace

void MemoriaDeLeituras::Lista::adiciona(QByteArrayView valor) {
  vazia_ = false;
  // The length goes in two bytes, high byte first: 300 becomes 0x01, 0x2C.
  const qsizetype n = std::min<qsizetype>(valor.size(), 0xffff);  // no column comes near it
  valores_ += static_cast<char>(n >> 8);
  valores_ += static_cast<char>(n & 0xff);
  valores_ += valor.first(n);
}

bool MemoriaDeLeituras::Lista::contem(QByteArrayView valor) const {
  const char *p = valores_.constData();
  const char *const fim = p + valores_.size();
  while (p < fim) {
    const qsizetype n = (static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1]);
    p += 2;
    if (n == valor.size() && std::memcmp(p, valor.data(), static_cast<size_t>(n)) == 0) return true;
    p += n;
  }
  return false;
}

// QHash::insert replaces any rows already kept under the same key.
void MemoriaDeLeituras::guarda(const QByteArray &sql, Parametros parametros, std::shared_ptr<const RowSet> lidas) {
  linhas.insert(chaveLeitura(sql, parametros), std::move(lidas));
}

Leitura::Leitura(TRUX_Data_Module &dm, const QByteArray &sql, Parametros parametros) {
  MemoriaDeLeituras *memoria = MemoriaDeLeituras::de(dm);
  QByteArray chave;
  if (memoria) {
    chave = chaveLeitura(sql, parametros);
    auto it = memoria->linhas.constFind(chave);
    if (it != memoria->linhas.cend()) {
      guardadas_ = *it;
      return;
    }
  }
  Query &q = dm.consultaPreparada(sql);
  // The prepared query is shared by every use of this statement, so it is closed before new
  // parameters are bound.
  q.close();
  for (const auto &[nome, valor] : parametros) q.setParam(nome, valor.left(kLarguraParametro));
  q.open();
  // If open throws, nothing is inserted, so a failing statement is never kept.
  if (memoria) {
    auto linhas = std::make_shared<RowSet>(q.fetchAll());
    linhas->shrinkToFit();  // a few rows, kept for the whole run
    guardadas_ = std::move(linhas);
    memoria->linhas.insert(chave, guardadas_);
  } else {
    q_ = &q;
  }
}

Leitura::~Leitura() {
  if (q_) q_->close();
}

bool Leitura::fim() const { return q_ ? q_->eof() : linha_ >= guardadas_->rowCount(); }

void Leitura::proxima() {
  if (q_)
    q_->next();
  else if (linha_ < guardadas_->rowCount())
    ++linha_;
}

// An unknown column throws even for kept rows; past the last row a kept read gives an empty value,
// read as "" or 0.
fb::Value Leitura::valor(const char *coluna) const {
  if (q_) return q_->field(coluna);
  const int c = guardadas_->columnIndex(coluna);
  if (c < 0) throw std::out_of_range(std::string("Campo não encontrado: ") + coluna);
  return fim() ? fb::Value() : guardadas_->value(linha_, c);
}

QByteArray Leitura::texto(const char *coluna) const { return texto::Trim(valor(coluna).asText()); }

QByteArray Leitura::cru(const char *coluna) const { return valor(coluna).asText(); }

// A missing value counts as zero in the rules.
double Leitura::numero(const char *coluna) const { return valor(coluna).asDoubleOr(0); }

bool Existe(TRUX_Data_Module &dm, const QByteArray &sql, Parametros parametros) {
  Leitura l(dm, sql, parametros);
  return !l.fim();
}

bool ExisteCodigo(TRUX_Data_Module &dm, const QByteArray &tabela, const QByteArray &item) {
  MemoriaDeLeituras *memoria = MemoriaDeLeituras::de(dm);
  if (!memoria) return ExisteCodigoTabela(dm, tabela, item);
  // The zero byte keeps table "AB" with item "C" apart from table "A" with item "BC".
  const QByteArray chave = tabela + '\0' + item;
  auto it = memoria->codigos.constFind(chave);
  if (it != memoria->codigos.cend()) return *it;
  const bool existe = ExisteCodigoTabela(dm, tabela, item);
  memoria->codigos.insert(chave, existe);
  return existe;
}

bool IgualAoParametro(const QByteArray &parametro, const QByteArray &coluna) {
  return texto::SemBrancosFinais(parametro.left(kLarguraParametro)) == texto::SemBrancosFinais(coluna);
}

}  // namespace regras
