#include "core/db/chamada_longa.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "core/base/mensagem.h"
#include "core/db/fb.h"

ObservaChamadasLongas &ObservadorDeChamadasLongas() {
  static ObservaChamadasLongas o;
  return o;
}

void ChamadaLonga(fb::Attachment &att, const TestaParada &parar, const QByteArray &descricao,
                  const std::function<void()> &chamada) {
  if (!parar) {
    chamada();
    return;
  }
  const ObservaChamadasLongas &observador = ObservadorDeChamadasLongas();
  if (observador.inicio) observador.inicio(descricao);

  std::mutex m;
  std::condition_variable terminou;
  bool fim = false;
  std::exception_ptr erro;
  std::thread trabalho([&] {
    try {
      chamada();
    } catch (...) {
      erro = std::current_exception();
    }
    const std::lock_guard<std::mutex> l(m);
    fim = true;
    terminou.notify_one();
  });

  bool cancelada = false;
  std::exception_ptr erroParada;  // raised by the stop test itself
  {
    std::unique_lock<std::mutex> l(m);
    while (!terminou.wait_for(l, std::chrono::milliseconds(kIntervaloEventosMs), [&] { return fim; })) {
      l.unlock();
      bool parou = false;
      try {
        parou = parar();
      } catch (...) {
        if (!erroParada) erroParada = std::current_exception();
        parou = true;
      }
      // Asked again while the call goes on: a cancel reaches the engine call running at
      // that moment, and the call may make several.
      if (parou || cancelada) {
        att.cancelOperation();
        cancelada = true;
      }
      l.lock();
    }
  }
  trabalho.join();
  // A cancel that came as the call was ending by itself would fail the next one.
  if (cancelada) att.clearCancel();
  if (observador.fim) observador.fim(descricao, cancelada);
  if (erroParada) std::rethrow_exception(erroParada);
  if (cancelada) throw Cancelado();
  if (erro) std::rethrow_exception(erro);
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
