/*
 * Drives the report's pages across the printer, PDF and text outputs. Inicia sets each output's
 * geometry: the line step, the page end less one line per footer, and the left position.
 * ImprimeLinha checks for room, breaks with NovaFolha and advances Linha. NovaFolha closes the
 * previous page with Rodape and writes the four header lines. Finaliza writes the last footer and
 * commits the outputs. Text lines collect in a buffer written out in pieces of at least 64 KiB.
 */
#include "exchange/relatorio/relatorio.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <stdexcept>

#include "core/base/arquivo_saida.h"
#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"
#include "exchange/relatorio/embedded_pdf_doc.h"

namespace {
// PDF line step in points; the header also starts at y = 5 with this step.
constexpr int kPassoPdf = 10;
}  // namespace

QByteArray Recuo(int n) { return Espacos(n); }

QByteArray AlinhaEsquerda(const QByteArray &texto, int largura, const QByteArray &preenchimento) {
  return CompletaDireita(texto, largura, preenchimento);
}

QByteArray AlinhaDireita(const QByteArray &texto, int largura, const QByteArray &preenchimento) {
  return CompletaEsquerda(texto, largura, preenchimento);
}

QByteArray Centraliza(const QByteArray &texto, int largura, const QByteArray &preenchimento) {
  // A text as long as largura or longer is cut to largura bytes; a negative largura gives an empty
  // result.
  if (texto.size() >= largura) return texto.left(std::max(largura, 0));
  // For example, a 7-byte text in 39 gets 16 fill bytes before it, and AlinhaEsquerda adds 16
  // after it.
  const int antes = (largura - static_cast<int>(texto.size())) / 2;
  return AlinhaEsquerda(preenchimento.repeated(antes) + texto, largura, preenchimento);
}

// Repete("*", 78) gives 79 asterisks.
QByteArray Repete(const QByteArray &texto, int n) { return texto.repeated(std::max(n, 0) + 1); }

Relatorio::Relatorio() = default;

Relatorio::~Relatorio() {
  // A report never started or already finished leaves its outputs as they are.
  if (!iniciado_ || finalizado_) return;
  if (pintor_ && pintor_->isActive()) pintor_->end();
  // A file appears whole or not at all: the unsaved PDF is dropped, and the text file's
  // temporary goes with txt_; the earlier file of the name stays.
}

QList<QByteArray> Relatorio::RodapesContados() const {
  QList<QByteArray> r;
  for (const QByteArray *t : {&Rodape1, &Rodape2, &Rodape3, &Rodape4})
    if (texto::Trim(*t).size() >= 2) r << *t;
  return r;
}

QList<QByteArray> Relatorio::Cabecalho(bool txt) const {
  // The date comes from Agora, so a fixed clock gives a fixed header.
  const QByteArray data = Agora().date().toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
  // The first header line pads the version to 67 bytes in the text file and to 69 elsewhere.
  return {
      "Folha: " + AlinhaDireita(QByteArray::number(NumeroFolha), 3, " ") +
          AlinhaDireita("Versao: " + Versao, txt ? 67 : 69, "*"),
      "ZJ/VRD/KORVEXA/ZOK" + Centraliza("RUXENAL", 39, " ") + AlinhaDireita("Data Comp", 20, " "),
      AlinhaEsquerda(data, 17, " ") + Centraliza(Titulo, 39, " ") + AlinhaDireita(Competencia, 20, " "),
      Repete("*", 78),
  };
}

void Relatorio::Inicia() {
  const int rodapes = static_cast<int>(RodapesContados().size());
  if (SaidaImpressora) {
    if (!Impressora) throw std::logic_error("Relatorio: impressora não definida");
    // The print job itself begins with the first thing drawn: a report that ends or
    // fails before it sends no sheet to the printer.
    pintor_ = std::make_unique<QPainter>();
    if (QFontDatabase::families().contains(QStringLiteral("Courier New"))) {
      fonte_ = QFont(QStringLiteral("Courier New"));
    } else {
      fonte_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    }
    fonte_.setPointSize(8);
    const QFontMetrics m(fonte_, Impressora);
    // The step is 110% of the font height, truncated.
    passo_ = static_cast<int>(m.height() * 1.1);
    ascendente_ = m.ascent();
    Linha = 5 * m.height();
    NumeroFolha = 0;
    FimPagina = Impressora->height();
    // The 'A' advance is scaled and truncated before multiplying by Margem, e.g. an advance of 50
    // gives 55 per margin unit.
    posicaoEsquerda_ = static_cast<int>(m.horizontalAdvance(QLatin1Char('A')) * 1.1) * Margem;
    // Raising the page end by one step per footer leaves room for the footers below it.
    FimPagina -= passo_ * rodapes;
  }
  if (SaidaPDF) {
    // An earlier file of the name is replaced when the new one is saved, and keeps its
    // mode; a run that fails drops it (the destructor).
    pdf_ = std::make_unique<TPdfDoc>();
    pdf_->Agora = Agora;
    pdf_->IniciaDocumento();
    pdf_->AddPage();
    TPdfCanvas &c = pdf_->GetCanvas();
    c.DefineFonte("FixedWidth", 8);
    Linha = 50;
    NumeroFolha = 0;
    // For example, a page 842 points high with two footers gives 842 - 10 - 20 = 812.
    FimPagina = static_cast<int>(c.AlturaPagina()) - kPassoPdf;
    posicaoEsquerda_ = static_cast<int>(c.LarguraTexto("A") * 1.1) * Margem;
    FimPagina -= kPassoPdf * rodapes;
  }
  if (SaidaTXT) {
    txt_ = std::make_unique<ArquivoSaida>(NomeArquivo);
    Linha = 0;
    NumeroFolha = 0;
    FimPagina = 59 - rodapes;
  }
  // A footer written before any line pads from here.
  fimEscrito_ = Linha;
  iniciado_ = true;
}

