/*
 * Runs the export screen. On first show it reads the control row, shows the export folder and the
 * competence month as the files' extension, and hides the two-file names when they cannot be used.
 * The name fields switch which group is visible, so one-file and two-file names exclude each
 * other. "&Exportar" builds a PedidoExportacao from the visible names and runs exporta::Exporta
 * under executa. It passes a Tela that maps the progress bars, the backup and the report viewer
 * onto this screen, and a completed export closes the dialog.
 */
#include "exchange/ui/f_exp_rux.h"

#include <QPushButton>

#include "core/base/funcoes_padrao.h"
#include "core/rules/funcoes_banco.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/ui/frm_backup_restore.h"
#include "core/ui/common/seletor_pasta.h"
#include "core/ui/common/teclado_entrada.h"
#include "exchange/exporta.h"
#include "exchange/ui/andamento_barra.h"
#include "exchange/ui/f_imp_relexp.h"
#include "ui_f_exp_rux.h"

// What the export asks of the screen.
class TFExp_RUX::Tela : public exporta::TelaExportacao {
 public:
  // The stop flag is held by reference, so a close request made after construction still reaches
  // the consistency pass.
  explicit Tela(TFExp_RUX &t) : t_(t), consiste_(*t.ui->Consiste_Gauge, t.pedidoParar()) {}
  AndamentoConsistencia &andamentoConsistencia() override { return consiste_; }
  exporta::AndamentoGravacao andamentoGravacao() override {
    QProgressBar *g = t_.ui->Gauge1;
    // A zero maximum becomes 1 so the bar stays empty instead of busy, positions are clamped into
    // the range, and testaParada() lets the writer see a stop.
    return {[g](int maximo) {
              g->setRange(0, std::max(1, maximo));
              g->setValue(0);
            },
            [g](int posicao) { g->setValue(std::clamp(posicao, 0, g->maximum())); }, t_.testaParada()};
  }
  void fazBackup() override {
    TFRM_BACKUP_RESTORE f(t_.dm_, &t_);
    // Offered for a backup only: restoring from this screen is disabled.
    f.btnRestaure()->setEnabled(false);
    f.exec();
  }
  void mostraRelatorio(const QString &caminho) override {
    TFImp_Relexp v(caminho, &t_);
    v.exec();
  }

 private:
  TFExp_RUX &t_;
  AndamentoBarra consiste_;
};

TFExp_RUX::TFExp_RUX(TRUX_Data_Module &dm, const EstadoTrabalho &estado, const QByteArray &versaoKitRotulo,
                     QWidget *parent)
    : DialogoDeExecucao(parent), dm_(dm), estado_(estado), versaoKitRotulo_(versaoKitRotulo),
      ui(std::make_unique<Ui::TFExp_RUX>()) {
  ui->setupUi(this);
  seletor_ = new SeletorPasta(ui->Drive_DriveComboBox, ui->Pasta_DirectoryListBox, this);
  for (QLineEdit *e : {ui->NomeArq_Edit, ui->ArqPAB_Edit, ui->ArqOutros_Edit}) {
    // A validator, so that a pasted "/" or ".." never reaches the file name.
    FiltraEntrada(e, FiltroEntrada::Conjunto::NomeArquivo);
    connect(e, &QLineEdit::textChanged, this, &TFExp_RUX::NomeArq_EditKeyUp);
  }
  connect(ui->btnIncluir, &QPushButton::clicked, this, &TFExp_RUX::btnIncluirClick);
  connect(ui->btnSair, &QPushButton::clicked, this, &TFExp_RUX::close);
  connect(ui->Saida_Button, &QPushButton::clicked, this, &TFExp_RUX::close);
}

TFExp_RUX::~TFExp_RUX() = default;

QString TFExp_RUX::pasta() const { return seletor_->pasta(); }
void TFExp_RUX::mostraPasta(const QString &folder) { seletor_->mostraPasta(folder); }

void TFExp_RUX::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Once: the message boxes and the backup screen of the export show it again.
  if (!ativado_) {
    ativado_ = true;
    Protegido([this] { FormActivate(); });
  }
}

void TFExp_RUX::FormActivate() {
  const exporta::ControleExportacao c = exporta::LeControle(dm_);
  // On a control error the export button stays disabled and nothing else is set up.
  if (!c.erro.isEmpty()) {
    ui->btnIncluir->setEnabled(false);
    MostraErro(c.erro);
    return;
  }
  mostraPasta(exporta::PastaExporta());
  const QString extensao = "." + texto::paraQString(MesCompetencia(dm_));
  for (QLabel *l : {ui->Extensao_Label, ui->Extensao2_Label, ui->Extensao3_Label}) l->setText(extensao);
  // When the two-file export is unavailable, its labels say why and its name fields are hidden,
  // which also keeps their names out of the request.
  if (!exporta::DoisArquivosDisponiveis(dm_)) {
    ui->Label3->setText(QString::fromUtf8("NÃO EXISTE PROCEDIMENTOS"));
    ui->Label5->setText(QStringLiteral("PAB E/OU MAC/FAEC"));
    for (QWidget *w : std::initializer_list<QWidget *>{ui->ArqPAB_Edit, ui->ArqOutros_Edit, ui->Extensao2_Label,
                                                       ui->Extensao3_Label})
      w->hide();
  }
}

void TFExp_RUX::NomeArq_EditKeyUp() {
  // A one-file name hides the two-file group and a two-file name hides the one-file group;
  // clearing the names shows both again.
  ui->doisArquivos_GroupBox2->setVisible(ui->NomeArq_Edit->text().trimmed().isEmpty());
  ui->umArquivo_GroupBox->setVisible(ui->ArqPAB_Edit->text().trimmed().isEmpty() &&
                                     ui->ArqOutros_Edit->text().trimmed().isEmpty());
}

void TFExp_RUX::btnIncluirClick() {
  exporta::PedidoExportacao pedido;
  pedido.pasta = pasta();
  pedido.versaoKitRotulo = versaoKitRotulo_;
  pedido.nomeUm = texto::deQString(ui->NomeArq_Edit->text());
  // A hidden group's name is not part of the export.
  if (ui->ArqPAB_Edit->isVisibleTo(this)) pedido.nomePab = texto::deQString(ui->ArqPAB_Edit->text());
  if (ui->ArqOutros_Edit->isVisibleTo(this)) pedido.nomeOutros = texto::deQString(ui->ArqOutros_Edit->text());
  bool concluida = false;
  executa({ui->btnIncluir}, [&] {
    Tela tela(*this);
    // Protegido shows an error from the export in the error box; concluida then stays false and
    // the screen stays open.
    Protegido([&] { concluida = exporta::Exporta(dm_, estado_, pedido, tela); });
  });
  // After the export the screen closes (a stop during it closes it too).
  if (concluida) QDialog::accept();
}
