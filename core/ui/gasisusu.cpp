/*
 * Edits the users and, for the selected user, the marks on the option list. The first show fills
 * the user box and the options, then CarregaMarcas loads the selected user's marks into
 * OpcoesModel. The grid shows those rows, and AlternaLinha toggles them in memory. Nothing is
 * written until Gravar saves the marks for the user then selected. nomes_ holds the raw names in
 * the box's order, which lets UsuarioSelecionado map the box index back to a name.
 */
#include "core/ui/gasisusu.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>

#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/ui/sisusu02.h"
#include "core/ui/sisusu03.h"
#include "ui_gasisusu.h"

// The options grid over the rows of the logic; the header row stays empty.
class OpcoesModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Public so that the screen can change marks in place. After such a change it must call
  // marcasMudaram or linhaMudou so that the grid repaints.
  std::vector<usuarios::Opcao> opcoes;

  void redefine(std::vector<usuarios::Opcao> novas) {
    beginResetModel();
    opcoes = std::move(novas);
    endResetModel();
  }
  void marcasMudaram() {
    // Only column 0, the mark, is signalled, since only the marks change between resets.
    if (!opcoes.empty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0));
  }
  void linhaMudou(int linha) { Q_EMIT dataChanged(index(linha, 0), index(linha, 0)); }

  int rowCount(const QModelIndex &parent = {}) const override {
    // A flat table: an item with a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(opcoes.size());
  }
  int columnCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : TF_GASISUSU::NumColunas;
  }
  QVariant data(const QModelIndex &idx, int role) const override {
    if (!idx.isValid() || role != Qt::DisplayRole) return {};
    const usuarios::Opcao &o = opcoes[static_cast<size_t>(idx.row())];
    switch (idx.column()) {
      case TF_GASISUSU::ColMarca: return texto::paraQString(o.marca);
      case TF_GASISUSU::ColTexto: return texto::paraQString(o.texto);
      case TF_GASISUSU::ColModulo: return texto::paraQString(o.modulo);
      case TF_GASISUSU::ColRotina: return texto::paraQString(o.rotina);
      case TF_GASISUSU::ColFuncao: return texto::paraQString(o.funcao);
      default: return {};
    }
  }
  QVariant headerData(int, Qt::Orientation, int role) const override {
    // Every header cell is an empty string, in both orientations, so the headers show neither
    // numbers nor names.
    return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
  }
};

TF_GASISUSU::TF_GASISUSU(TRUX_Data_Module &dm, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_GASISUSU>()), cadastro_(dm), modelo_(new OpcoesModel(this)) {
  ui->setupUi(this);
  ui->Opcoes_StringGrid->setModel(modelo_);
  // The module, routine and function columns stay in the model but are hidden; only the mark and
  // the text show.
  for (int c : {ColModulo, ColRotina, ColFuncao}) ui->Opcoes_StringGrid->setColumnHidden(c, true);
  ui->Opcoes_StringGrid->horizontalHeader()->setSectionResizeMode(ColMarca, QHeaderView::ResizeToContents);
  ui->Usuario_ComboBox->installEventFilter(this);
  ui->Opcoes_StringGrid->installEventFilter(this);

  connect(ui->Usuario_ComboBox, &QComboBox::currentIndexChanged, this, &TF_GASISUSU::CarregaMarcas);
  connect(ui->Opcoes_StringGrid, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex &idx) { AlternaLinha(idx.row()); });
  connect(ui->btnGravar, &QPushButton::clicked, this, &TF_GASISUSU::Gravar);
  connect(ui->ADICIONAR_BUTTON, &QPushButton::clicked, this, &TF_GASISUSU::Adicionar);
  connect(ui->ALTERA_BUTTON, &QPushButton::clicked, this, &TF_GASISUSU::AlteraSenha);
  connect(ui->ELIMINAR_BUTTON, &QPushButton::clicked, this, &TF_GASISUSU::Eliminar);
  connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::reject);
  AtualizaBotoes();
}

TF_GASISUSU::~TF_GASISUSU() = default;

void TF_GASISUSU::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Loading happens on the first show only; later shows keep what is on screen.
  if (ativado_) return;
  ativado_ = true;
  Ativa();
}

void TF_GASISUSU::Ativa() {
  Protegido([this] {
    PreencheUsuarios();
    modelo_->redefine(cadastro_.Opcoes());
    CarregaMarcas();
  });
}

bool TF_GASISUSU::eventFilter(QObject *obj, QEvent *event) {
  const bool tecla = event->type() == QEvent::KeyPress;
  const int key = tecla ? static_cast<QKeyEvent *>(event)->key() : 0;
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (obj == ui->Usuario_ComboBox) {
    // Keys typed into the box are dropped but Enter; Tab and Esc belong to the window.
    const bool daJanela = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape;
    // Returning true swallows the key, so typing cannot change the selected user.
    if (tecla && !enter && !daJanela) return true;
    // Entering or leaving the box from another control of this screen; the window
    // losing or regaining the activation (a prompt, a message box) is neither.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
      const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
      // Moving between controls reloads the marks. Activation changes caused by a prompt or
      // message box, such as Gravar's Confirma, are left out so that they do not reload the marks.
      if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) CarregaMarcas();
    }
  } else if (obj == ui->Opcoes_StringGrid && tecla && enter) {
    AlternaLinha(ui->Opcoes_StringGrid->currentIndex().row());
    return true;
  }
  return QDialog::eventFilter(obj, event);
}

