#pragma once
// Qt's own texts (file, print and preview dialogs, the line edits' context menu, the
// standard buttons) in Brazilian Portuguese, the only language the programs speak.

class QCoreApplication;

// Installs Qt's Brazilian Portuguese translations into `app`, whatever the machine's
// locale. Without the translation files (the package qt6-translations-l10n) Qt keeps its
// English texts; that is no error. Returns whether they were loaded.
bool InstalaTraducaoQt(QCoreApplication &app);
