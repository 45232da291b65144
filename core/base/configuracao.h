#pragma once
// The two settings files beside the program: ZOKMAG.ini (section IB: BANCO, BACKUP,
// DONWLOAD) and ZOKMAG.cfg (the further settings; every key optional with its
// default). Both are found in the program folder without regard to case.

#include <QByteArray>
#include <QString>

namespace configuracao {

QString CaminhoIni();  // ZOKMAG.ini
QString CaminhoCfg();  // ZOKMAG.cfg

// ZOKMAG.ini, section IB.
QByteArray LeIni(const QByteArray &key, const QByteArray &fallback = {});
void GravaIni(const QByteArray &key, const QByteArray &value);

// ZOKMAG.cfg: a key of `section`, or `fallback` when the file or key is missing.
QByteArray LeCfg(const QByteArray &section, const QByteArray &key, const QByteArray &fallback);

// The database administrator account ([BANCO] USUARIO/SENHA).
QByteArray UsuarioBanco();
QByteArray SenhaBanco();
// Initial password of MESTRE ([MESTRE] SENHA).
QByteArray SenhaInicialMestre();

}  // namespace configuracao
