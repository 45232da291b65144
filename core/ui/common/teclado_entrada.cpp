#include "core/ui/common/teclado_entrada.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QChildEvent>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include "core/base/texto.h"

namespace {

bool dentroDeGrade(const QWidget *w, const QWidget *form) {
  for (; w && w != form; w = w->parentWidget())
    if (qobject_cast<const QAbstractItemView *>(w)) return true;
  return false;
}

// The control a key really goes to: the line edit inside a combo or spin box counts
// as that box.
QWidget *controleDe(QWidget *w) {
  if (QWidget *p = w->parentWidget(); p && (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p)))
    return p;
  return w;
}

bool semModificadores(const QKeyEvent *k) {
  return (k->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) == Qt::NoModifier;
}

bool soModificador(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

// A key that would type a character into a line edit.
bool digitaCaractere(const QKeyEvent *k) {
  if (k->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
  const QString t = k->text();
  return !t.isEmpty() && t.at(0).unicode() >= 0x20 && t.at(0).unicode() != 0x7F;
}

bool setasMovem(QWidget *c) {
  if (qobject_cast<QLineEdit *>(c) || qobject_cast<QPushButton *>(c)) return true;
  auto *check = qobject_cast<QCheckBox *>(c);
  return check && !check->autoExclusive();
}

// Pastes into a line edit through its validator before the field cuts the text to its
// maximum length (see FiltraEntrada).
class ColagemFiltrada : public QObject {
 public:
  explicit ColagemFiltrada(QLineEdit *campo) : QObject(campo), campo_(campo) {
    setObjectName(QStringLiteral("ColagemFiltrada"));
    campo->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *obj, QEvent *event) override {
    const QEvent::Type t = event->type();
    if (t != QEvent::KeyPress && t != QEvent::MouseButtonRelease && t != QEvent::ContextMenu && t != QEvent::Drop)
      return false;
    // qobject_cast: a field being destroyed is no longer a line edit.
    if (qobject_cast<QLineEdit *>(obj) != campo_ || campo_->isReadOnly() || !campo_->inputMask().isEmpty())
      return false;
    switch (t) {
      case QEvent::KeyPress:
        if (!static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) return false;
        cola(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        return true;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::MiddleButton ||
            !QGuiApplication::clipboard()->supportsSelection())
          return false;
        campo_->deselect();
        cola(QGuiApplication::clipboard()->text(QClipboard::Selection));
        return true;
      case QEvent::ContextMenu: {
        QMenu *menu = campo_->createStandardContextMenu();
        // The menu's paste is the action wired to the field's paste() (by whichever
        // form of connect the toolkit used); it is rewired to the filtered paste.
        for (QAction *a : menu->actions()) {
          if (!QObject::disconnect(a, &QAction::triggered, campo_, &QLineEdit::paste) &&
              !QObject::disconnect(a, SIGNAL(triggered()), campo_, SLOT(paste())))
            continue;
          connect(a, &QAction::triggered, this, [this] { cola(QGuiApplication::clipboard()->text()); });
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
      }
      case QEvent::Drop: {
        auto *d = static_cast<QDropEvent *>(event);
        // A move inside the field carries text that is in it already.
        if (d->source() == campo_ || !d->mimeData()->hasText()) return false;
        QDragLeaveEvent fim;  // ends the field's drop cursor
        QCoreApplication::sendEvent(campo_, &fim);
        campo_->deselect();
        campo_->setCursorPosition(campo_->cursorPositionAt(d->position().toPoint()));
        cola(d->mimeData()->text());
        d->acceptProposedAction();
        return true;
      }
      default: return false;
    }
  }

 private:
  void cola(QString t) {
    if (const QValidator *v = campo_->validator()) {
      int pos = static_cast<int>(t.size());
      v->validate(t, pos);
    }
    // insert() replaces the selection and cuts the text to the room left.
    if (!t.isEmpty() || campo_->hasSelectedText()) campo_->insert(t);
  }

  QLineEdit *campo_;
};

}  // namespace

TecladoEntrada::TecladoEntrada(QWidget *form) : QObject(form), form_(form) {
  qRegisterMetaType<QWidget *>();  // its signals carry the field, also queued or spied on
  vigia(form_);
  for (QWidget *w : form_->findChildren<QWidget *>()) vigia(w);
}

void TecladoEntrada::vigia(QWidget *w) {
  w->installEventFilter(this);
  if (auto *le = qobject_cast<QLineEdit *>(w))
    connect(le, &QLineEdit::textChanged, this, &TecladoEntrada::textoMudou, Qt::UniqueConnection);
}

void TecladoEntrada::defineAvanco(QLineEdit *campo, Avanco modo) {
  vigia(campo);  // a field added after construction
  avancos_.insert(campo, modo);
}

Avanco TecladoEntrada::avancoDe(const QLineEdit *campo) const { return avancos_.value(campo, avancoPadrao_); }

void TecladoEntrada::textoMudou() {
  auto *campo = qobject_cast<QLineEdit *>(sender());
  if (!campo) return;
  if (tag_ != 0 || avancoDe(campo) != Avanco::AoCompletar) return;
  if (form_->window()->focusWidget() != campo) return;
  if (campo->text().size() == campo->maxLength()) proximoCampo(campo);
}

bool TecladoEntrada::proximoCampo(QWidget *de, bool adiante) {
  QWidget *win = form_->window();
  QWidget *w = de;
  for (;;) {
    w = adiante ? w->nextInFocusChain() : w->previousInFocusChain();
    if (!w || w == de) return false;
    if (w->window() == win && (form_ == w || form_->isAncestorOf(w)) && (w->focusPolicy() & Qt::TabFocus) &&
        !w->focusProxy() && w->isEnabled() && w->isVisibleTo(win)) {
      w->setFocus(adiante ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
}

bool TecladoEntrada::eventFilter(QObject *obj, QEvent *event) {
  if (event->type() == QEvent::ChildAdded) {
    if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child())) vigia(w);
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  // Dialogs owned by the form (message boxes, the look-up) are windows of their own.
  auto *alvo = qobject_cast<QWidget *>(obj);
  if (!alvo || alvo->window() != form_->window()) return false;
  auto *k = static_cast<QKeyEvent *>(event);
  if (soModificador(k->key())) return false;
  tag_ = 0;

  const bool semCtrlAlt = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  QWidget *foco = form_->window()->focusWidget();
  switch (k->key()) {
    case Qt::Key_F1:
      if (!semCtrlAlt) break;
      Q_EMIT teclaF1(foco ? controleDe(foco) : form_);
      return true;
    case Qt::Key_F4:
      if (k->modifiers() & Qt::AltModifier) break;
      Q_EMIT teclaF4();
      return true;
    case Qt::Key_Escape: Q_EMIT teclaEsc(); return true;
    default: break;
  }

  // The keys below act only on the focused control itself, not on a key that a
  // control refused and passed to its parent.
  if (!foco || obj != foco || dentroDeGrade(foco, form_) || !semModificadores(k)) return false;
  QWidget *controle = controleDe(foco);
  switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (enterNoBotao_ == EnterNoBotao::Pressiona && qobject_cast<QPushButton *>(controle)) return false;
      proximoCampo(controle);
      Q_EMIT teclaEnter(controle);
      return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
      if (!setasMovem(controle)) return false;
      proximoCampo(controle, k->key() == Qt::Key_Down);
      return true;
    default: break;
  }
  auto *le = qobject_cast<QLineEdit *>(controle);
  if (le && !le->isReadOnly() && avancoDe(le) == Avanco::TeclaAposCheio && digitaCaractere(k) &&
      texto::Trim(texto::deQString(le->text())).size() >= le->maxLength()) {
    proximoCampo(le);
    return true;
  }
  return false;
}

QValidator::State FiltroPorCaractere::validate(QString &input, int &pos) const {
  // A pasted TAB or line break parts words as a blank does; the field's set decides on it.
  input = texto::ControlesEmBranco(input);
  QString out;
  out.reserve(input.size());
  int novaPos = 0;
  for (qsizetype i = 0; i < input.size(); ++i) {
    const QChar c = input.at(i);
    if (!aceita(c)) continue;
    out.append(c);
    if (i < pos) ++novaPos;
  }
  if (maiuscula_) out = texto::Maiuscula(out);
  input = out;
  pos = novaPos;
  return Acceptable;
}

FiltroEntrada::FiltroEntrada(Conjunto conjunto, bool maiuscula, QObject *parent)
    : FiltroPorCaractere(maiuscula, parent), conjunto_(conjunto) {}

bool FiltroEntrada::aceita(QChar c) const {
  const char16_t u = c.unicode();
  const bool digito = u >= '0' && u <= '9', letra = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
  switch (conjunto_) {
    case Conjunto::Qualquer: return c.category() != QChar::Other_Control;
    case Conjunto::Digitos: return digito;
    case Conjunto::LetrasDigitos: return digito || letra || u == ' ';
    case Conjunto::NomeArquivo: return digito || letra || u == '_' || u == '-';
  }
  return false;
}

void FiltraEntrada(QLineEdit *campo, FiltroEntrada::Conjunto conjunto, bool maiuscula) {
  FiltraEntrada(campo, new FiltroEntrada(conjunto, maiuscula, campo));
}

void FiltraEntrada(QLineEdit *campo, QValidator *filtro) {
  filtro->setParent(campo);
  campo->setValidator(filtro);
  if (!campo->findChild<QObject *>(QStringLiteral("ColagemFiltrada"), Qt::FindDirectChildrenOnly))
    new ColagemFiltrada(campo);
}

void LarguraParaDigitos(QLineEdit *campo, int caracteres) {
  const int n = caracteres < 0 ? campo->maxLength() : caracteres;
  const QFontMetrics fm(campo->font());
  int digito = 0;
  for (char c = '0'; c <= '9'; ++c) digito = std::max(digito, fm.horizontalAdvance(QLatin1Char(c)));
  const QMargins m = campo->textMargins();
  // The edit keeps 2 pixels on each side of the text and one more for the cursor.
  const int texto = digito * n + 2 * 2 + 2 + m.left() + m.right();
  QStyleOptionFrame opt;
  opt.initFrom(campo);
  opt.lineWidth = campo->hasFrame() ? campo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, campo) : 0;
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  opt.features = QStyleOptionFrame::None;
  const QSize s = campo->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(texto, fm.height()), campo);
  campo->setMinimumWidth(s.width());
}

bool AtendeTeclaDaLista(QEvent *evento, const AcoesDaLista &acoes) {
  if (evento->type() != QEvent::ShortcutOverride && evento->type() != QEvent::KeyPress) return false;
  const auto *k = static_cast<QKeyEvent *>(evento);
  const int tecla = k->key();
  const std::function<void()> *acao = tecla == Qt::Key_Escape   ? &acoes.sai
                                      : tecla == Qt::Key_Insert ? &acoes.inclui
                                      : tecla == Qt::Key_Delete ? &acoes.exclui
                                                                : nullptr;
  if (!acao) return false;
  if ((k->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) != Qt::NoModifier) return false;
  if (evento->type() == QEvent::ShortcutOverride) {
    evento->accept();  // the search field does not take the key for itself
    return true;
  }
  if (*acao) (*acao)();
  return true;
}
