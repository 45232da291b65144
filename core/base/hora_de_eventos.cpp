#include "core/base/hora_de_eventos.h"

#include <chrono>

bool HoraDeVerEventos() {
  using Relogio = std::chrono::steady_clock;
  static Relogio::time_point ultima = Relogio::now();
  const Relogio::time_point agora = Relogio::now();
  if (agora - ultima < std::chrono::milliseconds(kIntervaloEventosMs)) return false;
  ultima = agora;
  return true;
}
