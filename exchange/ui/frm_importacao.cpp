/*
 * Lets the operator pick a remittance file through a folder selector and a file-system list, then
 * hands a PedidoImportacao to importacao::Importa. The nested Tela turns the import's callbacks
 * into work on this form: the progress bar, pumping events with a stop check, and opening the
 * duplicates screen. The selector's aoMudar callback and mostraPasta both move the file list to
 * the chosen folder. The edit box's text sets the list's name mask.
 */
#include "exchange/ui/frm_importacao.h"

#include <QApplication>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPushButton>

#include "core/base/encerramento.h"
#include "core/base/mensagem.h"
#include "core/base/pasta_programa.h"
#include "core/ui/common/seletor_pasta.h"
#include "exchange/importa_producao.h"
#include "exchange/ui/frm_iportacao_duplicada.h"
#include "ui_frm_importacao.h"

// What the import asks of the screen.
class TFrmImportacao::Tela : public importacao::TelaImportacao {
 public:
  explicit Tela(TFrmImportacao &t) : t_(t) {}
  void mostraAndamento(int maximo) override {
    QProgressBar *g = t_.ui->ProgressBar;
    // A maximum of zero or less becomes 1, so the range is never empty; mostraAndamento(0) shows 0
    // of 1.
    g->setRange(0, std::max(1, maximo));
    g->setValue(0);
    g->show();
  }
  void defineAndamento(int posicao) override {
    QProgressBar *g = t_.ui->ProgressBar;
    // Positions outside the range are pulled into it: with maximum 1, defineAndamento(5) shows 1
    // and -3 shows 0.
    g->setValue(std::clamp(posicao, 0, g->maximum()));
  }
  void escondeAndamento() override { t_.ui->ProgressBar->hide(); }
  // The program's end stops the import too: it may come while the duplicates screen is
  // open over this one, which it closes first.
  bool processaEventos() override {
    QApplication::processEvents();
    return t_.pedidoParar() || EncerramentoPedido();
  }
  void mostraDuplicados() override {
    // Shares this form's data module and runs modally, so the import waits here until the operator
    // closes it.
    TFrmIportacaoDuplicada f(t_.dm_, &t_);
    f.exec();
  }

 private:
  TFrmImportacao &t_;
};

TFrmImportacao::TFrmImportacao(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent)
    : DialogoDeExecucao(parent), dm_(dm), estado_(estado), ui(std::make_unique<Ui::TFrmImportacao>()) {
  ui->setupUi(this);
  seletor_ = new SeletorPasta(ui->Drive_DriveComboBox, ui->Pasta_DirectoryListBox, this);
  arquivos_ = new QFileSystemModel(this);
  // Only files are listed, and names that miss the mask are hidden rather than greyed out.
  arquivos_->setFilter(QDir::Files | QDir::NoDotAndDotDot);
  arquivos_->setNameFilterDisables(false);
  ui->FileListBox1->setModel(arquivos_);
  // Drive_DriveComboBoxChange and the folder list: the file list follows the folder.
  seletor_->aoMudar = [this] { ui->FileListBox1->setRootIndex(arquivos_->setRootPath(seletor_->pasta())); };
  // Sets the first mask from whatever the edit box holds before any folder is shown.
  edtArquivoExit();
  connect(ui->FileListBox1, &QListView::clicked, this, &TFrmImportacao::FileListBox1Click);
  connect(ui->FileListBox1, &QListView::doubleClicked, this, &TFrmImportacao::FileListBox1Click);
  connect(ui->edtArquivo, &QLineEdit::editingFinished, this, &TFrmImportacao::edtArquivoExit);
  // Refiltering on each keystroke as well as on leaving the box narrows the list while typing.
  connect(ui->edtArquivo, &QLineEdit::textEdited, this, &TFrmImportacao::edtArquivoExit);
  connect(ui->OK_Button, &QPushButton::clicked, this, &TFrmImportacao::OK_ButtonClick);
  connect(ui->Saida_Button, &QPushButton::clicked, this, &TFrmImportacao::close);
  mostraPasta(PastaPrograma());
}

TFrmImportacao::~TFrmImportacao() = default;

QString TFrmImportacao::pasta() const { return seletor_->pasta(); }

void TFrmImportacao::mostraPasta(const QString &folder) {
  seletor_->mostraPasta(folder);
  // setRootPath returns the folder's index, and that index becomes the list's root; without this
  // the list keeps showing the old folder.
  ui->FileListBox1->setRootIndex(arquivos_->setRootPath(seletor_->pasta()));
}

void TFrmImportacao::FileListBox1Click(const QModelIndex &index) {
  if (!index.isValid()) return;
  const QString caminho = arquivos_->filePath(index);
  ui->edtArquivo->setText(caminho);
  ui->Edit1->setText(QFileInfo(caminho).fileName());
  // The edit box gets the full path and Edit1 only the name, and OK is enabled only for a
  // non-blank path.
  ui->OK_Button->setEnabled(!caminho.trimmed().isEmpty());
}

void TFrmImportacao::edtArquivoExit() {
  // The file list's name mask; a full path masks by its file name.
  QString mascara = QFileInfo(ui->edtArquivo->text().trimmed()).fileName();
  if (mascara.isEmpty()) mascara = QStringLiteral("*");
  // A full path "/dados/remessa.txt" masks by "remessa.txt". The mask "*.*" becomes "*" because
  // "*.*" would hide names without a dot.
  arquivos_->setNameFilters({mascara == QStringLiteral("*.*") ? QStringLiteral("*") : mascara});
}

void TFrmImportacao::OK_ButtonClick() {
  importacao::PedidoImportacao pedido;
  pedido.arquivo = ui->edtArquivo->text();
  // The report folder is the folder chosen in the list, which need not be the folder of the typed
  // file.
  pedido.pastaRelatorio = pasta();
  pedido.nomeArquivo = ui->Edit1->text();
  pedido.importarCadastros = ui->CkbImportarProfissional->isChecked();
  executa({ui->OK_Button, ui->Saida_Button}, [&] {
    // Built inside the run, so it exists only while the import can call it.
    Tela tela(*this);
    Protegido([&] { importacao::Importa(dm_, estado_, pedido, tela); });
  });
}
