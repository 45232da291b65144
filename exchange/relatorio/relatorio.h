#pragma once
// Relatorio, the page engine of the production reports: the caller hands it lines of
// fixed-width text (Windows-1252 bytes) one at a time; it sends each to the chosen
// output (a printer page device, a text file or a PDF file), breaks pages when a page
// is full, and writes the page header at the top of every page and the footer lines at
// the bottom. It knows nothing about the report's data.
//
// Calling order: set the fields; Inicia; Linha = 99999 so that the first line opens
// page 1; any number of ImprimeLinha; Finaliza. Setting Linha to 99999 at any time makes
// the next line start a new page. A report has one output: Linha, FimPagina and
// NumeroFolha belong to it. Not reusable after Finaliza.
//
// Units of Linha and FimPagina: printer device units from the top of the printable
// area, PDF points from the top of the page, or the line number within the page of the
// text file (a text page always holds 60 lines, CR LF ended, no form feeds).

#include <QByteArray>
#include <QDateTime>
#include <QFont>
#include <QString>
#include <functional>
#include <memory>

class ArquivoSaida;
class QPagedPaintDevice;
class QPainter;
class TPdfDoc;

// Text helpers of the header; the fill is one character.
// n blanks (none for n <= 0).
QByteArray Recuo(int n);
// The text followed by the fill up to `largura`; a longer text cut to its first bytes.
QByteArray AlinhaEsquerda(const QByteArray &texto, int largura, const QByteArray &preenchimento);
// The fill followed by the text, `largura` bytes; a longer text cut to its first bytes.
QByteArray AlinhaDireita(const QByteArray &texto, int largura, const QByteArray &preenchimento);
// (largura - length) div 2 fill bytes, the text, the rest; a longer text is cut.
QByteArray Centraliza(const QByteArray &texto, int largura, const QByteArray &preenchimento);
// The text n + 1 times (once for n <= 0).
QByteArray Repete(const QByteArray &texto, int n);

class Relatorio {
 public:
  Relatorio();
  // A report that began but did not reach Finaliza (an error or a stop on the way)
  // ends its print job with the pages drawn so far and writes no file: the text or PDF
  // file of the name stays as it was (or absent).
  ~Relatorio();
  Relatorio(const Relatorio &) = delete;
  Relatorio &operator=(const Relatorio &) = delete;

  int FimPagina = 0;
  bool SaidaImpressora = false;
  bool SaidaTXT = false;
  bool SaidaPDF = false;
  QByteArray Titulo;
  QString NomeArquivo;
  int Linha = 0;
  int NumeroFolha = 0;
  QByteArray Versao;
  QByteArray Competencia = " ";
  QByteArray Rodape1, Rodape2, Rodape3, Rodape4;
  int Margem = 1;
  // The printer's page device (a QPrinter the screen set up); required for SaidaImpressora.
  QPagedPaintDevice *Impressora = nullptr;
  // The clock of the header date and the PDF's dates.
  std::function<QDateTime()> Agora = [] { return QDateTime::currentDateTime(); };

  void Inicia();
  void ImprimeLinha(const QByteArray &texto);
  void NovaFolha();
  void Rodape();
  void Finaliza();

  int PosicaoEsquerda() const { return posicaoEsquerda_; }
  // The printer's line step in device units (0 before Inicia).
  int PassoImpressora() const { return passo_; }
  // True once something was drawn on the printer: only then was a print job begun (it
  // is handed to the printer when the painter ends, at Finaliza or on destruction).
  bool ImpressaoIniciada() const { return impressaoIniciada_; }

 private:
  QList<QByteArray> RodapesContados() const;
  QList<QByteArray> Cabecalho(bool txt) const;
  void EscreveTxt(const QByteArray &linha);
  void DesenhaImpressora(int y, const QByteArray &texto);
  void DescarregaTxt();

  int posicaoEsquerda_ = 50;
  int passo_ = 0;
  int ascendente_ = 0;
  // Where the last line written ends: the footer pads from here, so that a forced
  // break (Linha = 99999) still puts the footer at the bottom of the page.
  int fimEscrito_ = 0;
  bool iniciado_ = false;
  bool impressaoIniciada_ = false;
  bool finalizado_ = false;
  std::unique_ptr<QPainter> pintor_;
  QFont fonte_;
  std::unique_ptr<TPdfDoc> pdf_;
  std::unique_ptr<ArquivoSaida> txt_;
  QByteArray bufferTxt_;
};
