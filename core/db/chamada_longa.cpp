#include "core/db/chamada_longa.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "core/base/mensagem.h"
#include "core/db/fb.h"

namespace {

// A call handed to the worker; it lives on its caller's stack until it has ended.
struct Tarefa {
  enum class Estado { NaFila, EmCurso, Terminando, Terminada };
  const std::function<void()> *chamada = nullptr;
  fb::Attachment *att = nullptr;
  Estado estado = Estado::NaFila;
  bool canceladaNoBanco = false;  // the engine's cancel was sent while it ran
  std::exception_ptr erro;
};

// The one thread that runs a connection's long calls, one after the other, from the
// connection's first long call until the connection lets go of it. It starts from the
// thread of that first call and keeps its signal mask.
class Trabalhador final : public fb::Attachment::Companheiro {
 public:
  Trabalhador() : thread_([this] { laco(); }) {}
  ~Trabalhador() override {
    {
      const std::lock_guard<std::mutex> l(m_);
      encerrar_ = true;
    }
    pedido_.notify_one();
    thread_.join();
  }
  Trabalhador(const Trabalhador &) = delete;
  Trabalhador &operator=(const Trabalhador &) = delete;

  // The worker of `att`, made by its first long call. The connection's companion is
  // only ever its worker.
  static std::shared_ptr<Trabalhador> da(fb::Attachment &att) {
    std::shared_ptr<fb::Attachment::Companheiro> &c = att.companheiro();
    if (!c) c = std::make_shared<Trabalhador>();
    return std::static_pointer_cast<Trabalhador>(c);
  }

  // Whether the calling thread is a worker (a long call made from inside a long call).
  static bool noTrabalhador() { return atual_ != nullptr; }

  void entrega(Tarefa &t) {
    {
      const std::lock_guard<std::mutex> l(m_);
      fila_.push_back(&t);
    }
    pedido_.notify_one();
  }

  // Waits at most `limite` for the end of `t`: true once it has ended. The worker wakes
  // the caller as the call ends.
  bool espera(const Tarefa &t, std::chrono::milliseconds limite) {
    std::unique_lock<std::mutex> l(m_);
    return terminou_.wait_for(l, limite, [&] { return t.estado == Tarefa::Estado::Terminada; });
  }

  // A stop: a call that waits for its turn leaves the line without running; the engine
  // call that a running one makes at this moment is cancelled (the call may make
  // several: each stop reaches the one running then).
  void cancela(Tarefa &t) {
    const std::lock_guard<std::mutex> l(m_);
    switch (t.estado) {
      case Tarefa::Estado::NaFila:
        fila_.erase(std::find(fila_.begin(), fila_.end(), &t));
        t.estado = Tarefa::Estado::Terminada;
        break;
      case Tarefa::Estado::EmCurso:
        t.att->cancelOperation();
        t.canceladaNoBanco = true;
        break;
      case Tarefa::Estado::Terminando:
      case Tarefa::Estado::Terminada: break;
    }
  }

 private:
  void laco() {
    atual_ = this;
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      pedido_.wait(l, [&] { return encerrar_ || !fila_.empty(); });
      if (fila_.empty()) return;
      Tarefa &t = *fila_.front();
      fila_.pop_front();
      t.estado = Tarefa::Estado::EmCurso;
      l.unlock();
      try {
        (*t.chamada)();
      } catch (...) {
        t.erro = std::current_exception();
      }
      l.lock();
      t.estado = Tarefa::Estado::Terminando;  // no cancel is sent from here on
      if (t.canceladaNoBanco) {
        l.unlock();
        // A cancel that came as the call was ending by itself would fail the next one.
        t.att->clearCancel();
        l.lock();
      }
      t.estado = Tarefa::Estado::Terminada;
      // The caller wakes without waiting for the lock (the worker is kept by its callers
      // until they have seen their call's end).
      l.unlock();
      terminou_.notify_all();
      l.lock();
    }
  }

  static thread_local Trabalhador *atual_;
  std::mutex m_;
  std::condition_variable pedido_;    // the worker waits here for a call
  std::condition_variable terminou_;  // the callers wait here for the end of theirs
  std::deque<Tarefa *> fila_;
  bool encerrar_ = false;
  std::thread thread_;  // last: it starts once the rest is built
};

thread_local Trabalhador *Trabalhador::atual_ = nullptr;

// The connections whose worker the calling thread waits for, innermost first: a long call
// made from inside a stop test (the window's events processed meanwhile) finds the worker
// there, without touching the connection that the worker may be closing.
struct Espera {
  const fb::Attachment *att;
  std::shared_ptr<Trabalhador> trabalhador;
  const Espera *anterior;
};
thread_local const Espera *esperas = nullptr;

std::shared_ptr<Trabalhador> TrabalhadorDe(fb::Attachment &att) {
  for (const Espera *e = esperas; e; e = e->anterior)
    if (e->att == &att) return e->trabalhador;
  return Trabalhador::da(att);
}

}  // namespace

ObservaChamadasLongas &ObservadorDeChamadasLongas() {
  static ObservaChamadasLongas o;
  return o;
}

void ChamadaLonga(fb::Attachment &att, const TestaParada &parar, const QByteArray &descricao,
                  const std::function<void()> &chamada) {
  // Inside a long call the worker is already the connection's one thread.
  if (!parar || Trabalhador::noTrabalhador()) {
    chamada();
    return;
  }
  const ObservaChamadasLongas &observador = ObservadorDeChamadasLongas();
  if (observador.inicio) observador.inicio(descricao);

  const Espera espera{&att, TrabalhadorDe(att), esperas};
  struct Aninha {
    explicit Aninha(const Espera &e) { esperas = &e; }
    ~Aninha() { esperas = esperas->anterior; }
  } aninha(espera);
  Trabalhador &trabalhador = *espera.trabalhador;

  Tarefa tarefa;
  tarefa.chamada = &chamada;
  tarefa.att = &att;
  trabalhador.entrega(tarefa);
  bool cancelada = false;
  std::exception_ptr erroParada;  // raised by the stop test itself
  while (!trabalhador.espera(tarefa, std::chrono::milliseconds(kIntervaloEventosMs))) {
    bool parou = false;
    try {
      parou = parar();
    } catch (...) {
      if (!erroParada) erroParada = std::current_exception();
      parou = true;
    }
    if (parou || cancelada) {
      trabalhador.cancela(tarefa);
      cancelada = true;
    }
  }
  if (observador.fim) observador.fim(descricao, cancelada);
  if (erroParada) std::rethrow_exception(erroParada);
  if (cancelada) throw Cancelado();
  if (tarefa.erro) std::rethrow_exception(tarefa.erro);
}

void ChamadaAteOFim(fb::Attachment &att, const TestaParada &eventos, const QByteArray &descricao,
                    const std::function<void()> &chamada) {
  TestaParada semParar;
  if (eventos)
    semParar = [&eventos] {
      eventos();
      return false;
    };
  ChamadaLonga(att, semParar, descricao, chamada);
}
