#include "core/db/comando_em_lote.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/db/chamada_longa.h"
#include "core/db/data_module.h"
#include "core/base/texto.h"

namespace {

// Firebird 3 takes statements of up to 64 KB of text.
constexpr qsizetype kMaximoTexto = 60000;

QByteArray nomeNoBloco(int linha, size_t parametro) {
  return "P" + QByteArray::number(linha) + "_" + QByteArray::number(parametro);
}

}  // namespace

ComandoEmLote::ComandoEmLote(TRUX_Data_Module &dm, QByteArray comando, std::vector<Parametro> parametros,
                             int maximoLinhas)
    : dm_(dm), comando_(std::move(comando)), parametros_(std::move(parametros)), usado_(parametros_.size(), false) {
  fb::TextoCortado cortado = fb::CortaNosParametros(comando_);
  trechos_ = std::move(cortado.trechos);
  for (const QByteArray &n : cortado.nomes) {
    const auto it = std::find_if(parametros_.begin(), parametros_.end(),
                                 [&](const Parametro &p) { return texto::Maiuscula(p.nome) == texto::Maiuscula(n); });
    if (it == parametros_.end()) throw std::logic_error("Parâmetro sem tipo no comando em lote: " + n.toStdString());
    indices_.push_back(static_cast<size_t>(it - parametros_.begin()));
    usado_[indices_.back()] = true;
  }

  // As many rows as the text limit allows.
  QByteArray cabecalho;
  QByteArray corpo;
  qsizetype tamanho = textoBloco(0).size();
  int linhas = 0;
  while (linhas < maximoLinhas) {
    linha(linhas, cabecalho, corpo);
    const qsizetype mais = cabecalho.size() + 2 + corpo.size();
    if (tamanho + mais > kMaximoTexto) break;
    tamanho += mais;
    ++linhas;
  }
  linhasPorBloco_ = std::max(1, linhas);
  valores_.resize(static_cast<size_t>(linhasPorBloco_) * parametros_.size());
  marcas_.resize(static_cast<size_t>(linhasPorBloco_));
}

ComandoEmLote::~ComandoEmLote() = default;

// EXECUTE BLOCK (P0_0 TYPE OF COLUMN T.A = :P0_0, ...) AS BEGIN
//   UPDATE T SET A = :"P0_0" WHERE ...; ...
// END
// The header's ":P0_0" are the statement's parameters; inside the block the same names
// are the block's own, written quoted so that they stay block variables.
void ComandoEmLote::linha(int r, QByteArray &cabecalho, QByteArray &corpo) const {
  cabecalho.clear();
  for (size_t k = 0; k < parametros_.size(); ++k) {
    const QByteArray n = nomeNoBloco(r, k);
    cabecalho += (k == 0 ? "" : ", ") + n + " " + parametros_[k].tipo + " = :" + n;
  }
  corpo.clear();
  for (size_t i = 0; i < trechos_.size(); ++i) {
    corpo += trechos_[i];
    if (i < indices_.size()) corpo += ":\"" + nomeNoBloco(r, indices_[i]) + "\"";
  }
  corpo += ";\n";
}

QByteArray ComandoEmLote::textoBloco(int linhas) const {
  QByteArray cabecalhos;
  QByteArray corpos;
  QByteArray cabecalho;
  QByteArray corpo;
  for (int r = 0; r < linhas; ++r) {
    linha(r, cabecalho, corpo);
    cabecalhos += (r == 0 ? "" : ", ") + cabecalho;
    corpos += corpo;
  }
  return "EXECUTE BLOCK (" + cabecalhos + ") AS BEGIN\n" + corpos + "END";
}

void ComandoEmLote::adiciona(std::vector<fb::Value> valores, int marca) {
  if (valores.size() != parametros_.size()) throw std::logic_error("Comando em lote: número de valores errado");
  const size_t base = static_cast<size_t>(quantidade_) * parametros_.size();
  for (size_t k = 0; k < valores.size(); ++k) valores_[base + k] = std::move(valores[k]);
  marcas_[static_cast<size_t>(quantidade_)] = marca;
  if (++quantidade_ == linhasPorBloco_) executa(quantidade_);
}

void ComandoEmLote::descarrega() {
  if (quantidade_ > 0) executa(quantidade_);
}

void ComandoEmLote::descarta() { quantidade_ = 0; }

void ComandoEmLote::libera() {
  descarrega();
  bloco_.reset();
}

void ComandoEmLote::executa(int linhas) {
  quantidade_ = 0;
  // A block that cannot be prepared is the program's fault: its error is raised.
  fb::Statement avulso;
  fb::Statement *st = nullptr;
  if (linhas == linhasPorBloco_) {
    if (!bloco_)
      bloco_ = std::make_unique<fb::Statement>(
          fb::Statement::prepare(dm_.attachment(), dm_.transaction(), textoBloco(linhas)));
    st = bloco_.get();
  } else {
    avulso = fb::Statement::prepare(dm_.attachment(), dm_.transaction(), textoBloco(linhas));
    st = &avulso;
  }
  const size_t n = static_cast<size_t>(linhas) * parametros_.size();
  try {
    for (size_t i = 0; i < n; ++i) st->setParameter(static_cast<int>(i), valores_[i]);
    ChamadaLonga(dm_.attachment(), parar, comando_, [&] { st->execute(dm_.transaction()); });
  } catch (const Cancelado &) {
    throw;
  } catch (const std::exception &) {
    // The block wrote nothing: its rows run again one at a time, and a row that fails
    // reports its own error.
    umaAUma(linhas);
  }
}

void ComandoEmLote::umaAUma(int linhas) {
  Query &q = dm_.consultaPreparada(comando_);
  for (int r = 0; r < linhas; ++r) {
    try {
      q.close();
      const size_t base = static_cast<size_t>(r) * parametros_.size();
      for (size_t k = 0; k < parametros_.size(); ++k)
        if (usado_[k]) q.setParam(parametros_[k].nome, valores_[base + k]);
      q.execSql();
    } catch (const std::exception &e) {
      if (!falhaDaLinha) throw;
      falhaDaLinha(marcas_[static_cast<size_t>(r)], e);
    }
  }
}
