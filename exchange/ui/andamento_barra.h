#pragma once
// A progress bar showing a consistency pass, and the screen's stop request.

#include <QApplication>
#include <QProgressBar>
#include <algorithm>

#include "core/base/hora_de_eventos.h"
#include "exchange/consiste.h"

class AndamentoBarra : public AndamentoConsistencia {
 public:
  AndamentoBarra(QProgressBar &barra, const bool &parar) : barra_(barra), parar_(parar) {}
  void defineMaximo(int maximo) override {
    // A maximum of 0 would turn the bar into a busy indicator: it stays an empty bar.
    barra_.setRange(0, std::max(1, maximo));
    barra_.setValue(0);
  }
  void definePosicao(int posicao) override { barra_.setValue(std::clamp(posicao, 0, barra_.maximum())); }
  // Asked at every line: the window's events go through every kIntervaloEventosMs, the
  // stop request is read every time.
  bool processaEventos() override {
    if (HoraDeVerEventos()) QApplication::processEvents();
    return parar_;
  }

 private:
  QProgressBar &barra_;
  const bool &parar_;
};
