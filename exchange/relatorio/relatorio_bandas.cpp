/*
 * Builds and draws the two banded reports over rows of the production table. SqlRel and SqlEstab
 * give the queries, LeControle copies the control row into the header data, and Desenha walks the
 * report rows in query order. Desenha sets the page up, then drives a Pagina. Pagina owns the
 * painter on the device, keeps the current vertical position and the page count, and prints the
 * page header itself whenever a Reserva call opens a page. Group headers and footers are chosen by
 * comparing each row with its neighbours, so the rows must arrive sorted by patient and, in the
 * quantity report, by procedure within the patient.
 */
#include "exchange/relatorio/relatorio_bandas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <stdexcept>

#include "core/base/texto.h"

namespace bandas {

// The ORDER BY of each branch keeps all rows of a patient together, and in the quantity report all
// rows of one procedure within that patient; Desenha's neighbour comparisons depend on this.
QByteArray SqlRel(Tipo t) {
  const QByteArray colunas =
      "prd_uid, prd_cmp, prd_cnsmed, prd_cbo, prd_flh, prd_seq, prd_pa, prd_cnspac, prd_nmpac, prd_dtnasc, "
      "prd_sexo, prd_ibge, prd_dtaten, prd_cid, prd_idade, prd_qt_p, prd_caten, prd_naut, prd_org, prd_mvm, "
      "prd_flpa, prd_flcbo, prd_flca, prd_flida, prd_flqt, prd_fler, prd_flmun, prd_flcid, prd_raca, prd_etnia, "
      "prd_nac";
  if (t == Tipo::Excludente)
    return "SELECT " + colunas + "\nFROM s_prd WHERE prd_flpa = 'E'" +
           "\nORDER BY prd_cnspac, prd_pa, prd_cmp, prd_uid, prd_flh, prd_seq";
  QByteArray p = colunas;
  // Every column is qualified with the alias P, so each is read from S_PRD in the join below.
  p.replace("prd_", "P.prd_");
  // The procedure is matched on competence and the first nine characters of PRD_PA. PA_ID is shown
  // as ID, hyphen and check digit, and PA_QTDMAX feeds the footer of each procedure group.
  return "SELECT " + p +
         ",\n  CAST(S.PA_ID || '-' || S.PA_DV AS VARCHAR(11)) AS PA_ID, CAST(S.PA_DC AS VARCHAR(60)) AS PA_DC, "
         "S.PA_QTDMAX"
         "\nFROM S_PRD P JOIN S_PA S ON S.PA_CMP = P.PRD_CMP AND S.PA_ID = SUBSTRING(P.PRD_PA FROM 1 FOR 9)"
         "\nWHERE (P.PRD_FLQT = '4' OR P.PRD_ADVQT = '4')"
         "\nORDER BY P.prd_cnspac, S.PA_ID, S.PA_DV, P.prd_cmp, P.prd_uid, P.prd_flh, P.prd_seq";
}

QByteArray SqlEstab() {
  return "SELECT DISTINCT ctr_mvm, ctr_tab, ctr_tipo, ctr_coduni, ctr_nome, ctr_sigl, ctr_cgc, ctr_nmss, ctr_uf, "
         "ctr_mn FROM s_ctr";
}

void LeControle(const RowSet &estab, Cabecalho &c) {
  // Only row 0 is read; with no rows the header keeps whatever it already held.
  if (estab.rowCount() == 0) return;
  auto v = [&](const char *col) { return texto::Trim(estab.value(0, QByteArray(col)).asText()); };
  c.nome = v("CTR_NOME");
  c.uf = v("CTR_UF");
  c.sigla = v("CTR_SIGL");
  c.cnpj = v("CTR_CGC");
}

namespace {

// Lays the bands out on the pages of one device; positions in device pixels, sizes
// given in millimetres and points.
class Pagina {
 public:
  // Throws when the painter cannot start on the device. mmX_ and mmY_ turn millimetres into device
  // pixels, e.g. 300 dpi gives 300 / 25.4 ≈ 11.81 pixels per mm. The line height is the font
  // height plus one millimetre truncated to whole pixels.
  Pagina(Tipo t, const Cabecalho &c, QPagedPaintDevice &d) : tipo_(t), cab_(c), dev_(d) {
    if (!p_.begin(&dev_))
      throw std::runtime_error(QString::fromUtf8("Não foi possível iniciar a impressão").toStdString());
    mmX_ = dev_.logicalDpiX() / 25.4;
    mmY_ = dev_.logicalDpiY() / 25.4;
    // The device's page rectangle already leaves the 6 mm margins out.
    largura_ = dev_.width();
    altura_ = dev_.height();
    normal_ = QFont(QStringLiteral("Tahoma"));
    normal_.setPointSize(8);
    normal_.setStyleStrategy(QFont::PreferNoShaping);  // no ligatures: the texts stay as written
    negrito_ = normal_;
    negrito_.setBold(true);
    linha_ = QFontMetrics(normal_, &dev_).height() + static_cast<int>(mmY_);
  }
  // Ends a painter still active when an exception leaves before Fim, so the device is not left
  // mid-job; after Fim the painter is inactive and nothing happens here.
  ~Pagina() {
    if (p_.isActive()) p_.end();
  }

