#pragma once
// The working state the entry tests run under: competence 201402 and its kit.

#include "core/session/sessao.h"

inline EstadoTrabalho EstadoTeste() {
  EstadoTrabalho e;
  e.CompetenciaAtual = "201402";
  e.MesAtual = "02";
  e.AnoAtual = "2014";
  e.VersaoKit = "201402 KIT";
  return e;
}
