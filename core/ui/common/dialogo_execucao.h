#pragma once
// A screen that runs long work from its buttons, and the guard that marks one run.
//
// While a run is under way, a close request (its Sair, Esc, the window's close) is
// either refused (AoFechar::Recusa: a run that must not be left half done) or taken as a stop
// request that the run reads through pedidoParar() at its next record, or within a long
// engine call (core/db/chamada_longa.h); in that case the screen closes once the run has
// ended.
//
// GuardaExecucao marks the run for as long as it lives: it disables the given
// controls, shows the wait cursor, refuses a second start, and on every exit path
// (normal end, error, cancel) gives each control back the state it had, restores the
// cursor and, after a stop request, closes the screen.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "core/base/hora_de_eventos.h"
#include "core/ui/common/cursor_espera.h"

class QCloseEvent;

class DialogoDeExecucao : public QDialog {
 public:
  enum class AoFechar { Recusa, Para };
  explicit DialogoDeExecucao(QWidget *parent, AoFechar aoFechar = AoFechar::Para)
      : QDialog(parent), aoFechar_(aoFechar) {}

  bool emExecucao() const { return emExecucao_; }
  // True once a close was asked for during the run (AoFechar::Para).
  const bool &pedidoParar() const { return pedidoParar_; }
  // The stop test a run's logic asks (core/base/hora_de_eventos.h): processes the
  // pending events, then answers pedidoParar().
  TestaParada testaParada();
  void reject() override;

 protected:
  void closeEvent(QCloseEvent *e) override;
  // Runs `tarefa` under a GuardaExecucao over `controles`; nothing when a run is under
  // way. Exceptions of the task reach the caller after the guard has restored the screen.
  void executa(std::initializer_list<QWidget *> controles, const std::function<void()> &tarefa);

 private:
  friend class GuardaExecucao;
  bool pedeFechar();
  AoFechar aoFechar_;
  bool emExecucao_ = false;
  bool pedidoParar_ = false;
};

class GuardaExecucao {
 public:
  // Check dialogo.emExecucao() first: a second guard over a running screen is a
  // programming error (std::logic_error).
  GuardaExecucao(DialogoDeExecucao &dialogo, std::initializer_list<QWidget *> controles, bool cursorDeEspera = true);
  ~GuardaExecucao();
  GuardaExecucao(const GuardaExecucao &) = delete;
  GuardaExecucao &operator=(const GuardaExecucao &) = delete;

 private:
  DialogoDeExecucao &dialogo_;
  std::vector<std::pair<QPointer<QWidget>, bool>> controles_;
  std::optional<CursorDeEspera> cursor_;
};
