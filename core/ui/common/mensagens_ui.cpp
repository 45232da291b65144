/*
 * Turns a PedidoMensagem into a modal QMessageBox and maps the pressed button back to a Botao. The
 * kBotoes table links each Botao flag to a Qt standard button and a Portuguese label, and sets the
 * order in which buttons are added. InstalaMensagensUi registers MostraCaixaMensagem through
 * DefineMensageiro. AplicacaoZok runs every event delivery inside Protegido.
 */
#include "core/ui/common/mensagens_ui.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace {

struct BotaoQt {
  Botao botao;
  QMessageBox::StandardButton qt;
  const char *texto;
};

// Buttons are added in this table's order, and the reverse lookup takes the first entry whose
// standard button matches.
const BotaoQt kBotoes[] = {
    {Botao::Sim, QMessageBox::Yes, "&Sim"},
    {Botao::Nao, QMessageBox::No, "&Não"},
    {Botao::Ok, QMessageBox::Ok, "OK"},
    {Botao::Cancelar, QMessageBox::Cancel, "Cancelar"},
    {Botao::Abortar, QMessageBox::Abort, "&Abortar"},
    {Botao::Repetir, QMessageBox::Retry, "&Repetir"},
    {Botao::Ignorar, QMessageBox::Ignore, "&Ignorar"},
    {Botao::Todos, QMessageBox::YesToAll, "&Todos"},
};

QMessageBox::Icon icone(TipoMensagem t) {
  switch (t) {
    case TipoMensagem::Aviso: return QMessageBox::Warning;
    case TipoMensagem::Erro: return QMessageBox::Critical;
    case TipoMensagem::Informacao: return QMessageBox::Information;
    case TipoMensagem::Confirmacao: return QMessageBox::Question;
    case TipoMensagem::Personalizada: return QMessageBox::NoIcon;
  }
  return QMessageBox::NoIcon;
}

// The answer to Esc or closing the box when the caller named none.
Botao escapePadrao(const PedidoMensagem &p) {
  if (p.escape != Botao::Nenhum) return p.escape;
  // With no explicit escape, the first of Cancelar, Nao and Ok present in the mask answers Esc; if
  // none is present, the default button does.
  for (Botao b : {Botao::Cancelar, Botao::Nao, Botao::Ok})
    if (p.botoes & static_cast<unsigned>(b)) return b;
  return p.padrao;
}

// The text with its line breaks as Qt draws them: "\r\n" and "\n\r" are one break each,
// a lone "\r" or "\n" another.
QString quebrasDeLinha(const QString &texto) {
  QString t;
  t.reserve(texto.size());
  for (qsizetype i = 0; i < texto.size(); ++i) {
    const QChar c = texto[i];
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
      t += c;
      continue;
    }
    t += QLatin1Char('\n');
    const QChar par = c == QLatin1Char('\r') ? QLatin1Char('\n') : QLatin1Char('\r');
    // A matching second character is swallowed: "a\r\nb" gives "a\nb", while "a\n\nb" keeps two
    // breaks.
    if (i + 1 < texto.size() && texto[i + 1] == par) ++i;
  }
  return t;
}

}  // namespace

Botao MostraCaixaMensagem(const PedidoMensagem &p, QWidget *parent) {
  // Without a parent, the box is centred on the currently active window, if there is one.
  QMessageBox box(parent ? parent : QApplication::activeWindow());
  box.setIcon(icone(p.tipo));
  box.setWindowTitle(p.titulo.isEmpty() ? QApplication::applicationName() : p.titulo);
  box.setTextFormat(Qt::PlainText);
  box.setText(quebrasDeLinha(p.texto));
  const Botao esc = escapePadrao(p);
  for (const BotaoQt &b : kBotoes) {
    if (!(p.botoes & static_cast<unsigned>(b.botao))) continue;
    QPushButton *btn = box.addButton(b.qt);
    btn->setText(QString::fromUtf8(b.texto));
    if (b.botao == p.padrao) box.setDefaultButton(btn);
    if (b.botao == esc) box.setEscapeButton(btn);
  }
  box.exec();
  QAbstractButton *clicked = box.clickedButton();
  // A box closed without any button being clicked counts as the escape answer.
  if (!clicked) return esc;
  const auto sb = box.standardButton(clicked);
  for (const BotaoQt &b : kBotoes)
    if (b.qt == sb) return b.botao;
  return esc;
}

void InstalaMensagensUi() {
  DefineMensageiro([](const PedidoMensagem &p) { return MostraCaixaMensagem(p); });
}

AplicacaoZok::AplicacaoZok(int &argc, char **argv) : QApplication(argc, argv) {}

bool AplicacaoZok::notify(QObject *receiver, QEvent *event) {
  bool handled = false;
  // If the delivery throws and Protegido returns, the assignment never runs and false is returned.
  Protegido([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}
