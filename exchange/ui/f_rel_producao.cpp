#include "exchange/ui/f_rel_producao.h"

#include <QFileDialog>
#include <optional>
#include <QPrintDialog>
#include <QPrinter>
#include <QShowEvent>

#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/ui/common/cursor_espera.h"
#include "exchange/relatorio/relatorio.h"
#include "exchange/ui/impressao_fila.h"
#include "ui_f_rel_producao.h"

TF_REL_Producao::TF_REL_Producao(TRUX_Data_Module &dm, relprod::Variante variante, const QByteArray &versao,
                                 const QByteArray &competencia, QWidget *parent)
    : DialogoDeExecucao(parent, AoFechar::Para), ui(std::make_unique<Ui::TF_REL_Producao>()), dm_(dm),
      variante_(variante), versao_(versao), competencia_(competencia) {
  ui->setupUi(this);
  const bool zok = variante == relprod::Variante::Consolidado;
  setObjectName(zok ? QStringLiteral("F_REL_ZOK") : QStringLiteral("F_REL_ZKI"));
  setWindowTitle(zok ? QStringLiteral("Relatorio de ZOK Consolidado") : QStringLiteral("Relatorio de ZOK Individual"));
  ui->CNES_ComboBox->addItem(QStringLiteral("TODOS"));
  ui->CNES_ComboBox->setCurrentIndex(0);
  connect(ui->btnSalvar, &QPushButton::clicked, this, &TF_REL_Producao::btnSalvarClick);
  connect(ui->btnSair, &QPushButton::clicked, this, &TF_REL_Producao::btnSairClick);
}

TF_REL_Producao::~TF_REL_Producao() = default;

void TF_REL_Producao::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Only the first non-spontaneous show fills the list; filling it again would append every
  // establishment a second time.
  if (!e->spontaneous() && !ativado_) {
    ativado_ = true;
    FormActivate();
  }
}

void TF_REL_Producao::FormActivate() {
  Protegido([this] {
    const QList<QByteArray> cnes = relprod::Estabelecimentos(dm_, variante_);
    // With no sheets of the variant, OK is disabled and the user is told; the loop below then adds
    // nothing.
    if (cnes.isEmpty()) {
      ui->btnSalvar->setEnabled(false);
      MostraInformacao(variante_ == relprod::Variante::Consolidado
                           ? QString::fromUtf8("Não existe folhas de ZOK-C, realize uma inclusão antes de imprimir")
                           : QString::fromUtf8("Não existe folhas de ZOK-I, realize uma inclusão antes de imprimir"));
    }
    for (const QByteArray &c : cnes) ui->CNES_ComboBox->addItem(texto::paraQString(c));
  });
}

void TF_REL_Producao::btnSalvarClick() {
  // A click while a report is running is ignored.
  if (emExecucao()) return;
  const bool zok = variante_ == relprod::Variante::Consolidado;
  const bool impressora = ui->Impressora_RadioButton->isChecked();
  const bool pdf = ui->ArqPDF_RadioButton->isChecked();
  relprod::OpcoesRelatorio o;
  o.variante = variante_;
  o.cnes = texto::deQString(ui->CNES_ComboBox->currentText());
  o.apenasErros = ui->Erros_CheckBox->isChecked();
  o.previa = ui->Previa_CheckBox->isChecked();

  QString arquivo;
  if (impressora) {
    // The printer is created once and reused, so the dialog reopens with the last choice.
    if (!impressora_) impressora_ = std::make_unique<QPrinter>();
    QPrintDialog dlg(impressora_.get(), this);
    dlg.setObjectName(QStringLiteral("Impressora"));
    if (dlg.exec() != QDialog::Accepted) return;
  } else {
    const QString ext = pdf ? QStringLiteral("pdf") : QStringLiteral("txt");
    // For example, a consolidated PDF suggests ZOKC_REL.PDF in the program folder;
    // setDefaultSuffix adds "pdf" or "txt" when the typed name has no suffix.
    const QString nome = QString::fromLatin1(zok ? "ZOKC_REL." : "ZOKI_REL.") + ext.toUpper();
    QFileDialog dlg(this);
    dlg.setObjectName(QStringLiteral("Arquivo"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(ext);
    dlg.setNameFilter(QStringLiteral("*.") + ext);
    dlg.setDirectory(PastaPrograma());
    dlg.selectFile(PastaProgramaComSeparador() + nome);
    // Cancel, or a dialog with no selection, leaves the screen open with nothing written.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    arquivo = dlg.selectedFiles().constFirst();
  }

  // The report (and so its output) ends before the error box shows.
  bool ok = false;
  {
    GuardaExecucao guarda(*this, {}, false);
    ok = Protegido([&] {
      CursorDeEspera ampulheta;  // the hourglass while the report is written
      // The wrapper exists only for printer output, and conclui() is reached only when
      // GeraRelatorio returns without an error.
      std::optional<ImpressaoEmArquivo> emArquivo;
      if (impressora) emArquivo.emplace(*impressora_);
      Relatorio r;
      relprod::ConfiguraRelatorio(r, o);
      r.SaidaImpressora = impressora;
      // Exactly one output flag is set: the printer, else PDF or text according to the radio
      // buttons.
      r.SaidaPDF = !impressora && pdf;
      r.SaidaTXT = !impressora && !pdf;
      r.NomeArquivo = arquivo;
      r.Versao = versao_;
      r.Competencia = competencia_;
      if (impressora) {
        impressora_->setDocName(texto::paraQString(r.Titulo));
        r.Impressora = impressora_.get();
      }
      relprod::GeraRelatorio(dm_, o, r, testaParada());
      if (emArquivo) emArquivo->conclui();
      // The queue check runs only when printing actually began.
      if (r.ImpressaoIniciada()) ConfereEnvioFila(*impressora_);
    });
  }
  // Protegido's result is true only when the report finished, so an error keeps the screen open.
  if (ok) close();
}

TF_REL_ZOK::TF_REL_ZOK(TRUX_Data_Module &dm, const QByteArray &versao, const QByteArray &competencia, QWidget *parent)
    : TF_REL_Producao(dm, relprod::Variante::Consolidado, versao, competencia, parent) {}

TF_REL_ZKI::TF_REL_ZKI(TRUX_Data_Module &dm, const QByteArray &versao, const QByteArray &competencia, QWidget *parent)
    : TF_REL_Producao(dm, relprod::Variante::Individualizado, versao, competencia, parent) {}
