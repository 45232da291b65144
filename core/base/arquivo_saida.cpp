#include "core/base/arquivo_saida.h"

#include <stdexcept>

namespace {
[[noreturn]] void Falha(const char *acao, const QString &caminho, const QString &motivo) {
  throw std::runtime_error((QString::fromUtf8(acao) + caminho + QStringLiteral(": ") + motivo).toStdString());
}
}  // namespace

ArquivoSaida::ArquivoSaida(const QString &caminho) : f_(caminho) {
  if (f_.exists() && !f_.remove()) Falha("Não foi possível excluir o arquivo ", caminho, f_.errorString());
  // Unbuffered: a write the disk refuses fails here, not in a later flush.
  if (!f_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
    Falha("Não foi possível criar o arquivo ", caminho, f_.errorString());
}

ArquivoSaida::~ArquivoSaida() {
  if (concluido_) return;
  f_.close();
  f_.remove();
}

void ArquivoSaida::falha(const char *acao) {
  const QString motivo = f_.errorString();
  f_.close();
  f_.remove();
  concluido_ = true;  // already removed
  Falha(acao, f_.fileName(), motivo);
}

void ArquivoSaida::escreve(const char *dados, qsizetype tamanho) {
  while (tamanho > 0) {
    const qint64 n = f_.write(dados, tamanho);
    if (n <= 0) falha("Não foi possível gravar o arquivo ");
    dados += n;
    tamanho -= n;
  }
}

void ArquivoSaida::conclui() {
  if (!f_.flush()) falha("Não foi possível gravar o arquivo ");
  f_.close();
  if (f_.error() != QFileDevice::NoError) falha("Não foi possível gravar o arquivo ");
  concluido_ = true;
}
