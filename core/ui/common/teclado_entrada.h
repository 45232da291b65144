#pragma once
// The keyboard scheme shared by every entry screen, and the input filters of its
// fields.
//
// TecladoEntrada watches one screen (the form and every widget in it) and gives:
//   Enter          the key is consumed and the focus moves to the next control of the
//                  tab order, then teclaEnter(field) - also when an exit check sent the
//                  focus back; on a push button see EnterNoBotao;
//   Down / Up      from a line edit, push button or check box: next / previous control
//                  (combo boxes, spin boxes and radio buttons keep their arrows);
//   F1             teclaF1(field) - the screen opens its look-up;
//   F4             teclaF4() - the screen saves; the focus stays, so no exit check runs;
//                  not while Alt is held (Alt+F4 closes the window);
//   Esc            teclaEsc() - the screen asks or closes; the dialog never closes by itself;
//   a full field   see Avanco: the field moves on by itself.
// Grids (item views and their cell editors) keep Enter and the arrows for themselves;
// F1, F4 and Esc reach the screen from there as well. Ctrl+C, Ctrl+V and the editing
// keys are left alone. Dialogs owned by the form (message boxes, the look-up) are
// other windows and are not touched.
//
// The form's Tag: 1 while the program itself fills fields, so that the exit checks
// (ControleSaida) and the automatic advance do nothing meanwhile; every key pressed in
// the screen (but a lone modifier) sets it back to 0 before the key acts. It starts at 0.
//
// A screen that needs a key of its own (say F8) installs its own event filter on the
// field after building this object: Qt calls the filter installed last first.
//
// Build it after setupUi(); widgets added to the form later get the keys as well (a
// line edit added later advances once defineAvanco names it). It is owned by the form
// (a QObject child).

#include <QObject>
#include <QValidator>
#include <QHash>
#include <functional>

class QEvent;
class QLineEdit;
class QWidget;

// How a line edit moves on once it holds as many characters as its maxLength.
enum class Avanco {
  Nenhum,
  // As soon as a change leaves the text at its maximum length, while the field is the
  // screen's focused control and Tag is 0 (also for text put in by a look-up).
  AoCompletar,
  // When the trimmed text already has the maximum length, a key that types a
  // character moves the focus on and the character is dropped; Backspace, Delete,
  // arrows, Tab and shortcuts act as usual.
  TeclaAposCheio,
};

// What Enter does on a push button.
enum class EnterNoBotao {
  // Presses it, as in a dialog whose buttons end it.
  Pressiona,
  // Moves on like any other control, so an operator typing along the tab order never
  // presses a button by the way (nor stays on one); Space or a click presses it.
  Avanca,
};

class TecladoEntrada : public QObject {
  Q_OBJECT
 public:
  explicit TecladoEntrada(QWidget *form);

  QWidget *form() const { return form_; }

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // The advance of every line edit of the form that has none of its own (default Nenhum).
  void defineAvancoPadrao(Avanco modo) { avancoPadrao_ = modo; }
  // The advance of one field (overrides the default; Nenhum detaches it).
  void defineAvanco(QLineEdit *campo, Avanco modo);

  // Enter on a push button (default Pressiona).
  void defineEnterNoBotao(EnterNoBotao modo) { enterNoBotao_ = modo; }

  // Moves the focus from `de` to the next (or previous) control of the screen's tab
  // order that can take it, as Enter and the arrows do. False when there is none.
  bool proximoCampo(QWidget *de, bool adiante = true);

 Q_SIGNALS:
  void teclaF1(QWidget *campo);
  void teclaF4();
  void teclaEsc();
  // Enter in `campo`, after the focus has moved on.
  void teclaEnter(QWidget *campo);

 protected:
  bool eventFilter(QObject *obj, QEvent *event) override;

 private:
  void vigia(QWidget *w);
  Avanco avancoDe(const QLineEdit *campo) const;
  void textoMudou();

  QWidget *form_;
  int tag_ = 0;
  Avanco avancoPadrao_ = Avanco::Nenhum;
  EnterNoBotao enterNoBotao_ = EnterNoBotao::Pressiona;
  QHash<const QLineEdit *, Avanco> avancos_;
};

// An input filter for a line edit that holds for typed and pasted text alike: a control
// character becomes a blank first (texto::ControlesEmBranco), then the characters
// `aceita` refuses are dropped and the rest is kept in order, the cursor
// staying after the same kept character (a paste of "12-3" into a digits field gives
// "123"). `maiuscula`: letters are upper-cased by the program's one rule
// (texto::Maiuscula).
class FiltroPorCaractere : public QValidator {
 public:
  explicit FiltroPorCaractere(bool maiuscula, QObject *parent = nullptr) : QValidator(parent), maiuscula_(maiuscula) {}
  State validate(QString &input, int &pos) const override;

 protected:
  virtual bool aceita(QChar c) const = 0;

 private:
  bool maiuscula_;
};

// The program's character sets. Control characters (CR, LF, TAB, ...) never pass: they
// are blanks by then, kept where the set takes a blank.
class FiltroEntrada : public FiltroPorCaractere {
 public:
  enum class Conjunto {
    Qualquer,       // any printable character
    Digitos,        // 0-9
    LetrasDigitos,  // A-Z, a-z, 0-9 and blank
    NomeArquivo,    // A-Z, a-z, 0-9, "_" and "-": nothing that leaves a folder
  };
  FiltroEntrada(Conjunto conjunto, bool maiuscula, QObject *parent = nullptr);

 protected:
  bool aceita(QChar c) const override;

 private:
  Conjunto conjunto_;
};

// Installs a FiltroEntrada on `campo` (owned by the field).
void FiltraEntrada(QLineEdit *campo, FiltroEntrada::Conjunto conjunto, bool maiuscula = false);
// Installs `filtro` (a validator that drops the characters it refuses; it becomes the
// field's child) on `campo`. Every key filter of a field goes through here: a line
// edit cuts a paste to its maximum length before its validator sees the text, so the
// field also takes over pasting (Ctrl+V, Shift+Insert, the context menu, the
// selection's middle click and text dropped on it): the pasted text is filtered
// first and only then cut to the room left ("02.91.25.991-0" gives "0291259910" in a
// field of 10 digits). Fields with an input mask keep the mask's own handling.
void FiltraEntrada(QLineEdit *campo, QValidator *filtro);

// Gives `campo` the width to show `caracteres` digits (its maximum length when
// omitted) without scrolling, in its own font and style.
void LarguraParaDigitos(QLineEdit *campo, int caracteres = -1);

// The keys a list window acts on itself - Esc, Insert and Delete, from the main keys or
// the numeric keypad's, without other modifiers - taken before the window's search field
// can use them. For an event seen by the window's event filter: false when it is none of
// those; otherwise true, the event taken (at the shortcut stage it is only accepted) and,
// on the key press, its action run.
struct AcoesDaLista {
  std::function<void()> sai, inclui, exclui;
};
bool AtendeTeclaDaLista(QEvent *evento, const AcoesDaLista &acoes);
