/*
 * Sets up the shared sheet list for the individualized bulletin, and opens, creates or deletes its
 * sheets through TFCad_ZKI and zki::ExcluiFolha. ConfiguracaoLista gives the seven sheet columns,
 * the ten detail columns and the colouring of flagged lines. The constructor hands this
 * configuration to TFrmLstFolhas, together with lista::Individualizado and the data module's two
 * ZKI queries. Each action reads the selected row's key through Atual and runs the entry screen
 * modally inside its own block, so the screen is destroyed before AbreConsultas reads the list
 * again.
 */
#include "entry/ui/frm_lst_zki.h"

#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/db/data_module.h"
#include "core/rules/mensagem_erro.h"
#include "entry/ui/cad_zki.h"
#include "entry/zok_individualizado.h"

namespace {

// The eight flag columns that can colour a detail line; the consolidated list checks the same
// eight.
constexpr const char *kFlags[] = {"PRD_FLPA", "PRD_FLCBO", "PRD_FLCA",  "PRD_FLIDA",
                                  "PRD_FLQT", "PRD_FLER",  "PRD_FLMUN", "PRD_FLCID"};

// A NULL flag reads "0", so an unset flag never colours a line; any other value is trimmed before
// it is compared.
QByteArray Flag(const RowSet &r, int linha, const char *f) {
  const fb::Value v = r.value(linha, f);
  return v.isNull() ? QByteArray("0") : texto::Trim(v.asText());
}

TFrmLstFolhas::Configuracao ConfiguracaoLista() {
  using T = TFrmLstFolhas;
  T::Configuracao c;
  c.titulo = QStringLiteral("ZOK-I - Boletins Existentes no Movimento");
  c.mudaTipoLimpaTexto = true;
  c.pesquisaAoEditar = true;
  c.maximizada = true;
  c.colunasFolhas = {{"PRD_UID", "CNES"},
                     {"PRD_CMP", "COMPETENCIA"},
                     {"PRD_CNSMED", "CNS PROFISSIONAL"},
                     {"CADMED_NOME", "PROFISSIONAL"},
                     {"PRD_CBO", "CBO"},
                     {"PRD_EQUIPE", "EQUIPE"},
                     {"PRD_FLH", "FOLHA"}};
  c.colunasDetalhe = {
      {"PRD_SEQ", "SEQ"},   {"PRD_CNSPAC", "CNS"},     {"PRD_NMPAC", "PACIENTE"},     {"DTNASC", "DT. NASCIMENTO"},
      {"PRD_SEXO", "SEXO"}, {"PRD_IBGE", "MUNICIPIO"}, {"DTATEN", "DT. ATENDIMENTO"}, {"PRD_PA", "PROCEDIMENTO"},
      {"PRD_QT_P", "QTD"},  {"PRD_CID", "CID"}};
  c.corDetalhe = [](const RowSet &r, int linha) {
    // FLPA "2" comes first: such a line takes this colour even when another flag is also set.
    if (Flag(r, linha, "PRD_FLPA") == "2") return QColor(238, 232, 170);  // 0x00AAE8EE
    for (const char *f : kFlags)
      if (Flag(r, linha, f) != "0") return QColor(178, 34, 34);  // 0x002222B2
    // An invalid colour, so the line is drawn plainly.
    return QColor();
  };
  return c;
}

}  // namespace

TFrmLstZKI::TFrmLstZKI(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent)
    : TFrmLstFolhas(dm, estado, ConfiguracaoLista(), lista::Individualizado(), &dm.QryLstZKI, &dm.QryDetalheZKI,
                    parent) {
  setObjectName(QStringLiteral("TFrmLstZKI"));
}

void TFrmLstZKI::IncluiFolhas() {
  {
    TFCad_ZKI tela(dm_, estado_, this);
    tela.DefineCabecalho({}, {}, {}, {}, {}, {});
    tela.InclusaoFolha = 1;
    tela.exec();
    // Runs after exec returns, while the screen still exists; the end of the block then destroys
    // the screen before the list is read again.
    tela.Zera_Paciente_Anterior();
  }
  // Reads the list again and keeps the column sort.
  Protegido([this] { AbreConsultas(true); });
}

void TFrmLstZKI::AbreFolha() {
  const QByteArray flh = Atual("PRD_FLH");
  if (Vazio(flh)) return;
  const QByteArray cmp = Atual("PRD_CMP");
  {
    TFCad_ZKI tela(dm_, estado_, this);
    // The competence "AAAAMM" is split into month and year: "201507" gives month "07" and year
    // "2015".
    tela.DefineCabecalho(Atual("PRD_UID"), cmp.mid(4, 2), cmp.left(4), flh, Atual("PRD_CNSMED"), Atual("PRD_CBO"));
    tela.InclusaoFolha = 0;
    tela.EquipeInicial = Atual("PRD_EQUIPE");
    // The CNS field's exit handler is run once by hand after the header is set, before the start
    // line and the panels are set.
    tela.CNS_EditExit();
    tela.LinhaInicial = static_cast<int>(folha::NumeroInteiro(SeqDetalheAtual()));
    tela.HabilitaPaineis();
    tela.exec();
    tela.Zera_Paciente_Anterior();
  }
  // false: the list is read again without keeping the column sort.
  Protegido([this] { AbreConsultas(false); });
}

void TFrmLstZKI::ExcluiFolha() {
  const zki::ChaveFolha chave{Atual("PRD_UID"), Atual("PRD_CMP"), Atual("PRD_FLH"), Atual("PRD_CNSMED"),
                              Atual("PRD_CBO")};
  // All five key parts must be present; if any one is blank, the list is left untouched.
  if (Vazio(chave.unidade) || Vazio(chave.competencia) || Vazio(chave.folha) || Vazio(chave.cbo) || Vazio(chave.cnsmed))
    return;
  // Only the answer "S" goes on to delete.
  if (ConfirmaNaoPadrao("Deseja Excluir o ZOK-I do CNES " + chave.unidade + " Comp. " + chave.competencia + " Folha " +
                        chave.folha + " Profissional " + chave.cnsmed + " CBO " + chave.cbo + " ?") != "S")
    return;
  Protegido([&] {
    zki::ExcluiFolha(dm_, chave);
    AbreConsultas(true);
  });
  // The filter is emptied after the delete and the new read have run.
  LimpaFiltro();
}
