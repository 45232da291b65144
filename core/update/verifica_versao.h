#pragma once
// The update check of the main window, below its screens: whether ZOKMAG.ini turns it
// on, the search for a newer program setup and a newer kit installer with the texts of
// the status bar, and the integrity check of a downloaded setup.

#include <QByteArray>
#include <QString>

class ClienteFtp;
class TDownload;

// The whole check (login and both searches) ends within this time (milliseconds).
inline constexpr int kPrazoVerificacaoMs = 30000;

// True only when DONWLOAD of ZOKMAG.ini is "1"; false when it cannot be read.
bool AvisoVersaoLigado();

struct ResultadoVerificacao {
  QString conexao;      // status panel 1: the connection type
  QString versoes;      // status panel 2: what was found, or the current versions
  QByteArray programa;  // the newer program setup found, or empty
  QByteArray kit;       // the newer kit installer found, or empty
  bool encontrado = false;
};

// Searches the server through `d` for a setup newer than `versaoPrograma` ("02.90") and
// a kit installer newer than `versaoKit` (the text of the kit label).
ResultadoVerificacao VerificaVersoes(TDownload &d, const QByteArray &versaoPrograma, const QByteArray &versaoKit);

// After the setup `arquivo` was downloaded into `pasta`: reads its published digest
// (arquivo + ".sha256" in `pastaServidor`) and compares. On a match the digest is kept
// beside the setup, for the updater's own check, and true is returned. Otherwise (no
// digest, unreadable, different) the setup is deleted and false returned. When the
// digest cannot be kept, the setup is deleted and the write error raised.
bool ConfereSetupBaixado(ClienteFtp &ftp, const QString &pasta, const QByteArray &arquivo,
                         const QByteArray &pastaServidor);
