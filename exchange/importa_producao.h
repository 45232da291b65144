#pragma once
// The import of a remittance file of another installation (TFrmImportacao): the file is
// read and refused as a whole when its header, a line or a competence does not fit; its
// duplicate lines are marked (twice in the file, or already in S_PRD); the lines of an
// origin without duplicates reach S_PRD, those of an origin with duplicates wait in
// S_PRD_TEMP for the duplicates screen. Optionally the
// professionals and patients of the copied individualized lines join the local
// registers. Everything runs on the data module's shared transaction; the screen gives
// what needs a window through TelaImportacao.

#include <QByteArray>
#include <QString>

#include "core/base/hora_de_eventos.h"
#include "core/session/sessao.h"

class Query;
class RowSet;
class TRUX_Data_Module;

namespace importacao {

// What the import asks of its screen.
class TelaImportacao {
 public:
  virtual ~TelaImportacao() = default;
  // The gauge: shown with its maximum (the file's line count), then each position, then hidden.
  virtual void mostraAndamento(int maximo) = 0;
  virtual void defineAndamento(int posicao) = 0;
  virtual void escondeAndamento() = 0;
  // Processes pending window messages; true when the operator asked to stop.
  virtual bool processaEventos() = 0;
  // Shows the duplicates screen modally (TFrmIportacaoDuplicada).
  virtual void mostraDuplicados() = 0;
};

struct PedidoImportacao {
  QString arquivo;                 // edtArquivo: the file's full path
  QString pastaRelatorio;          // the folder chosen on the screen
  QString nomeArquivo;             // Edit1: the chosen file's name (for "Erro_<name>.txt")
  bool importarCadastros = false;  // CkbImportarProfissional
};

// The refusal report's path: the folder + "/Erro_" + the file name + ".txt".
QString CaminhoRelatorioErro(const PedidoImportacao &pedido);

// The whole import (after "OK" on its question). False when it was cancelled or the file
// was refused (its message shown); true when the copy steps ran. Every engine call runs
// as a long call (core/db/chamada_longa.h) with processaEventos as its stop test, which
// is asked again before each step starts: a stop request (processaEventos true) rolls
// back what is pending, starts nothing new and raises Cancelado; the lines loaded and
// not yet copied then wait in S_PRD_TEMP for the duplicates screen's "Gravar". Errors of
// the marking and copying steps reach the caller.
bool Importa(TRUX_Data_Module &dm, const EstadoTrabalho &estado, const PedidoImportacao &pedido, TelaImportacao &tela);

// Reading alone (CarregaRemessa), straight from the file line by line, its header first:
// of the file only one line is held at a time (and the keys of the lines read). A first
// pass checks every line and finds its marks, writing nothing; then a second reading of
// the file puts the lines of an origin without duplicates straight into S_PRD (where the
// copy of that origin would put them) and those of an origin with duplicates, and the
// individualized lines when `importarCadastros` is set, into S_PRD_TEMP with their marks
// (LINHA_DUP, LINHA_DUP_IN, LINHA_DUP_EX). One commit when the whole file fits; otherwise
// nothing is written, the refusal is shown (and the refusal report written) and false
// returned.
bool CarregaRemessa(TRUX_Data_Module &dm, const EstadoTrabalho &estado, const PedidoImportacao &pedido,
                    TelaImportacao &tela);

// The register updates, from the clean staged individualized lines before Importa copies
// them (the copy commits with the deletion of the staged lines, so a kill never leaves a
// line both copied and staged). The professionals commit after each of their two
// statements, the patients once at their end; a stop request (processaEventos, asked at
// least every kIntervaloEventosMs) rolls back what the step has not committed and raises
// Cancelado, and the lines stay staged.
void ImportaProfissionaisRemessa(TRUX_Data_Module &dm, TelaImportacao &tela);
void ImportaPacientesRemessa(TRUX_Data_Module &dm, TelaImportacao &tela);

// The duplicates of one origin ("ZOK" or "ZKI") as the duplicates screen lists them: one
// row per key of the lines marked duplicate, its key columns and TOTAL; the origin is
// the parameter :ORG.
QByteArray SqlDuplicados(const char *origem);
// Whether S_PRD_TEMP holds a line, a clean line (one "Gravar" copies), and a line of
// `origem` marked duplicate (`parar`: as a long call).
bool HaLinhasPendentes(TRUX_Data_Module &dm, const TestaParada &parar = {});
bool HaLinhasLimpas(TRUX_Data_Module &dm, const TestaParada &parar = {});
bool HaDuplicados(TRUX_Data_Module &dm, const char *origem, const TestaParada &parar = {});
// The duplicates of `origem`, SqlDuplicados opened on `q` and read to its end as one long
// call named "duplicados <origem>" with `parar` as its stop test; `q` is closed after it,
// a stop included (Cancelado).
RowSet LeDuplicados(TRUX_Data_Module &dm, Query &q, const char *origem, const TestaParada &parar = {});

// "Gravar" of the duplicates screen: copies every clean line of both origins into S_PRD,
// empties S_PRD_TEMP and commits, as one long call with `parar` as its stop test; a stop
// undoes it and raises Cancelado.
void GravaLinhasLimpas(TRUX_Data_Module &dm, const TestaParada &parar = {});

inline constexpr const char *kSucesso =
    "Atenção! Importação foi, feita com sucesso!\rPor favor, execute a rotina de CONSISTENCIA";

}  // namespace importacao
