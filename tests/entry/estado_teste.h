#pragma once
// The working state the entry tests run under: competence 201402 and its kit.
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "core/sessao.h"

inline EstadoTrabalho EstadoTeste() {
  EstadoTrabalho e;
  e.CompetenciaAtual = "201402";
  e.MesAtual = "02";
  e.AnoAtual = "2014";
  e.VersaoKit = "201402 KIT";
  return e;
}

// Shows a screen and makes it the active window, as the operator would find it.
inline bool MostraAtiva(QWidget *w) {
  w->show();
  QApplication::setActiveWindow(w);
  const bool ativa = QTest::qWaitForWindowActive(w);
  QApplication::processEvents();
  return ativa;
}
