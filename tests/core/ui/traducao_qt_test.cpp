// Qt's own texts in Brazilian Portuguese once the programs' start-up has installed
// Qt's translations, whatever the locale: a save dialog offscreen, its replace
// question, and a line edit's context menu.

#include "core/base/traducao_qt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "tests/support/telas.h"

namespace {

// Collects the text of every label and button inside the widget, found recursively by
// findChildren, so the check does not depend on the dialog's layout.
QStringList Textos(QWidget *w) {
  QStringList t;
  for (auto *l : w->findChildren<QLabel *>()) t << l->text();
  for (auto *b : w->findChildren<QAbstractButton *>()) t << b->text();
  return t;
}

TEST(TraducaoQt, DialogosEMenusEmPortugues) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));  // the machine's locale plays no part
  // A false return means the translations could not be loaded. The test stops here with that hint
  // rather than failing every text check below.
  ASSERT_TRUE(InstalaTraducaoQt(*qApp)) << "Qt's pt_BR translations (qt6-translations-l10n) are not installed";

  QTemporaryDir dir;
  {
    // An existing file with the selected name makes Save ask whether to replace it, which is how
    // the question box is reached. The inner scope closes the file before the dialog runs.
    QFile f(dir.filePath("ZOKC_REL.TXT"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QFileDialog dlg(nullptr);
  // The Qt widget dialog is forced so that its labels and buttons are Qt widgets that findChildren
  // can read.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setDirectory(dir.path());
  dlg.selectFile(dir.filePath("ZOKC_REL.TXT"));
  QString pergunta;
  QStringList textosDialogo;
  // The handler reads the dialog's texts while it is shown, arms a second handler for the replace
  // question, then presses Save, which raises that question.
  quandoAberto([&dlg]() -> QDialog * { return &dlg; },
               [&](QDialog *d) {
                 textosDialogo = Textos(d);
                 textosDialogo << d->windowTitle();
                 // Rejecting the question and then the save dialog ends dlg.exec(). pergunta keeps
                 // the question's text for the checks that follow.
                 quandoAberto<QMessageBox>([&](QMessageBox *m) {
                   pergunta = m->text();
                   m->reject();
                   d->reject();
                 });
                 d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
               });
  dlg.exec();
  const QString todos = textosDialogo.join('|');
  for (const char *texto : {"Salvar como", "Procurar em:", "&Nome do arquivo:", "&Salvar", "Cancelar"})
    EXPECT_TRUE(textosDialogo.contains(texto)) << texto << " not in " << todos.toStdString();
  // The English texts must also be absent, so a translation that is only partly applied fails.
  EXPECT_FALSE(todos.contains("Save As") || todos.contains("Look in")) << todos.toStdString();
  // The question begins with the file name, which is not translated; the next check looks for
  // English words in the rest of it.
  EXPECT_TRUE(pergunta.startsWith("ZOKC_REL.TXT")) << pergunta.toStdString();
  EXPECT_FALSE(pergunta.contains("already exists") || pergunta.contains("replace")) << pergunta.toStdString();

  QLineEdit campo;
  campo.setText("abc");
  // createStandardContextMenu hands ownership of the menu to the caller; the unique_ptr deletes it
  // at the end of the test.
  std::unique_ptr<QMenu> menu(campo.createStandardContextMenu());
  QStringList acoes;  // without their shortcuts
  for (QAction *a : menu->actions())
    if (!a->isSeparator()) acoes << a->text().section('\t', 0, 0);
  // Separators are skipped and the shortcut after the tab is cut off, so only the translated
  // labels remain, with their & accelerators.
  EXPECT_EQ(acoes,
            (QStringList{"&Desfazer", "&Refazer", "Recor&tar", "&Copiar", "C&olar", "Excluir", "Selecionar tudo"}));
}

}  // namespace
