#include "entry/ui/frm_lst_zki.h"

#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/db/data_module.h"
#include "core/rules/mensagem_erro.h"
#include "entry/ui/cad_zki.h"
#include "entry/zok_individualizado.h"

namespace {

constexpr const char *kFlags[] = {"PRD_FLPA", "PRD_FLCBO", "PRD_FLCA", "PRD_FLIDA",
                                  "PRD_FLQT", "PRD_FLER",  "PRD_FLMUN", "PRD_FLCID"};

QByteArray Flag(const RowSet &r, int linha, const char *f) {
  const fb::Value v = r.value(linha, f);
  return v.isNull() ? QByteArray("0") : texto::Trim(v.asText());
}

TFrmLstFolhas::Configuracao ConfiguracaoLista() {
  using T = TFrmLstFolhas;
  T::Configuracao c;
  c.origem = "ZKI";
  c.titulo = QStringLiteral("ZOK-I - Boletins Existentes no Movimento");
  c.mudaTipoLimpaTexto = true;
  c.pesquisaAoEditar = true;
  c.maximizada = true;
  c.tipos = {{QStringLiteral("CNES"), " AND P.PRD_UID STARTING WITH :Filtro", T::Caracteres::Digitos, 7},
             {QStringLiteral("COMPETENCIA"), " AND P.PRD_CMP STARTING WITH :Filtro", T::Caracteres::DigitosBarra, 6},
             {QStringLiteral("CNS PROFISSIONAL"), " AND P.PRD_CNSMED STARTING WITH :Filtro", T::Caracteres::Digitos,
              15},
             {QStringLiteral("CBO"), " AND P.PRD_CBO STARTING WITH :Filtro", T::Caracteres::LetrasDigitos, 6},
             {QStringLiteral("PROFISSIONAL"), " AND UPPER(C.CADMED_NOME) CONTAINING :Filtro", T::Caracteres::Nome,
              25}};
  c.sqlFolhas =
      "SELECT DISTINCT P.PRD_UID, P.PRD_CMP, P.PRD_FLH, P.PRD_CNSMED, P.PRD_CBO, C.CADMED_NOME, "
      "CAST(P.PRD_EQP_AREA || P.PRD_EQP_SEQ || P.PRD_INE AS VARCHAR(22)) AS PRD_EQUIPE "
      "FROM S_PRD P LEFT JOIN CADMED C ON P.PRD_CNSMED = C.CADMED_CNS WHERE P.PRD_ORG = :PRD_ORG";
  c.ordemFolhas = " ORDER BY 1, 2, 4, 5, 3";
  c.colunasFolhas = {{"PRD_UID", "CNES"},         {"PRD_CMP", "COMPETENCIA"}, {"PRD_CNSMED", "CNS PROFISSIONAL"},
                     {"CADMED_NOME", "PROFISSIONAL"}, {"PRD_CBO", "CBO"},     {"PRD_EQUIPE", "EQUIPE"},
                     {"PRD_FLH", "FOLHA"}};
  c.sqlDetalhe =
      "SELECT PRD_SEQ, PRD_CNSPAC, PRD_SEXO, PRD_DTNASC, "
      "SUBSTRING(PRD_DTNASC FROM 7 FOR 2) || '/' || SUBSTRING(PRD_DTNASC FROM 5 FOR 2) || '/' || "
      "SUBSTRING(PRD_DTNASC FROM 1 FOR 4) AS DTNASC, PRD_IBGE, PRD_PA, PRD_QT_P, PRD_DTATEN, "
      "SUBSTRING(PRD_DTATEN FROM 7 FOR 2) || '/' || SUBSTRING(PRD_DTATEN FROM 5 FOR 2) || '/' || "
      "SUBSTRING(PRD_DTATEN FROM 1 FOR 4) AS DTATEN, PRD_NMPAC, PRD_CID, PRD_CATEN, PRD_NAUT, PRD_FLPA, PRD_FLCBO, "
      "PRD_FLCA, PRD_FLIDA, PRD_FLQT, PRD_FLER, PRD_FLMUN, PRD_FLCID, PRD_RACA, PRD_ETNIA, PRD_NAC, PRD_CNPJ "
      "FROM S_PRD WHERE PRD_ORG = 'ZKI' AND PRD_UID = :PRD_UID AND PRD_CMP = :PRD_CMP AND PRD_FLH = :PRD_FLH "
      "AND PRD_CNSMED = :PRD_CNSMED AND PRD_CBO = :PRD_CBO ORDER BY PRD_SEQ";
  c.chave = {"PRD_UID", "PRD_CMP", "PRD_FLH", "PRD_CBO", "PRD_CNSMED"};
  c.colunasDetalhe = {{"PRD_SEQ", "SEQ"},        {"PRD_CNSPAC", "CNS"},      {"PRD_NMPAC", "PACIENTE"},
                      {"DTNASC", "DT. NASCIMENTO"}, {"PRD_SEXO", "SEXO"},    {"PRD_IBGE", "MUNICIPIO"},
                      {"DTATEN", "DT. ATENDIMENTO"}, {"PRD_PA", "PROCEDIMENTO"}, {"PRD_QT_P", "QTD"},
                      {"PRD_CID", "CID"}};
  c.corDetalhe = [](const RowSet &r, int linha) {
    if (Flag(r, linha, "PRD_FLPA") == "2") return QColor(238, 232, 170);  // 0x00AAE8EE
    for (const char *f : kFlags)
      if (Flag(r, linha, f) != "0") return QColor(178, 34, 34);  // 0x002222B2
    return QColor();
  };
  return c;
}

}  // namespace

