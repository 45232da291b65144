/*
 * Shows the patient list in a grid whose model is a ModeloOrdenavel over the row set CdsPaciente.
 * Each filter change reloads CdsPaciente through ::FiltraPacientes, using the edit's text and
 * porCns_, then drops the sort and makes the first row current. Inclusion, editing and deletion
 * reload with the current text afterwards. The event filter, installed on the screen and its
 * children at construction, sends list keys to close, include and delete, and steps aside while
 * the export runs.
 */
#include "registers/ui/frm_lst_paciente.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>

#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/db/data_module.h"
#include "core/rules/mensagem_erro.h"
#include "core/ui/common/teclado_entrada.h"
#include "registers/arquivo_paciente.h"
#include "registers/cadastro_paciente.h"
#include "registers/ui/frm_cad_paciente.h"
#include "registers/ui/ordena_por_coluna.h"
#include "ui_frm_lst_paciente.h"

namespace {

// The grid's columns: the list's field and its title.
struct ColunaGrade {
  const char *campo;
  const char *titulo;
};
// The order here is the grid's column order; each field is looked up by name in the freshly read
// row set on every reload.
constexpr ColunaGrade kColunas[] = {
    {"CNS", "CNS"},
    {"NOME", "Nome"},
    {"SEXO", "Sexo"},
    {"DT_NASC", "Dt. Nascimento"},
    {"NACIONALIDADE", "Nacionalidade"},
    {"IBGE", "Municipio"},
    {"RACA", "Raça"},
    {"ETNIA", "Etnia"},
    {"CEPPCN", "CEP"},
    {"CO_LOGRAD", "Cod. Logradouro"},
    {"LOGPCN", "Endereço"},
    {"NUMPCN", "Número"},
    {"CPLPCN", "Complemento"},
    {"BAIRRO_PCNTE", "Bairro"},
    {"DDTEL_PCNTE", "DD - TEL"},
    {"TEL_PCNTE", "Telefone"},
    {"EMAIL_PCNTE", "E-mail"},
};

// Installs the filter on w and on every widget below it that exists at this moment; widgets
// created later are not covered.
void InstalaEm(QObject *filtro, QWidget *w) {
  w->installEventFilter(filtro);
  for (QWidget *c : w->findChildren<QWidget *>()) c->installEventFilter(filtro);
}

}  // namespace

TFrmLstPaciente::TFrmLstPaciente(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent)
    : DialogoDeExecucao(parent, AoFechar::Para), ui(std::make_unique<Ui::TFrmLstPaciente>()), dm_(dm), estado_(estado) {
  ui->setupUi(this);
  FiltraEntrada(ui->EdtDescricao, FiltroEntrada::Conjunto::Qualquer, true);
  DsPaciente = new ModeloOrdenavel(this);
  ui->GrdPaciente->setModel(DsPaciente);
  ui->GrdPaciente->horizontalHeader()->setSectionsClickable(true);

  connect(ui->CmbFiltro, &QComboBox::currentIndexChanged, this, &TFrmLstPaciente::CmbFiltroChange);
  connect(ui->EdtDescricao, &QLineEdit::textChanged, this,
          [this](const QString &t) { FiltraPacientes(texto::deQString(t)); });
  connect(ui->btnIncluir, &QPushButton::clicked, this, &TFrmLstPaciente::btnIncluirClick);
  connect(ui->BitBtn1, &QPushButton::clicked, this, &TFrmLstPaciente::BitBtn1Click);
  connect(ui->btnSair, &QPushButton::clicked, this, &TFrmLstPaciente::reject);
  connect(ui->GrdPaciente, &QTableView::doubleClicked, this, &TFrmLstPaciente::GrdPacienteDblClick);
  connect(ui->GrdPaciente->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int coluna) { OrdenaPorColuna(CdsPaciente, coluna, ui->GrdPaciente); });
  InstalaEm(this, this);

  // LimpaFiltro blocks the signals, so the first load has to be requested explicitly, with empty
  // text.
  LimpaFiltro();
  FiltraPacientes({});
}

TFrmLstPaciente::~TFrmLstPaciente() = default;

void TFrmLstPaciente::LimpaFiltro() {
  // Blocking both widgets keeps the clear and the index change from each starting a reload.
  const QSignalBlocker b1(ui->CmbFiltro);
  const QSignalBlocker b2(ui->EdtDescricao);
  ui->EdtDescricao->clear();
  // Index 1 is not the card filter (only index 0 is, as CmbFiltroChange shows), hence porCns_ is
  // false.
  ui->CmbFiltro->setCurrentIndex(1);
  porCns_ = false;
  ui->LblFiltro->setText(ui->CmbFiltro->currentText());
}

void TFrmLstPaciente::CmbFiltroChange(int item) {
  {
    // Clearing with signals blocked avoids a reload from textChanged before porCns_ holds its new
    // value.
    const QSignalBlocker b(ui->EdtDescricao);
    ui->EdtDescricao->clear();
  }
  porCns_ = item == 0;
  ui->LblFiltro->setText(ui->CmbFiltro->currentText());
  // The emptied search box selects every patient; the list must show that.
  Recarrega();
}

