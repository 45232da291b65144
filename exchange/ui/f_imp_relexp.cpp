#include "exchange/ui/f_imp_relexp.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QShowEvent>
#include <QTextBlock>
#include <stdexcept>

#include "core/base/impressora_padrao.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "exchange/ui/impressao_fila.h"
#include "ui_f_imp_relexp.h"

namespace {

[[noreturn]] void Falha(const QString &texto) { throw std::runtime_error(texto.toStdString()); }

// The file's text with its lines ended by CR LF, LF or CR; a final line end starts no
// further line.
QString TextoDoArquivo(QByteArray bytes) {
  bytes.replace("\r\n", "\n");
  bytes.replace('\r', '\n');
  if (bytes.endsWith('\n')) bytes.chop(1);
  return texto::paraQString(bytes);
}

}  // namespace

TFImp_Relexp::TFImp_Relexp(const QString &caminho, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFImp_Relexp>()), caminho_(caminho) {
  ui->setupUi(this);
  // "Courier New" where it exists (or a font standing in for it), else the system's
  // fixed-pitch font: the report's columns need one.
  QFont fonte = ui->Relexp_Memo->font();
  fonte.setStyleHint(QFont::TypeWriter);
  if (!QFontInfo(fonte).fixedPitch()) {
    const qreal tamanho = fonte.pointSizeF();
    fonte = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fonte.setPointSizeF(tamanho);
  }
  ui->Relexp_Memo->setFont(fonte);
  connect(ui->BitBtn2, &QPushButton::clicked, this, &TFImp_Relexp::BitBtn2Click);
  connect(ui->BitBtn1, &QPushButton::clicked, this, &TFImp_Relexp::close);
}

// The dialog goes before the printer it points at.
TFImp_Relexp::~TFImp_Relexp() { delete dialogo_; }

void TFImp_Relexp::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) FormActivate();
}

void TFImp_Relexp::FormActivate() {
  ui->Relexp_Memo->clear();
  Protegido([this] {
    QFile f(caminho_);
    if (!f.open(QIODevice::ReadOnly))
      Falha(QString::fromUtf8("Não foi possível abrir o arquivo ") + caminho_ + QStringLiteral(": ") + f.errorString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
      Falha(QString::fromUtf8("Não foi possível ler o arquivo ") + caminho_ + QStringLiteral(": ") + f.errorString());
    ui->Relexp_Memo->setPlainText(TextoDoArquivo(bytes));
    setWindowTitle(QFileInfo(caminho_).absoluteFilePath());
  });
}

void TFImp_Relexp::BitBtn2Click() {
  Protegido([this] {
    if (!impressora_) {
      impressora_ = std::make_unique<QPrinter>();
      dialogo_ = new QPrintDialog(impressora_.get(), this);
      dialogo_->setObjectName(QStringLiteral("impressora"));
    }
    if (dialogo_->exec() != QDialog::Accepted) return;
    ImprimeEm(*impressora_);
  });
}

void TFImp_Relexp::ImprimeEm(QPrinter &impressora) {
  const bool fila = impressora.outputFormat() == QPrinter::NativeFormat;
  if (fila) DefineImpressoraPadrao(impressora.printerName());
  // Named before a print to file writes under a temporary name.
  const QString destino = fila ? impressora.printerName() : impressora.outputFileName();
  auto falhou = [&] { Falha(QString::fromUtf8("Não foi possível imprimir em ") + destino); };

  ImpressaoEmArquivo emArquivo(impressora);
  // The painter ends the job when it goes out of scope, also after a failure.
  QPainter p;
  if (!p.begin(&impressora)) falhou();
  p.setFont(ui->Relexp_Memo->font());
  const QFontMetrics medidas = p.fontMetrics();
  const int altura = impressora.height();
  int y = 0;
  const QTextDocument *doc = ui->Relexp_Memo->document();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    if (y > 0 && y + medidas.height() > altura) {
      if (!impressora.newPage()) falhou();
      y = 0;
    }
    p.drawText(0, y + medidas.ascent(), b.text());
    y += medidas.lineSpacing();
  }
  if (!p.end()) falhou();
  emArquivo.conclui();
  ConfereEnvioFila(impressora);
}
