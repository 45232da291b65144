#pragma once
// The longest time a run went without letting the window's events through: between its
// start, each pass of the events and its end.

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <utility>

class MaiorIntervaloSemEventos {
 public:
  void inicia() {
    relogio_.start();
    maiorMs_ = 0;
    descontoMs_ = 0;
  }
  // `onde`: what the run was doing, kept for the longest gap.
  void passa(const QString &onde = {}) {
    if (!relogio_.isValid()) return;
    const qint64 ms = relogio_.restart() - std::exchange(descontoMs_, 0);
    if (ms > maiorMs_) {
      maiorMs_ = ms;
      onde_ = onde;
    }
  }
  const QString &onde() const { return onde_; }
  // Time the bench spent on its own measures since the last pass, which the run does not
  // spend.
  void desconta(qint64 ms) { descontoMs_ += ms; }
  // At the run's end.
  qint64 maiorMs() {
    passa();
    return maiorMs_;
  }

 private:
  QElapsedTimer relogio_;
  qint64 maiorMs_ = 0;
  qint64 descontoMs_ = 0;
  QString onde_;
};