void TFrmLstPaciente::FiltraPacientes(const QByteArray &texto) {
  Protegido([&] {
    RowSet novas = ::FiltraPacientes(dm_, texto, porCns_);
    std::vector<int> colunas;
    QStringList titulos;
    for (const ColunaGrade &c : kColunas) {
      colunas.push_back(novas.columnIndex(c.campo));
      titulos << QString::fromUtf8(c.titulo);
    }
    // The column indexes are taken from the new rows before they replace CdsPaciente. The sort
    // state is then dropped, because the fresh rows come in query order.
    CdsPaciente = std::move(novas);
    DsPaciente->semOrdem();
    DsPaciente->setRowSet(&CdsPaciente, colunas, titulos);
    if (CdsPaciente.rowCount() > 0) ui->GrdPaciente->setCurrentIndex(DsPaciente->index(0, 0));
  });
}

void TFrmLstPaciente::Recarrega() { FiltraPacientes(texto::deQString(ui->EdtDescricao->text())); }

void TFrmLstPaciente::MostraCadastro(TFrmCadPaciente &tela) { tela.exec(); }

void TFrmLstPaciente::btnIncluirClick() {
  {
    TFrmCadPaciente tela(dm_, estado_, this);
    tela.modo = TFrmCadPaciente::Modo::Inclusao;
    MostraCadastro(tela);
  }
  Recarrega();
}

void TFrmLstPaciente::GrdPacienteDblClick() {
  const int r = ui->GrdPaciente->currentIndex().row();
  // Guards against no current row (-1) and rows beyond the list.
  if (r < 0 || r >= CdsPaciente.rowCount()) return;
  auto t = [&](const char *c) {
    const fb::Value v = CdsPaciente.value(r, c);
    // A null field becomes an empty byte array; any other field is trimmed.
    return v.isNull() ? QByteArray() : texto::Trim(v.asText());
  };
  Paciente p;
  p.ID_CADCNS = static_cast<int>(CdsPaciente.value(r, "ID_CADCNS").asInteger());
  p.CNS = t("CNS");
  p.NOME = t("NOME");
  p.DTNASC = t("DTNASC");
  p.SEXO = t("SEXO");
  p.IBGE = t("IBGE");
  p.NACIONALIDADE = t("NACIONALIDADE");
  p.RACA = t("RACA");
  p.ETNIA = t("ETNIA");
  p.CO_LOGRAD = t("CO_LOGRAD");
  p.CEPPCN = t("CEPPCN");
  p.LOGPCN = t("LOGPCN");
  p.NUMPCN = t("NUMPCN");
  p.CPLPCN = t("CPLPCN");
  p.BAIRRO_PCNTE = t("BAIRRO_PCNTE");
  p.DDTEL_PCNTE = t("DDTEL_PCNTE");
  p.TEL_PCNTE = t("TEL_PCNTE");
  p.EMAIL_PCNTE = t("EMAIL_PCNTE");
  {
    TFrmCadPaciente tela(dm_, estado_, this);
    tela.CarregaPaciente(p);
    MostraCadastro(tela);
  }
  Recarrega();
}

void TFrmLstPaciente::ExcluiPaciente() {
  const int r = ui->GrdPaciente->currentIndex().row();
  if (r < 0 || r >= CdsPaciente.rowCount()) return;
  // Only an explicit S deletes; any other answer keeps the patient.
  if (ConfirmaNaoPadrao("Deseja excluir cadastro de Paciente?") != "S") return;
  const QByteArray cns = CdsPaciente.value(r, "CNS").asText();
  const QByteArray nome = CdsPaciente.value(r, "NOME").asText();
  Protegido([&] {
    // The deletion and its commit run in the same Protegido call, so a failed deletion skips the
    // commit.
    ExcluiPacientes(dm_, cns, nome);
    dm_.commit();
  });
  Recarrega();
}

void TFrmLstPaciente::BitBtn1Click() {
  PedidoMensagem pergunta;
  pergunta.tipo = TipoMensagem::Informacao;
  pergunta.texto = QString::fromUtf8("Atenção, deseja realmente fazer exportações dos dados!");
  pergunta.botoes = Botao::Ok | Botao::Cancelar;
  pergunta.padrao = Botao::Ok;
  pergunta.escape = Botao::Cancelar;
  if (Mensagem(pergunta) != Botao::Ok) return;
  QFileDialog dlg(this);
  dlg.setObjectName(QStringLiteral("SavePaciente"));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setNameFilter(QStringLiteral("*.txt"));
  dlg.setDirectory(PastaPrograma());
  dlg.selectFile(QStringLiteral("ExpPaciente.txt"));
  // Published only while exec runs, so SavePaciente() returns the dialog during that time and
  // nullptr otherwise.
  savePaciente_ = &dlg;
  const bool escolhido = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
  savePaciente_ = nullptr;
  if (!escolhido) return;
  const QString arquivo = dlg.selectedFiles().front();
  // These widgets are handed to executa for the export, and testaParada is passed so the writing
  // can be stopped.
  executa({ui->btnIncluir, ui->BitBtn1, ui->GrdPaciente, ui->EdtDescricao, ui->CmbFiltro},
          [&] { Protegido([&] { ExportaPacientes(dm_, arquivo, testaParada()); }); });
}

bool TFrmLstPaciente::eventFilter(QObject *obj, QEvent *event) {
  // While the file is written the list's keys wait; Esc still reaches the close.
  if (emExecucao()) return QDialog::eventFilter(obj, event);
  return AtendeTeclaDaLista(event,
                            {[this] { reject(); }, [this] { btnIncluirClick(); }, [this] { ExcluiPaciente(); }}) ||
         QDialog::eventFilter(obj, event);
}
