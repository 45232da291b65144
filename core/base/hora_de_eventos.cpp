/*
 * A process-wide clock limits how often long runs poll their stop test; VerificaParada goes
 * through that limit, and ParaSePedido asks at once.
 */
#include "core/base/hora_de_eventos.h"

#include <chrono>

#include "core/base/mensagem.h"

bool HoraDeVerEventos() {
  using Relogio = std::chrono::steady_clock;
  static Relogio::time_point ultima{};  // the first question is answered true
  const Relogio::time_point agora = Relogio::now();
  if (agora - ultima < std::chrono::milliseconds(kIntervaloEventosMs)) return false;
  ultima = agora;
  return true;
}

void VerificaParada(const TestaParada &parar) {
  // parar is called only when the limit answers true, so most calls cost no more than one clock
  // read.
  if (parar && HoraDeVerEventos() && parar()) throw Cancelado();
}

void ParaSePedido(const TestaParada &parar) {
  if (parar && parar()) throw Cancelado();
}
