/*
 * Runs the kit import screen: a folder tree over the file system picks a folder, its s_*.dbf files
 * are listed, and "&Importar" hands the folder to the ImportaKit engine. The nested Acompanhamento
 * is the engine's progress sink. It writes the counters and the current key into the dialog's
 * fields, which mostraProgresso paints, with the painting throttled by relogio_.
 * Importa_BitBtnClick runs the import inside a GuardaExecucao over the folder controls, and acts
 * on the outcome only after that guard is gone. The working competence is read once, on the first
 * show.
 */
#include "core/ui/imp_rux.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <algorithm>
#include <exception>
#include <limits>

#include "core/db/data_module.h"
#include "core/kit/dbf_arquivo.h"
#include "core/base/mensagem.h"
#include "core/base/pasta_programa.h"
#include "core/base/texto.h"
#include "ui_imp_rux.h"

namespace {
// The labels and gauges are repainted at most this often during a table step.
constexpr qint64 kIntervaloPinturaMs = 40;

// Clamps to the int range the gauges take: 3,000,000,000 becomes 2,147,483,647 and a negative
// count becomes 0.
int limitaInt(qint64 v) { return static_cast<int>(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max())); }
}  // namespace

class TFImp_RUX::Acompanhamento : public AcompanhaImportacao {
 public:
  explicit Acompanhamento(TFImp_RUX &t) : t_(t) {}
  void iniciaTotal(qint64 maximo) override {
    t_.lidosTotal_ = 0;
    t_.ui->TOTAL_Gauge->setRange(0, limitaInt(maximo));
    t_.ui->TOTAL_Gauge->setValue(0);
  }
  void iniciaTabela(const QString &titulo) override {
    t_.ui->Tabela_Label->setText(titulo);
    t_.ui->Tabela_Label->repaint();
  }
  void iniciaArquivo(qint32 registros) override {
    t_.lidosArquivo_ = 0;
    t_.ui->Arquivo_Gauge->setRange(0, limitaInt(registros));
    t_.ui->Arquivo_Gauge->setValue(0);
    t_.mostraProgresso();
  }
  // Counts each record in both counters but repaints only when 40 ms have passed since the last
  // mostraProgresso, which restarts relogio_. A file of 10,000 records read in one second is
  // painted about 25 times.
  void registroLido() override {
    ++t_.lidosArquivo_;
    ++t_.lidosTotal_;
    if (t_.relogio_.hasExpired(kIntervaloPinturaMs)) t_.mostraProgresso();
  }
  // Only stored; the key label changes at the next mostraProgresso.
  void chave(const QByteArray &c) override { t_.chave_ = c; }
  void versaoKit(const QByteArray &descricao) override {
    Q_EMIT t_.VersaoKitImportada(texto::paraQString(texto::Trim(descricao)));
  }
  // Paints first, then lets queued events run, so a close request made during the import can be
  // delivered and then seen by cancelado through pedidoParar.
  void processaMensagens() override {
    t_.mostraProgresso();
    QCoreApplication::processEvents();
  }
  void intervaloDeEventos() override { processaMensagens(); }
  bool cancelado() override { return t_.pedidoParar(); }
  // Fills the total gauge even when fewer records were counted than announced.
  void concluiTotal() override {
    t_.mostraProgresso();
    t_.ui->TOTAL_Gauge->setValue(t_.ui->TOTAL_Gauge->maximum());
    t_.ui->TOTAL_Gauge->repaint();
  }

 private:
  TFImp_RUX &t_;
};

// kit_ is built with *acompanha_, so acompanha_ must stay declared before kit_ in the class for it
// to exist at that point.
TFImp_RUX::TFImp_RUX(TRUX_Data_Module &dm, QWidget *parent)
    : DialogoDeExecucao(parent, AoFechar::Para), ui(std::make_unique<Ui::TFImp_RUX>()), dm_(dm),
      acompanha_(std::make_unique<Acompanhamento>(*this)), kit_(dm, *acompanha_) {
  ui->setupUi(this);
  EncerraPrograma = [] { QCoreApplication::exit(1); };

  ui->DriveComboBox1->addItem(QStringLiteral("/"));
  pastas_ = new QFileSystemModel(this);
  pastas_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  pastas_->setRootPath(QStringLiteral("/"));
  ui->DirectoryListBox1->setModel(pastas_);
  for (int c = 1; c < pastas_->columnCount(); ++c) ui->DirectoryListBox1->hideColumn(c);
  ui->DirectoryListBox1->setHeaderHidden(true);
  ui->DirectoryListBox1->setRootIndex(pastas_->index(QStringLiteral("/")));
  const QModelIndex inicio = pastas_->index(PastaPrograma());
  ui->DirectoryListBox1->setCurrentIndex(inicio);
  ui->DirectoryListBox1->scrollTo(inicio);
  // Stays off until DirectoryListBox1Change finds at least one file.
  ui->Importa_BitBtn->setEnabled(false);

  connect(ui->DriveComboBox1, &QComboBox::currentIndexChanged, this, &TFImp_RUX::DriveComboBox1Change);
  connect(ui->DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TFImp_RUX::DirectoryListBox1Change);
  connect(ui->Importa_BitBtn, &QPushButton::clicked, this, &TFImp_RUX::Importa_BitBtnClick);
  connect(ui->btnSair, &QPushButton::clicked, this, &TFImp_RUX::close);
}

