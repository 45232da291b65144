#pragma once
// The field-exit checks of an entry screen, run in one place for every screen.
//
// A check runs when its field loses the focus to another control of the same screen.
// It does not run when
//   - the focus goes to one of the skip buttons (the screen's "Sair" and "Gravar", set
//     once by defineBotoesSaida, or the field's own list),
//   - the focus goes to another window (a message box, the F1 look-up dialog) or
//     nowhere, nor when it comes back from there,
//   - the form's Tag (TecladoEntrada::tag) is 1, unless the field asks otherwise,
//   - another check is running (a focus change that a check causes runs no check).
// A check answers false to refuse the value, after showing its own message. The
// focus then goes back to the field, unless the check has put it on another control
// of the screen itself; and the mouse click that took the focus away is cancelled, so
// a refused value never lets a button's action run.
//
// A field may also have on-enter work (defineEntrada). It runs when the focus comes to
// the field from another control of the same screen, and only once the check of the
// control it left has accepted (or did not run): a refused value leaves the screen's
// state as it was before the focus moved. Coming back from another window is no entry.
//
// Owned by the form (a QObject child); build it after the TecladoEntrada of the form.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class TecladoEntrada;

class ControleSaida : public QObject {
  Q_OBJECT
 public:
  explicit ControleSaida(TecladoEntrada &teclado);

  // The controls that skip every check whose field names none of its own.
  void defineBotoesSaida(const QList<QWidget *> &botoes) { botoesSaida_ = botoes; }

  struct Opcoes {
    // Skip controls of this field instead of the screen's ones (empty: the screen's).
    QList<QWidget *> pulam;
    // Runs even while Tag is 1.
    bool mesmoComTag = false;
    // Runs whenever the focus leaves the field for another control of the screen,
    // before the skip rules and the check (so also while Tag is 1 or towards a skip
    // button); not when a refusal elsewhere takes the focus back through the field.
    std::function<void()> aoSair = {};
  };
  // Sets the check of `campo` (replacing any earlier one). `campo` may be any control;
  // the focus leaving a widget inside it (the edit of a combo box) counts as leaving it.
  void defineVerificacao(QWidget *campo, std::function<bool()> verificacao, Opcoes opcoes);
  void defineVerificacao(QWidget *campo, std::function<bool()> verificacao) {
    defineVerificacao(campo, std::move(verificacao), Opcoes{});
  }
  // Sets the on-enter work of `campo` (replacing any earlier one); it runs whatever
  // the Tag.
  void defineEntrada(QWidget *campo, std::function<void()> entrada);

 protected:
  bool eventFilter(QObject *obj, QEvent *event) override;

 private:
  struct Verificacao {
    std::function<bool()> verifica;
    Opcoes opcoes;
  };
  void focoMudou(QWidget *antes, QWidget *agora);
  QWidget *campoDe(QWidget *w) const;
  void entra(QWidget *foco, QWidget *antes);
  bool pula(const Verificacao &v, QWidget *agora) const;

  TecladoEntrada &teclado_;
  QWidget *form_;
  QList<QWidget *> botoesSaida_;
  QHash<QWidget *, Verificacao> verificacoes_;
  QHash<QWidget *, std::function<void()>> entradas_;
  bool verificando_ = false;
  // The control whose mouse click is being cancelled after a refusal (until the
  // event loop next runs).
  QPointer<QWidget> cancelaClique_;
};