  void Fim() {
    if (!p_.end()) throw std::runtime_error(QString::fromUtf8("Não foi possível concluir a impressão").toStdString());
  }
  int Paginas() const { return pagina_; }

  // Makes room for `linhas` lines of text, opening a page (with its header) when needed.
  void Reserva(int linhas) {
    // The first call always opens page 1, even with linhas 0, because pagina_ starts at 0; later
    // calls open a page only when the lines would pass the page height.
    if (pagina_ == 0 || y_ + linhas * linha_ > altura_) NovaPagina();
  }

  void Texto(double xMm, const QByteArray &t, bool negrito = false) {
    p_.setFont(negrito ? negrito_ : normal_);
    // y_ is the top of the current line; adding the ascent places the baseline so the text hangs
    // below y_.
    p_.drawText(QPointF(xMm * mmX_, y_ + QFontMetrics(p_.font(), &dev_).ascent()), texto::paraQString(t));
  }
  void TextoDireita(double xFimMm, const QByteArray &t, bool negrito = false) {
    p_.setFont(negrito ? negrito_ : normal_);
    const QString s = texto::paraQString(t);
    const QFontMetrics m(p_.font(), &dev_);
    // Subtracting the text's advance from the end position makes the text end exactly at xFimMm.
    p_.drawText(QPointF(xFimMm * mmX_ - m.horizontalAdvance(s), y_ + m.ascent()), s);
  }
  void Centro(const QByteArray &t, bool negrito) {
    p_.setFont(negrito ? negrito_ : normal_);
    const QString s = texto::paraQString(t);
    const QFontMetrics m(p_.font(), &dev_);
    p_.drawText(QPointF((largura_ - m.horizontalAdvance(s)) / 2.0, y_ + m.ascent()), s);
  }
  void Horizontal() {
    // Draws one pixel below y_ and moves down only one millimetre, not a full line.
    p_.drawLine(QPointF(0, y_ + 1), QPointF(largura_, y_ + 1));
    y_ += static_cast<int>(mmY_);
  }
  // The vertical lines of one row of columns.
  void Verticais(const std::vector<double> &xMm) {
    // Draws without advancing; the caller's Avanca moves past the row.
    for (double x : xMm) p_.drawLine(QPointF(x * mmX_, y_), QPointF(x * mmX_, y_ + linha_));
  }
  void Avanca(int linhas = 1) { y_ += linhas * linha_; }