TFImp_RUX::~TFImp_RUX() = default;

// Without a current entry in the tree, the program folder stands in.
QString TFImp_RUX::Pasta() const {
  const QModelIndex i = ui->DirectoryListBox1->currentIndex();
  return i.isValid() ? pastas_->filePath(i) : PastaPrograma();
}

void TFImp_RUX::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Once, on the first show: a second run would enable "&Importar" again after an import.
  if (!ativado_) {
    ativado_ = true;
    FormActivate();
  }
}

void TFImp_RUX::FormActivate() {
  DirectoryListBox1Change();
  Protegido([&] { kit_.defineCompetencia(ImportaKit::LeCompetenciaTrabalho(dm_)); });
}

void TFImp_RUX::DriveComboBox1Change() {
  const QString raiz = ui->DriveComboBox1->currentText();
  ui->DirectoryListBox1->setRootIndex(pastas_->index(raiz));
  DirectoryListBox1Change();
}

void TFImp_RUX::DirectoryListBox1Change() {
  const QString pasta = Pasta();
  ui->Label2->setText(pasta);
  ui->FileListBox1->clear();
  // Name filters of QDir ignore letter case unless asked otherwise.
  ui->FileListBox1->addItems(
      QDir(pasta).entryList({QStringLiteral("s_*.dbf")}, QDir::Files, QDir::Name | QDir::IgnoreCase));
  // Stays off while an import runs, so a folder change then cannot turn the button back on.
  ui->Importa_BitBtn->setEnabled(!emExecucao() && ui->FileListBox1->count() > 0);
}

void TFImp_RUX::habilitaControles(bool sim) {
  for (QWidget *w : std::initializer_list<QWidget *>{ui->DriveComboBox1, ui->DirectoryListBox1, ui->FileListBox1,
                                                     ui->Importa_BitBtn})
    w->setEnabled(sim);
}

void TFImp_RUX::mostraProgresso() {
  // Counters are capped at each gauge's maximum: 1,200 records against an announced 1,000 show
  // 1,000.
  ui->Arquivo_Gauge->setValue(limitaInt(qMin<qint64>(lidosArquivo_, ui->Arquivo_Gauge->maximum())));
  ui->TOTAL_Gauge->setValue(limitaInt(qMin<qint64>(lidosTotal_, ui->TOTAL_Gauge->maximum())));
  ui->CNES_Label->setText(texto::paraQString(chave_));
  ui->CNES_Label->repaint();
  ui->Arquivo_Gauge->repaint();
  ui->TOTAL_Gauge->repaint();
  relogio_.restart();
}

void TFImp_RUX::Importa_BitBtnClick() {
  // Events processed during an import can deliver another click; this return keeps the run from
  // re-entering.
  if (emExecucao()) return;
  const QString pasta = Pasta();
  if (!kit_.VerificaPreCondicoes(pasta)) return;
  // fim stays Erro only when a std::exception was stored in erro, and that case returns before the
  // switch.
  enum class Fim { Concluido, Erro, Cancelado, Fatal } fim = Fim::Erro;
  QString textoFatal;
  std::exception_ptr erro;
  {
    // The braces end the guard before any message box or done() runs.
    GuardaExecucao guarda(*this, {ui->DriveComboBox1, ui->DirectoryListBox1, ui->FileListBox1, ui->Importa_BitBtn});
    relogio_.start();
    try {
      kit_.ExecutaImportacao(pasta);
      fim = Fim::Concluido;
    } catch (const ErroFatalDbf &e) {
      fim = Fim::Fatal;
      textoFatal = e.texto();
    } catch (const Cancelado &) {
      fim = Fim::Cancelado;
    } catch (const std::exception &) {
      erro = std::current_exception();
    }
  }
  // After a run the controls stay disabled until the screen is opened again.
  habilitaControles(false);
  // Rethrown only to reach the std::exception for MostraErroPadrao; the screen stays open.
  if (erro) {
    try {
      std::rethrow_exception(erro);
    } catch (const std::exception &e) {
      MostraErroPadrao(e);
    }
    return;
  }
  switch (fim) {
    case Fim::Concluido: MostraInformacao(QString::fromUtf8("Importação Concluida!")); break;
    case Fim::Cancelado: done(QDialog::Rejected); break;
    // The box is shown and the dialog rejected before the program is told to end.
    case Fim::Fatal:
      MostraErro(textoFatal);
      done(QDialog::Rejected);
      if (EncerraPrograma) EncerraPrograma();
      break;
    case Fim::Erro: break;
  }
}
