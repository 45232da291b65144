#include "core/ui/common/controle_saida.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "core/base/mensagem.h"
#include "core/ui/common/teclado_entrada.h"

namespace {
bool contem(const QWidget *externo, const QWidget *w) { return externo == w || externo->isAncestorOf(w); }

// Sets a flag for the life of the object.
class Marca {
 public:
  explicit Marca(bool &flag) : flag_(flag) { flag_ = true; }
  ~Marca() { flag_ = false; }
  Marca(const Marca &) = delete;
  Marca &operator=(const Marca &) = delete;

 private:
  bool &flag_;
};
}  // namespace

ControleSaida::ControleSaida(TecladoEntrada &teclado)
    : QObject(teclado.form()), teclado_(teclado), form_(teclado.form()) {
  connect(qApp, &QApplication::focusChanged, this, &ControleSaida::focoMudou);
}

void ControleSaida::defineVerificacao(QWidget *campo, std::function<bool()> verificacao, Opcoes opcoes) {
  verificacoes_.insert(campo, Verificacao{std::move(verificacao), std::move(opcoes)});
}

QWidget *ControleSaida::campoDe(QWidget *w) const {
  for (; w && w != form_; w = w->parentWidget())
    if (verificacoes_.contains(w)) return w;
  return nullptr;
}

bool ControleSaida::pula(const Verificacao &v, QWidget *agora) const {
  const QList<QWidget *> &botoes = v.opcoes.pulam.isEmpty() ? botoesSaida_ : v.opcoes.pulam;
  for (const QWidget *b : botoes)
    if (b && contem(b, agora)) return true;
  return false;
}

void ControleSaida::defineEntrada(QWidget *campo, std::function<void()> entrada) {
  entradas_.insert(campo, std::move(entrada));
}

void ControleSaida::entra(QWidget *foco, QWidget *antes) {
  for (QWidget *w = foco; w && w != form_; w = w->parentWidget()) {
    const auto it = entradas_.constFind(w);
    if (it == entradas_.constEnd()) continue;
    if (!contem(w, antes) && *it) (*it)();  // a move inside the field is no entry
    return;
  }
}

void ControleSaida::focoMudou(QWidget *antes, QWidget *agora) {
  if (verificando_ || !antes || !agora || agora->window() != form_->window() || !contem(form_, agora)) return;
  // Coming back from another window (a message box, the look-up) is neither an exit
  // nor an entry.
  if (!contem(form_, antes)) return;
  QWidget *campo = campoDe(antes);
  if (campo && !contem(campo, agora)) {
    const Verificacao v = verificacoes_.value(campo);  // a copy: the check may replace its entry
    if (v.opcoes.aoSair) v.opcoes.aoSair();
    if ((v.opcoes.mesmoComTag || teclado_.tag() == 0) && !pula(v, agora)) {
      bool aceito = false;
      {
        Marca marca(verificando_);
        // A check that raises (a database error) refuses the value after the error box.
        Protegido([&] { aceito = v.verifica(); });
        if (!aceito) {
          QWidget *foco = form_->window()->focusWidget();
          // The check may have placed the focus on another control itself; otherwise
          // back to the field, its text selected as when the operator enters it.
          if (!foco || foco == agora || !contem(form_, foco)) campo->setFocus(Qt::TabFocusReason);
        }
      }
      if (!aceito) {
        // The mouse press that moved the focus is delivered after this handler
        // returns: swallow the mouse buttons until the event loop runs again.
        cancelaClique_ = agora;
        qApp->installEventFilter(this);
        QTimer::singleShot(0, this, [this] {
          cancelaClique_ = nullptr;
          qApp->removeEventFilter(this);
        });
        return;
      }
    }
  }
  // The check may have moved the focus on by itself: the entry is the focused control's.
  QWidget *foco = form_->window()->focusWidget();
  if (foco && contem(form_, foco) && !(campo && contem(campo, foco))) entra(foco, antes);
}

bool ControleSaida::eventFilter(QObject *obj, QEvent *event) {
  if (!cancelaClique_) return false;
  const QEvent::Type t = event->type();
  if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick)
    return false;
  auto *w = qobject_cast<QWidget *>(obj);
  return w && w->window() == form_->window();
}