void TF_GASISUSU::PreencheUsuarios() {
  nomes_ = cadastro_.ListaUsuarios();
  {
    const QSignalBlocker bloqueio(ui->Usuario_ComboBox);
    ui->Usuario_ComboBox->clear();
    for (const QByteArray &n : nomes_) ui->Usuario_ComboBox->addItem(texto::paraQString(n));
    // Signals are blocked during the refill, so CarregaMarcas does not run halfway through.
    // Callers load the marks themselves afterwards, as Ativa and Eliminar do.
    ui->Usuario_ComboBox->setCurrentIndex(nomes_.empty() ? -1 : 0);
  }
  AtualizaBotoes();
}

QByteArray TF_GASISUSU::UsuarioSelecionado() const {
  const int i = ui->Usuario_ComboBox->currentIndex();
  // An index of -1, or one beyond nomes_, gives an empty name. Every action below treats an empty
  // name as no user.
  return i >= 0 && static_cast<size_t>(i) < nomes_.size() ? nomes_[static_cast<size_t>(i)] : QByteArray();
}

void TF_GASISUSU::AtualizaBotoes() {
  // Gravar, ALTERA and ELIMINAR need a selected user; ADICIONAR and Sair stay enabled.
  const bool temUsuario = ui->Usuario_ComboBox->currentIndex() >= 0;
  for (QPushButton *b : {ui->btnGravar, ui->ALTERA_BUTTON, ui->ELIMINAR_BUTTON}) b->setEnabled(temUsuario);
}

void TF_GASISUSU::CarregaMarcas() {
  // Before the first show the options are not loaded, so signals raised during setup are ignored.
  if (!ativado_) return;
  AtualizaBotoes();
  Protegido([this] {
    const QByteArray usuario = UsuarioSelecionado();
    if (usuario.isEmpty()) {
      // With no user, every mark becomes a single space, so the grid shows no marks.
      for (usuarios::Opcao &o : modelo_->opcoes) o.marca = " ";
    } else {
      cadastro_.CarregaMarcas(usuario, modelo_->opcoes);
    }
    modelo_->marcasMudaram();
  });
}

void TF_GASISUSU::AlternaLinha(int linha) {
  if (linha < 0 || linha >= modelo_->rowCount()) return;
  // This only changes the row in memory; Gravar is what writes it.
  usuarios::AlternaMarca(modelo_->opcoes[static_cast<size_t>(linha)]);
  modelo_->linhaMudou(linha);
}

void TF_GASISUSU::Gravar() {
  const QByteArray usuario = UsuarioSelecionado();
  if (usuario.isEmpty()) return;
  if (!Confirma(QString::fromUtf8("Deseja Gravar as Alterações?"))) return;
  // Writes the marks as they are shown, for the user selected at the time of the click.
  Protegido([&] { cadastro_.GravaMarcas(usuario, modelo_->opcoes); });
}

void TF_GASISUSU::Adicionar() {
  TF_SISUSU03 prompt(this);
  if (prompt.exec() != QDialog::Accepted) return;
  Protegido([&] {
    const auto r = cadastro_.AdicionaUsuario(prompt.Usuario(), prompt.Senha());
    if (r != usuarios::ResultadoInclusao::Incluido) {
      MostraAviso(usuarios::TextoResultado(r));
      return;
    }
    // The stored name comes from NomeUsuario applied to the typed name, not the raw text, and the
    // box shows that same form.
    nomes_.push_back(usuarios::NomeUsuario(prompt.Usuario()));
    // The first user of an empty box becomes its selection and loads its (empty) marks.
    ui->Usuario_ComboBox->addItem(texto::paraQString(nomes_.back()));
    AtualizaBotoes();
  });
}

void TF_GASISUSU::AlteraSenha() {
  const QByteArray usuario = UsuarioSelecionado();
  if (usuario.isEmpty()) return;
  TF_SISUSU02 prompt(this);
  // A cancelled prompt, or a blank new password, changes nothing.
  if (prompt.exec() != QDialog::Accepted || texto::EmBranco(prompt.NovaSenha())) return;
  Protegido([&] { cadastro_.AlteraSenha(usuario, prompt.NovaSenha()); });
}

void TF_GASISUSU::Eliminar() {
  const QByteArray usuario = UsuarioSelecionado();
  if (usuario.isEmpty()) return;
  if (!Confirma(QString::fromUtf8("Confirma Exclusão do Usuário?"))) return;
  Protegido([&] {
    cadastro_.EliminaUsuario(usuario);
    // The box is rebuilt and its first user selected. The refill sends no signal, so CarregaMarcas
    // must be called explicitly to load that user's marks.
    PreencheUsuarios();
    CarregaMarcas();
  });
}
