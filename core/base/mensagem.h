#pragma once
// Message boxes as the logic code asks for them. Logic libraries do not link the
// widgets; the screens library installs the one handler that shows the box (and
// that tests replace to read the text and give the answer).

#include <QString>
#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>

// Thrown when the operator cancels a long run or an operation; it is not an error and
// the default error box does not show it.
class Cancelado : public std::exception {
 public:
  const char *what() const noexcept override { return "Cancelado"; }
};

// An error whose text is a library's own words (the database engine's, in English):
// the default error box shows the system's own sentence `frase` before it. what() is
// the library's text alone, for the messages that put their own sentence before it.
class ErroDeBiblioteca : public std::runtime_error {
 public:
  ErroDeBiblioteca(QString frase, const QString &texto)
      : std::runtime_error(texto.toStdString()), frase_(std::move(frase)) {}
  const QString &frase() const { return frase_; }

 private:
  QString frase_;
};

enum class TipoMensagem { Aviso, Erro, Informacao, Confirmacao, Personalizada };

enum class Botao : unsigned {
  Nenhum = 0,
  Sim = 1,
  Nao = 2,
  Ok = 4,
  Cancelar = 8,
  Abortar = 16,
  Repetir = 32,
  Ignorar = 64,
  Todos = 128,
};
using Botoes = unsigned;
inline constexpr Botoes operator|(Botao a, Botao b) { return static_cast<unsigned>(a) | static_cast<unsigned>(b); }
inline constexpr Botoes operator|(Botoes a, Botao b) { return a | static_cast<unsigned>(b); }

struct PedidoMensagem {
  TipoMensagem tipo = TipoMensagem::Informacao;
  QString texto;   // as the program wrote it; "\r" is a line break
  QString titulo;  // empty: the application title
  Botoes botoes = static_cast<unsigned>(Botao::Ok);
  Botao padrao = Botao::Ok;      // default button (Enter)
  Botao escape = Botao::Nenhum;  // answer to Esc/close; Nenhum: Cancelar/Nao/Ok as present
};

using Mensageiro = std::function<Botao(const PedidoMensagem &)>;

// Shows a message and returns the button pressed. Without a handler installed the
// message is answered by its default button.
Botao Mensagem(const PedidoMensagem &pedido);
Botao Mensagem(TipoMensagem tipo, const QString &texto, Botoes botoes = static_cast<unsigned>(Botao::Ok),
               Botao padrao = Botao::Ok);
// Installs the handler; returns the previous one.
Mensageiro DefineMensageiro(Mensageiro m);

// Shorthands.
void MostraInformacao(const QString &texto);
void MostraAviso(const QString &texto);
void MostraErro(const QString &texto);
// Yes/No with No as default.
bool Confirma(const QString &texto);

// The text the default error box shows for an exception (the database's text for
// Firebird errors).
QString TextoDoErro(const std::exception &e);
// The default error box: shows the text of `e` (nothing for Cancelado), after the
// system's sentence for a library's error.
void MostraErroPadrao(const std::exception &e);

// Runs `f`, showing any exception in the default error box. True when `f` ended normally.
template <class F>
bool Protegido(F &&f) {
  try {
    f();
    return true;
  } catch (const Cancelado &) {
    return false;
  } catch (const std::exception &e) {
    MostraErroPadrao(e);
    return false;
  }
}