void Relatorio::DesenhaImpressora(int y, const QByteArray &texto) {
  if (!pintor_->isActive()) {
    // The print job starts lazily on the first draw.
    if (!pintor_->begin(Impressora))
      throw std::runtime_error(QString::fromUtf8("Não foi possível iniciar a impressão").toStdString());
    pintor_->setFont(fonte_);
    impressaoIniciada_ = true;
  }
  // drawText takes the baseline, so the ascent turns the top of the line into its baseline.
  pintor_->drawText(posicaoEsquerda_, y + ascendente_, texto::paraQString(texto));
}

void Relatorio::EscreveTxt(const QByteArray &linha) {
  bufferTxt_ += linha;
  bufferTxt_ += "\r\n";
  if (bufferTxt_.size() >= (1 << 16)) DescarregaTxt();
}

void Relatorio::DescarregaTxt() {
  if (bufferTxt_.isEmpty()) return;
  txt_->escreve(bufferTxt_);
  bufferTxt_.clear();
}

void Relatorio::ImprimeLinha(const QByteArray &texto) {
  if (SaidaImpressora) {
    // The printer and the PDF break when the next step would reach FimPagina; the text file breaks
    // when Linha itself reaches it.
    if (Linha + passo_ >= FimPagina) NovaFolha();
    DesenhaImpressora(Linha, texto);
    Linha += passo_;
  }
  if (SaidaPDF) {
    if (Linha + kPassoPdf >= FimPagina) NovaFolha();
    pdf_->GetCanvas().EscreveTexto(posicaoEsquerda_, Linha, texto);
    Linha += kPassoPdf;
  }
  if (SaidaTXT) {
    if (Linha >= FimPagina) NovaFolha();
    EscreveTxt(Recuo(Margem) + texto);
    Linha += 1;
  }
  // Recorded before any forced 99999, so Rodape pads from the real end of the text.
  fimEscrito_ = Linha;
}

void Relatorio::NovaFolha() {
  if (SaidaImpressora) {
    // The first sheet needs no footer and no new page.
    if (NumeroFolha != 0) {
      Rodape();
      if (!Impressora->newPage())
        throw std::runtime_error(
            QString::fromUtf8("Não foi possível iniciar uma nova página na impressora").toStdString());
    }
    Linha = 5;
    NumeroFolha += 1;
    for (const QByteArray &l : Cabecalho(false)) {
      DesenhaImpressora(Linha, l);
      Linha += passo_;
    }
  }
  if (SaidaPDF) {
    if (NumeroFolha != 0) {
      Rodape();
      pdf_->AddPage();
      pdf_->GetCanvas().DefineFonte("FixedWidth", 8);
    }
    NumeroFolha += 1;
    int y = 5;
    for (const QByteArray &l : Cabecalho(false)) {
      pdf_->GetCanvas().EscreveTexto(posicaoEsquerda_, y, l);
      y += kPassoPdf;
    }
    // The body starts at 45 = 5 + 4 × kPassoPdf, just below the header.
    Linha = 45;
  }
  if (SaidaTXT) {
    if (NumeroFolha != 0) Rodape();
    NumeroFolha += 1;
    EscreveTxt({});
    for (const QByteArray &l : Cabecalho(true)) EscreveTxt(Recuo(Margem) + l);
    Linha = 5;
  }
  fimEscrito_ = Linha;
}

void Relatorio::Rodape() {
  const QList<QByteArray> rodapes = RodapesContados();
  // Linha may have been forced to 99999; the padding restarts from the last line actually written.
  Linha = fimEscrito_;
  if (SaidaImpressora) {
    while (Linha < FimPagina) Linha += passo_;
    // The padding loop leaves Linha at a step boundary, so it is snapped back to FimPagina.
    Linha = FimPagina;  // the padding may overshoot by up to one step
    for (const QByteArray &r : rodapes) {
      DesenhaImpressora(Linha, r);
      Linha += passo_;
    }
    // Setting Linha past FimPagina makes the next line open a new page.
    Linha = FimPagina + 100;
  }
  if (SaidaPDF) {
    TPdfCanvas &c = pdf_->GetCanvas();
    while (Linha < FimPagina) {
      // Each padded line is a blank text, so the footers land at FimPagina and below.
      c.EscreveTexto(posicaoEsquerda_, Linha, " ");
      Linha += kPassoPdf;
    }
    for (const QByteArray &r : rodapes) {
      c.EscreveTexto(posicaoEsquerda_, Linha, r);
      Linha += kPassoPdf;
    }
    Linha = FimPagina + 11111;
  }
  if (SaidaTXT) {
    if (FimPagina >= Linha)
      for (int i = FimPagina - Linha + 1; i > 0; --i) EscreveTxt({});
    for (const QByteArray &r : rodapes) EscreveTxt(Recuo(Margem) + r);
    Linha = FimPagina + 10;
  }
  fimEscrito_ = Linha;
}

void Relatorio::Finaliza() {
  // NumeroFolha 0 means no page was opened, so there is no footer to write.
  if (NumeroFolha != 0) Rodape();
  finalizado_ = true;
  if (SaidaImpressora && pintor_ && pintor_->isActive()) {
    if (!pintor_->end())
      throw std::runtime_error(QString::fromUtf8("Não foi possível concluir a impressão").toStdString());
  }
  // The PDF is written whole only here.
  if (SaidaPDF) pdf_->GravaArquivo(NomeArquivo);
  if (SaidaTXT) {
    // Lines still in the buffer are written out before the file is concluded.
    DescarregaTxt();
    txt_->conclui();
  }
}
