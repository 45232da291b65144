/*
 * Writes and reads the updater's hand-over file through IniFile, finding it in the program folder
 * whatever the case of its name.
 */
#include "core/base/nova_versao.h"

#include <QFile>
#include <stdexcept>

#include "core/base/ini_file.h"
#include "core/base/pasta_programa.h"
#include "core/base/texto.h"

QString CaminhoNovaVersao() { return ArquivoSemCaixa(PastaPrograma(), QString::fromLatin1(kArquivoNovaVersao)); }

void GravaNovaVersao(const QString &setup) {
  const QString caminho = CaminhoNovaVersao();
  // Deleting first leaves only Execute/Exec in the new file; an existing file that cannot be
  // removed stops the write.
  if (QFile::exists(caminho) && !QFile::remove(caminho))
    throw std::runtime_error(("Não foi possível excluir o arquivo " + caminho).toStdString());
  IniFile::write(caminho, "Execute", "Exec", texto::deQString(setup));
}

QString LeExecNovaVersao(const QString &caminho) {
  return texto::paraQString(IniFile(caminho).readString("Execute", "Exec"));
}