 private:
  void NovaPagina() {
    // begin() already provides the first page, so newPage is asked for only from the second page
    // on.
    if (pagina_ > 0 && !dev_.newPage())
      throw std::runtime_error(QString::fromUtf8("Não foi possível iniciar uma nova página").toStdString());
    ++pagina_;
    y_ = 0;
    const bool excl = tipo_ == Tipo::Excludente;
    // The warning report adds the time after the date; the disallowance report shows the date
    // alone.
    const QByteArray data =
        cab_.agora.date().toString(QStringLiteral("dd/MM/yyyy")).toLatin1() +
        (excl ? QByteArray() : " " + cab_.agora.time().toString(QStringLiteral("HH:mm:ss")).toLatin1());
    Texto(0, "ZJ/VRD/KORVEXA/ZOK  RUXENAL", true);
    Texto(120, texto::cp("Versão:"));
    Texto(135, cab_.versao);
    Texto(155, "BDRUX:");
    Texto(167, cab_.versaoKit);
    Avanca();
    Texto(0, "RELATORIO DE ZOK INDIVIDUALIZADO", true);
    Texto(120, texto::cp("Competência:"));
    Texto(140, cab_.competencia);
    Avanca();
    Texto(0, texto::cp("Orgão Responsável pela Informação:"), true);
    Texto(62, cab_.nome);
    Texto(155, texto::cp("Página :"));
    Texto(170, QByteArray::number(pagina_));
    Avanca();
    Texto(0, "Estado:", true);
    Texto(13, cab_.uf);
    Texto(25, "Sigla:", true);
    Texto(36, cab_.sigla);
    Texto(70, "CNPJ:", true);
    Texto(80, cab_.cnpj);
    Texto(135, "Data:");
    Texto(145, data);
    Avanca();
    Horizontal();
    Centro(excl ? texto::cp("Relatório de glosa, procedimento excludente realizado para um mesmo paciente. ")
                : texto::cp("Relatório de advertência, excede quantidade máxima do procedimento por paciente na "
                            "mesma competência ."),
           true);
    Avanca();
    // Two more millimetres separate the header from the first band.
    y_ += static_cast<int>(2 * mmY_);
  }

