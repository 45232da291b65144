#pragma once
// The control-report data the report and viewer tests share: 12 exported lines in 3
// sheets with control field 1290, a name stored with a trailing blank and an accent.

#include "core/base/texto.h"
#include "exchange/relatorio_controle.h"

inline relexp::DadosRelatorio DadosRelatorioTeste(relexp::TipoRelatorio tipo = relexp::TipoRelatorio::UmArquivo) {
  relexp::DadosRelatorio d;
  d.tipo = tipo;
  d.versaoPrograma = "02.90";
  d.competenciaExtenso = "MAR/2015";
  d.versaoKit = "201503 KIT 1";
  d.ctr = {"201503", texto::cp("SECRETARIA MUNICIPAL DE SAÚDE "), "SMS", "12345678000190", "SES ESTADUAL", "M"};
  d.hoje = QDate(2015, 3, 7);
  d.nomeSeis = "ab----";
  d.mes = "MAR";
  d.registros = 13;
  d.folhas = 3;
  d.controle = 1290;
  return d;
}