TFrmLstZKI::TFrmLstZKI(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent)
    : TFrmLstFolhas(dm, estado, ConfiguracaoLista(), &dm.QryLstZKI, &dm.QryDetalheZKI, parent) {
  setObjectName(QStringLiteral("TFrmLstZKI"));
}

void TFrmLstZKI::IncluiFolhas() {
  {
    TFCad_ZKI tela(dm_, estado_, this);
    if (PreparaEntrada) PreparaEntrada(tela);
    tela.DefineCabecalho({}, {}, {}, {}, {}, {});
    tela.InclusaoFolha = 1;
    tela.exec();
    tela.Zera_Paciente_Anterior();
  }
  Protegido([this] { AbreConsultas(true); });
}

void TFrmLstZKI::AbreFolha() {
  const QByteArray flh = Atual("PRD_FLH");
  if (Vazio(flh)) return;
  const QByteArray cmp = Atual("PRD_CMP");
  {
    TFCad_ZKI tela(dm_, estado_, this);
    if (PreparaEntrada) PreparaEntrada(tela);
    tela.DefineCabecalho(Atual("PRD_UID"), cmp.mid(4, 2), cmp.left(4), flh, Atual("PRD_CNSMED"), Atual("PRD_CBO"));
    tela.InclusaoFolha = 0;
    tela.EquipeInicial = Atual("PRD_EQUIPE");
    tela.CNS_EditExit();
    tela.LinhaInicial = static_cast<int>(folha::NumeroInteiro(SeqDetalheAtual()));
    tela.HabilitaPaineis();
    tela.exec();
    tela.Zera_Paciente_Anterior();
  }
  Protegido([this] { AbreConsultas(false); });
}

void TFrmLstZKI::ExcluiFolha() {
  const zki::ChaveFolha chave{Atual("PRD_UID"), Atual("PRD_CMP"), Atual("PRD_FLH"), Atual("PRD_CNSMED"),
                              Atual("PRD_CBO")};
  if (Vazio(chave.unidade) || Vazio(chave.competencia) || Vazio(chave.folha) || Vazio(chave.cbo) ||
      Vazio(chave.cnsmed))
    return;
  if (ConfirmaNaoPadrao("Deseja Excluir o ZOK-I do CNES " + chave.unidade + " Comp. " + chave.competencia +
                        " Folha " + chave.folha + " Profissional " + chave.cnsmed + " CBO " + chave.cbo + " ?") != "S")
    return;
  Protegido([&] {
    zki::ExcluiFolha(dm_, chave);
    AbreConsultas(true);
  });
  LimpaFiltro();
}
