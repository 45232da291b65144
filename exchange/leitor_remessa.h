#pragma once
// Reading a remittance file back (the layouts are remessa.h's, cut by the same field
// tables the export writes with): the header's dispatch and competence, and each data
// line cut, checked against the competence window and turned into the values staged in
// S_PRD_TEMP. No database here: the one look-up the window needs comes as a function.
// Texts are Windows-1252 bytes; messages are the program's own.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <set>
#include <vector>

#include "exchange/remessa.h"

namespace leitura_remessa {

// The header of a file.
struct Cabecalho {
  bool aceito = false;
  bool layoutNovo = false;  // records "02"/"03"; false: the old layout
  QByteArray competencia;   // the file's competence (positions 8-13, or 6-11 in the old layout)
  QString mensagem;         // the refusal's information box when not accepted
};

// Reads the first line of a file against the working competence.
Cabecalho LeCabecalho(QByteArrayView linha, const QByteArray &competenciaAtual);

// What became of a data line.
enum class Situacao {
  Aceita,              // fits: stage it
  ForaDaJanela,        // refused: goes to the refusal list
  EmBranco,            // blank after trimming: the file is refused
  Corrompida,          // holds a control byte (below 0x20, or 0x7F): the file is refused
  QuantidadeInvalida,  // fits but its quantity is not 1-6 digits: the file is refused
};

// One data line read.
struct LinhaLida {
  Situacao situacao = Situacao::ForaDaJanela;
  bool individualizada = false;
  remessa::LinhaRemessa bruta;    // the fields as cut, blanks included
  remessa::LinhaRemessa valores;  // the values to stage (trimmed but for the five kept texts)
  qint64 quantidade = 0;          // valid when Aceita
  QByteArray completa;            // a short line padded with blanks to its record (reused)
};

// Whether a procedure may be recorded in the late window (ExigeSeisMeses).
using SeisMeses = std::function<bool(const QByteArray &procedimento, const QByteArray &competencia)>;

// What a line held past the bytes given to LeitorRemessa::le, when a reader keeps only a
// line's first bytes: a byte that is not blank, a control byte.
struct AlemDaLinha {
  bool texto = false;
  bool controle = false;
};

class LeitorRemessa {
 public:
  // `cabecalho` accepted; `competenciaAtual` the working competence.
  LeitorRemessa(const Cabecalho &cabecalho, QByteArray competenciaAtual, SeisMeses seisMeses);

  // Reads one data line into `l`. Fields are cut by position: a line shorter than its
  // record reads blanks past its end, and bytes past the record are ignored but for the
  // blank-line and control-byte checks, which take `alem` into account.
  void le(QByteArrayView linha, LinhaLida &l, AlemDaLinha alem = {}) const;

  // The record layout the file's lines are read in.
  remessa::Layout layout() const { return layout_; }

 private:
  bool naJanela(const remessa::LinhaRemessa &v) const;

  bool novo_;
  remessa::Layout layout_;
  QByteArray competenciaArquivo_;
  QByteArray inicioJanela_;  // four months before the working competence
  QByteArray quintoMes_;     // five months before, for the procedures that allow it
  bool permiteSeisMeses_;    // the file's competence is 201107 or later
  SeisMeses seisMeses_;
  qsizetype tamanho_[2];  // record length: consolidated, individualized
};

// The refusal list: its two first lines, then one line per distinct refused line.
class ListaRecusa {
 public:
  ListaRecusa();
  void adiciona(const remessa::LinhaRemessa &bruta);
  bool vazia() const { return linhas_.size() <= 2; }
  const std::vector<QByteArray> &linhas() const { return linhas_; }
  // The report's text: every line ended by CR LF.
  QByteArray texto() const;

 private:
  std::vector<QByteArray> linhas_;
  std::set<QByteArray> vistas_;
};

}  // namespace leitura_remessa
