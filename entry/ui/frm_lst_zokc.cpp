/*
 * Sets up the shared sheet list for the consolidated bulletin, and opens, creates or deletes its
 * sheets through TFCad_ZOK and zokc::ExcluiFolha. ConfiguracaoLista gives three sheet columns,
 * five detail columns and the colouring of flagged lines. Unlike the ZOK-I list, it hands no list
 * or detail query of the data module to TFrmLstFolhas. Each action reads the selected row's key
 * through Atual and runs the entry screen modally inside its own block, so the screen is destroyed
 * before the list is read again.
 */
#include "entry/ui/frm_lst_zokc.h"

#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/rules/mensagem_erro.h"
#include "entry/ui/cad_zok.h"
#include "entry/zok_consolidado.h"

namespace {

constexpr const char *kFlags[] = {"PRD_FLPA", "PRD_FLCBO", "PRD_FLCA",  "PRD_FLIDA",
                                  "PRD_FLQT", "PRD_FLER",  "PRD_FLMUN", "PRD_FLCID"};

TFrmLstFolhas::Configuracao ConfiguracaoLista() {
  using T = TFrmLstFolhas;
  T::Configuracao c;
  c.titulo = QStringLiteral("ZOK-C - Boletins Existentes no Movimento");
  c.colunasFolhas = {{"PRD_UID", "CNES"}, {"PRD_CMP", "COMPETENCIA"}, {"PRD_FLH", "FOLHA"}};
  c.colunasDetalhe = {{"PRD_SEQ", "SEQ"},
                      {"PRD_PA", "PROCEDIMENTO"},
                      {"PRD_CBO", "CBO"},
                      {"PRD_IDADE", "IDADE"},
                      {"PRD_QT_P", "QUANTIDADE"}};
  c.corDetalhe = [](const RowSet &r, int linha) {
    for (const char *f : kFlags) {
      const fb::Value v = r.value(linha, f);
      // A NULL flag is skipped and a set one is trimmed before the test; the first flag that is
      // not "0" colours the line, and no flag takes precedence over another.
      if (!v.isNull() && texto::Trim(v.asText()) != "0") return QColor(255, 128, 128);  // 0x008080FF
    }
    return QColor();
  };
  return c;
}

}  // namespace

TFrmLstZOKC::TFrmLstZOKC(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent)
    : TFrmLstFolhas(dm, estado, ConfiguracaoLista(), lista::Consolidado(), nullptr, nullptr, parent) {
  setObjectName(QStringLiteral("TFrmLstZOKC"));
}

void TFrmLstZOKC::IncluiFolhas() {
  {
    TFCad_ZOK tela(dm_, estado_, this);
    // A blank header makes the screen start a new sheet.
    tela.DefineCabecalho({}, {}, {}, {});
    tela.InclusaoFolha = 1;
    tela.exec();
  }
  Protegido([this] { AbreConsultas(true); });
}

void TFrmLstZOKC::AbreFolha() {
  const QByteArray flh = Atual("PRD_FLH");
  if (Vazio(flh)) return;
  const QByteArray cmp = Atual("PRD_CMP");
  {
    TFCad_ZOK tela(dm_, estado_, this);
    // Competence "201507" is passed as month "07" and year "2015".
    tela.DefineCabecalho(Atual("PRD_UID"), cmp.mid(4, 2), cmp.left(4), flh);
    tela.InclusaoFolha = 0;
    tela.exec();
  }
  // The list is read again without keeping the column sort.
  Protegido([this] { AbreConsultas(false); });
}

void TFrmLstZOKC::ExcluiFolha() {
  const zokc::ChaveFolha chave{Atual("PRD_UID"), Atual("PRD_CMP"), Atual("PRD_FLH")};
  // If any of the three key parts is blank, the list is left as it is.
  if (Vazio(chave.unidade) || Vazio(chave.competencia) || Vazio(chave.folha)) return;
  if (ConfirmaNaoPadrao("Deseja Excluir o ZOK do CNES " + chave.unidade + " Comp. " + chave.competencia + " Folha " +
                        chave.folha + " ?") != "S")
    return;
  Protegido([&] {
    zokc::ExcluiFolha(dm_, chave);
    AbreConsultas(true);
  });
  // The filter is emptied after the delete and the new read.
  LimpaFiltro();
}