  Tipo tipo_;
  const Cabecalho &cab_;
  QPagedPaintDevice &dev_;
  QPainter p_;
  double mmX_ = 1, mmY_ = 1;
  int largura_ = 0, altura_ = 0, linha_ = 0, y_ = 0, pagina_ = 0;
  QFont normal_, negrito_;
};

// Column starts (mm) and the line after the last.
const std::vector<double> kColunas = {0, 25, 65, 85, 105, 120, 150};
// Adds the Quantidade column, which ends at 175 mm.
const std::vector<double> kColunasQtd = {0, 25, 65, 85, 105, 120, 150, 175};

// Each list has one more entry than it has columns, so the loop writes 6 titles for kColunas (7
// entries) and 7 for kColunasQtd (8 entries), each 1 mm right of its column line. This is how
// Quantidade is left out of the disallowance report.
void Colunas(Pagina &pg, bool quantidade) {
  const auto &c = quantidade ? kColunasQtd : kColunas;
  const char *titulos[] = {"CNES", "CNS Profissional", "CBO", "M\xeas", "Folha", "Procedimento", "Quantidade"};
  pg.Verticais(c);
  for (size_t i = 0; i + 1 < c.size(); ++i) pg.Texto(c[i] + 1, titulos[i], true);
  pg.Avanca();
  pg.Horizontal();
}

}  // namespace

void PreparaPagina(QPagedPaintDevice &d) {
  d.setPageSize(QPageSize(QPageSize::A4));
  d.setPageOrientation(QPageLayout::Portrait);
  d.setPageMargins(QMarginsF(6, 6, 6, 6), QPageLayout::Millimeter);
}

int Desenha(Tipo t, const RowSet &linhas, const Cabecalho &c, QPagedPaintDevice &dispositivo,
            const TestaParada &parar) {
  // The page setup must come before Pagina starts painting, because Pagina reads the page size and
  // dpi in its constructor.
  PreparaPagina(dispositivo);
  Pagina pg(t, c, dispositivo);
  const bool qtd = t == Tipo::QuantidadeMaxima;
  auto v = [&](int row, const char *col) { return texto::Trim(linhas.value(row, QByteArray(col)).asText()); };
  const int n = linhas.rowCount();
  double soma = 0;
  for (int i = 0; i < n; ++i) {
    VerificaParada(parar);
    const QByteArray card = v(i, "PRD_CNSPAC");
    // A patient starts at the first row or where the card differs from the previous row's. A
    // procedure group exists only in the quantity report and also starts on each new patient.
    const bool novoPaciente = i == 0 || card != v(i - 1, "PRD_CNSPAC");
    const bool novoProc = qtd && (novoPaciente || v(i, "PA_ID") != v(i - 1, "PA_ID"));
    if (novoPaciente) {
      // Keeps the patient header together with what follows it so that it is not left alone at the
      // foot of a page; the quantity report asks for one line more.
      pg.Reserva(qtd ? 5 : 4);
      pg.Texto(0, "CNS: " + card + " - " + v(i, "PRD_NMPAC"), true);
      pg.Avanca();
      pg.Horizontal();
      if (!qtd) Colunas(pg, false);
    }
    if (novoProc) {
      pg.Reserva(3);
      pg.Texto(0, "Procedimento: " + v(i, "PA_ID") + " - " + v(i, "PA_DC"), true);
      pg.Avanca();
      Colunas(pg, true);
      // The produced sum restarts with each procedure group.
      soma = 0;
    }
    pg.Reserva(1);
    const auto &col = qtd ? kColunasQtd : kColunas;
    pg.Verticais(col);
    const char *campos[] = {"PRD_UID", "PRD_CNSMED", "PRD_CBO", "PRD_CMP", "PRD_FLH", "PRD_PA"};
    // The first six columns take, in order, establishment, professional card, CBO, competence,
    // folha and procedure; each text starts 1 mm right of its column line.
    for (int k = 0; k < 6; ++k) pg.Texto(col[static_cast<size_t>(k)] + 1, v(i, campos[k]));
    const fb::Value quantidade = linhas.value(i, QByteArray("PRD_QT_P"));
    if (qtd) {
      // The quantity ends 1 mm left of the 175 mm line; 'g' with 15 digits prints 3 as "3" and 2.5
      // as "2.5".
      pg.TextoDireita(col[7] - 1,
                      quantidade.isNull() ? QByteArray() : QByteArray::number(quantidade.asDouble(), 'g', 15));
      soma += quantidade.asDouble();
    }
    pg.Avanca();
    // Looks one row ahead: the last row, or a next row of another patient, closes the patient. In
    // the quantity report a change of PA_ID also closes the procedure group.
    const bool fimPaciente = i + 1 == n || v(i + 1, "PRD_CNSPAC") != card;
    const bool fimProc = qtd && (fimPaciente || v(i + 1, "PA_ID") != v(i, "PA_ID"));
    if (fimProc) {
      pg.Reserva(2);
      pg.Horizontal();
      // The maximum is read from the group's last row.
      const fb::Value maxima = linhas.value(i, QByteArray("PA_QTDMAX"));
      pg.Texto(kColunasQtd[5], "Qtd. Produzida " + QByteArray::number(soma, 'g', 15), true);
      pg.Texto(kColunasQtd[6],
               " Qtd. Maxima " + (maxima.isNull() ? QByteArray() : QByteArray::number(maxima.asDouble(), 'g', 15)),
               true);
      pg.Avanca();
      pg.Horizontal();
    }
    // In the disallowance report one more rule closes each patient.
    if (fimPaciente && !qtd) pg.Horizontal();
  }
  // With no rows no page was opened, so Reserva(0) opens one; the output then still holds a page
  // with its header and the count returned is 1.
  if (pg.Paginas() == 0) pg.Reserva(0);
  pg.Fim();
  return pg.Paginas();
}

}  // namespace bandas
