#pragma once
// The longest time a run went without letting the window's events through: between its
// start, each pass of the events and its end.

#include <QElapsedTimer>
#include <QtGlobal>
#include <algorithm>

class MaiorIntervaloSemEventos {
 public:
  void inicia() {
    relogio_.start();
    maiorMs_ = 0;
  }
  void passa() {
    if (relogio_.isValid()) maiorMs_ = std::max(maiorMs_, relogio_.restart());
  }
  // At the run's end.
  qint64 maiorMs() {
    passa();
    return maiorMs_;
  }

 private:
  QElapsedTimer relogio_;
  qint64 maiorMs_ = 0;
};
