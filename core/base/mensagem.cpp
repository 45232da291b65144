/*
 * Routes every message box through one replaceable handler held in a function-local static. The
 * convenience helpers and the default error box all build on Mensagem.
 */
#include "core/base/mensagem.h"

namespace {
Mensageiro &mensageiro() {
  static Mensageiro m;
  return m;
}
}  // namespace

Botao Mensagem(const PedidoMensagem &pedido) {
  // With no handler the default button answers, so Confirma gives false when no handler is
  // installed.
  if (mensageiro()) return mensageiro()(pedido);
  return pedido.padrao;
}

Botao Mensagem(TipoMensagem tipo, const QString &texto, Botoes botoes, Botao padrao) {
  PedidoMensagem p;
  p.tipo = tipo;
  p.texto = texto;
  p.botoes = botoes;
  p.padrao = padrao;
  return Mensagem(p);
}

Mensageiro DefineMensageiro(Mensageiro m) {
  // The previous handler is handed back so that a caller can restore it afterwards.
  Mensageiro old = std::move(mensageiro());
  mensageiro() = std::move(m);
  return old;
}

void MostraInformacao(const QString &texto) { Mensagem(TipoMensagem::Informacao, texto); }
void MostraAviso(const QString &texto) { Mensagem(TipoMensagem::Aviso, texto); }
void MostraErro(const QString &texto) { Mensagem(TipoMensagem::Erro, texto); }
bool Confirma(const QString &texto) {
  return Mensagem(TipoMensagem::Confirmacao, texto, Botao::Sim | Botao::Nao, Botao::Nao) == Botao::Sim;
}

QString TextoDoErro(const std::exception &e) { return QString::fromUtf8(e.what()); }

void MostraErroPadrao(const std::exception &e) {
  // A cancellation shows nothing. A library error shows its sentence, then a "\r" line break, then
  // the library's text.
  if (dynamic_cast<const Cancelado *>(&e)) return;
  if (const auto *b = dynamic_cast<const ErroDeBiblioteca *>(&e))
    Mensagem(TipoMensagem::Erro, b->frase() + QStringLiteral("\r") + TextoDoErro(e));
  else
    Mensagem(TipoMensagem::Erro, TextoDoErro(e));
}
