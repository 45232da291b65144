/*
 * Finds the two settings files in the program folder and reads or writes their keys. Each call
 * opens its file anew, so nothing is cached between calls and an edit to a file shows on the next
 * read.
 */
#include "core/base/configuracao.h"

#include "core/base/ini_file.h"
#include "core/base/pasta_programa.h"

namespace configuracao {

QString CaminhoIni() { return ArquivoSemCaixa(PastaPrograma(), QStringLiteral("ZOKMAG.ini")); }
QString CaminhoCfg() { return ArquivoSemCaixa(PastaPrograma(), QStringLiteral("ZOKMAG.cfg")); }

QByteArray LeIni(const QByteArray &key, const QByteArray &fallback) {
  return IniFile(CaminhoIni()).readString("IB", key, fallback);
}

void GravaIni(const QByteArray &key, const QByteArray &value) { IniFile::write(CaminhoIni(), "IB", key, value); }

QByteArray LeCfg(const QByteArray &section, const QByteArray &key, const QByteArray &fallback) {
  IniFile cfg(CaminhoCfg());
  // A missing file or key gives the fallback; readString is then asked without one, since the key
  // is known to exist.
  if (!cfg.hasKey(section, key)) return fallback;
  return cfg.readString(section, key);
}

QByteArray UsuarioBanco() { return LeCfg("BANCO", "USUARIO", "SYSDBA"); }
QByteArray SenhaBanco() { return LeCfg("BANCO", "SENHA", "plumbrake"); }
QByteArray SenhaInicialMestre() { return LeCfg("MESTRE", "SENHA", "M"); }

}  // namespace configuracao
