// The synthetic kit of the benchmarks, which the README offers to try the program
// without an official one (gera_kit): at any scale every code one of its tables refers
// to is in the table that holds it, and the two lines the README names are typed against
// it at January 2024 without one error, through the entry screens and the consistency.

#include "bench/kit_sintetico.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <string>
#include <utility>

#include "core/kit/importa_kit.h"
#include "core/session/sessao.h"
#include "entry/ui/cad_zki.h"
#include "entry/ui/cad_zok.h"
#include "entry/ui/f_totfolha.h"
#include "exchange/consiste.h"
#include "tests/support/fixtures.h"
#include "tests/support/telas.h"

// Failures show the texts.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A database whose working competence is the kit's, with the kit of that scale imported
// as the kit screen imports it.
class BancoComKit : public BancoAtualizado {
 public:
  explicit BancoComKit(double escala, const std::map<QByteArray, double> &escalaDoArquivo = {}) {
    executaFora("UPDATE S_CTR SET CTR_MVM = '" + QByteArray(kCompetenciaKitSintetico) + "'");
    QTemporaryDir kit;
    GeraKitSintetico(kit.path(), escala, escalaDoArquivo);
    AcompanhaImportacao acompanha;
    ImportaKit imp(dm, acompanha);
    imp.defineCompetencia(ImportaKit::LeCompetenciaTrabalho(dm));
    if (!imp.VerificaPreCondicoes(kit.path())) throw std::runtime_error("kit refused");
    imp.ExecutaImportacao(kit.path());
  }
};

// Rows of `tabela` that refer to a code that no row of `alvo` holds (`condicao`).
struct Referencia {
  const char *oque, *tabela, *alvo, *condicao;
};
const Referencia kReferencias[] = {
    {"occupations' procedure", "S_PACBO", "S_PA", "PA_ID = PACBO_PA AND PA_CMP = PACBO_CMP"},
    {"occupations", "S_PACBO", "S_CDN", "CDN_TB = '50' AND CDN_IT = PACBO_CBO"},
    {"CIDs' procedure", "S_PACID", "S_PA", "PA_ID = PACID_PA AND PA_CMP = PACID_CMP"},
    {"CIDs", "S_PACID", "S_CID", "CD_COD = PACID_CID"},
    {"excluding pairs' main procedure", "S_PAPA", "S_PA", "PA_ID = PAPA_PRINC AND PA_CMP = PAPA_CMP"},
    {"excluding pairs' other procedure", "S_PAPA", "S_PA", "PA_ID = PAPA_SECUN AND PA_CMP = PAPA_CMP"},
    {"services' procedure", "S_PASRV", "S_PA", "PA_ID = PASRV_PA AND PA_CMP = PASRV_CMP"},
    {"services", "S_PASRV", "S_CDN", "CDN_TB = '05' AND CDN_IT = PASRV_SRV"},
    {"classifications", "S_PASRV", "S_CDN", "CDN_TB = '06' AND CDN_IT = PASRV_SRV || PASRV_CSF"},
    {"rules' procedure", "S_PAREGR", "S_PA", "PA_ID = REG_PA AND PA_CMP = REG_CMP"},
    {"postal codes' municipality", "S_CEP", "CADMUN", "CODUF || CODMUNIC = CO_MUNICIPIO"},
    {"instruments", "S_PA", "S_CDN", "CDN_TB = '51' AND CDN_IT = PA_DOC"},
    {"complexities", "S_PA", "S_CDN", "CDN_TB = '45' AND CDN_IT = PA_CPX"},
    {"financing types", "S_PA", "S_CDN", "CDN_TB = '46' AND CDN_IT = PA_CTF"},
};
// Each statement counts what the kit lacks of the codes a line takes and of the version.
const std::pair<const char *, const char *> kFaltas[] = {
    // The rule "0001" binds service 114 and classification 007.
    {"services of the rule",
     "SELECT COUNT(*) FROM S_PASRV JOIN S_PAREGR ON REG_PA = PASRV_PA AND REG_CMP = PASRV_CMP "
     "WHERE PASRV_SRV <> '114' OR PASRV_CSF <> '007'"},
    {"races", "SELECT 6 - COUNT(*) FROM S_CDN WHERE CDN_TB = '54' AND CDN_IT IN ('01', '02', '03', '04', '05', '99')"},
    {"nationality 010", "SELECT 1 - COUNT(*) FROM S_CDN WHERE CDN_TB = '31' AND CDN_IT = '010'"},
    {"version", "SELECT 1 - COUNT(*) FROM S_CDN WHERE CDN_TB = '55' AND CDN_DSCR = '202401A'"},
};

// The two lines the README names ("First start"), at January 2024: the establishment,
// and the sheet's first line.
const QString kUnidade = QStringLiteral("1234560");
// Consolidated: procedure, occupation, quantity (the procedure takes no age).
const QString kProcedimentoZok = QStringLiteral("0300100027");
const QString kCboZok = QStringLiteral("220002");
// Individualized: the professional of the header, the patient, the procedure.
const QString kCnsProfissional = QStringLiteral("898001160660702");
const QString kProfissional = QStringLiteral("PROFISSIONAL TESTE");
const QString kCboZki = QStringLiteral("220005");
const QString kCnsPaciente = QStringLiteral("700000000000005");
const QString kPaciente = QStringLiteral("PACIENTE TESTE");
const QString kCep = QStringLiteral("01000007");
const QString kMunicipio = QStringLiteral("110010");  // the postal code's
const QString kProcedimentoZki = QStringLiteral("0600100057");
const QString kServico = QStringLiteral("105");  // with its classification, the only ones the procedure lists
const QString kClassificacao = QStringLiteral("005");
const QString kCid = QStringLiteral("A005");

QWidget *foco() { return QApplication::focusWidget(); }
std::string nome() { return foco() ? foco()->objectName().toStdString() : "-"; }
void tecla(Qt::Key k) {
  QTest::keyClick(foco(), k);
  QApplication::processEvents();
}
// Types into the focused field, then Enter when asked.
void digita(const QString &s, bool enter = true) {
  QTest::keyClicks(foco(), s);
  if (enter) tecla(Qt::Key_Return);
}

}  // namespace

TEST(KitSintetico, EveryCodeATableRefersToIsInTheTableThatHoldsIt) {
  struct Caso {
    const char *nome;
    double escala;
    std::map<QByteArray, double> escalaDoArquivo;
  };
  // The README's scale, the smallest the benchmarks use, and files far larger than the
  // tables they refer to (their pairs repeat).
  const Caso casos[] = {{"0.02", 0.02, {}},
                        {"0.002", 0.002, {}},
                        {"0.002, large pairings", 0.002, {{"S_PACBO", 0.01}, {"S_PACID", 0.01}, {"S_PASRV", 0.1}}}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    BancoComKit b(c.escala, c.escalaDoArquivo);
    for (const Referencia &r : kReferencias) {
      const QByteArray sql = QByteArray("SELECT COUNT(*) FROM ") + r.tabela + " WHERE NOT EXISTS (SELECT 1 FROM " +
                             r.alvo + " WHERE " + r.condicao + ")";
      EXPECT_EQ(b.consulta(sql).asIntegerOr(-1), 0) << r.oque;
    }
    for (const auto &[oque, sql] : kFaltas) EXPECT_EQ(b.consulta(sql).asIntegerOr(-1), 0) << oque;
  }
}

TEST(KitSintetico, TheReadmeLinesAreTypedWithoutAnErrorAndPassTheConsistency) {
  BancoComKit b(0.02);  // as the README makes it
  const EstadoTrabalho estado = LeEstadoTrabalho(b.dm);
  ASSERT_EQ(estado.CompetenciaAtual, QByteArray("202401"));
  ASSERT_EQ(estado.VersaoKit, QByteArray("202401A"));
  b.mensagens.limpa();

  {
    SCOPED_TRACE("consolidated");
    TFCad_ZOK t(b.dm, estado);
    t.DefineCabecalho({}, {}, {}, {});
    t.InclusaoFolha = 1;
    ASSERT_TRUE(MostraAtiva(&t));
    ASSERT_EQ(nome(), "Unidade_Edit");
    digita(kUnidade, false);  // full: moves on by itself
    digita("");               // the working month and year are there
    digita("");
    digita("1");
    ASSERT_EQ(nome(), "PROC01_Edit");
    digita(kProcedimentoZok, false);
    EXPECT_FALSE(t.idade(1)->isVisible());
    digita(kCboZok, false);
    ASSERT_EQ(nome(), "QTD01_Edit");
    digita("1");
    EXPECT_EQ(b.mensagens.textos(), QStringList{});
    quandoAberto<TFTotFolha>([](TFTotFolha *d) {
      auto *e = d->findChild<QLineEdit *>(QStringLiteral("QTDTOT_Edit"));
      e->setText(QStringLiteral("1"));
      QTest::keyClick(e, Qt::Key_Return);
    });
    b.mensagens.responde(Botao::Nao);  // no further sheet
    tecla(Qt::Key_F4);
    EXPECT_FALSE(t.isVisible());
  }
  {
    SCOPED_TRACE("individualized");
    b.mensagens.limpa();
    TFCad_ZKI t(b.dm, estado);
    t.DefineCabecalho({}, {}, {}, {}, {}, {});
    t.InclusaoFolha = 1;
    ASSERT_TRUE(MostraAtiva(&t));
    QApplication::processEvents();
    ASSERT_EQ(nome(), "Unidade_Edit");
    digita(kUnidade, false);
    ASSERT_EQ(nome(), "CNS_Edit");
    digita(kCnsProfissional);
    digita(kProfissional);
    digita(kCboZki);
    digita("");  // no team
    digita("");  // the working month and year
    digita("");
    ASSERT_EQ(nome(), "Folha_Edit");
    digita("1");
    ASSERT_EQ(nome(), "CNS_Edit_paciente");
    digita(kCnsPaciente);
    ASSERT_EQ(nome(), "BtCartaoYuq");
    tecla(Qt::Key_Return);  // on without the national register (not configured)
    ASSERT_EQ(nome(), "Nome_Edit");
    digita(kPaciente);
    digita("m");
    digita("15011980");
    ASSERT_EQ(nome(), "Nacionalidade_Edit");
    tecla(Qt::Key_Return);  // "010" is there
    ASSERT_EQ(nome(), "RacaCor_ComboBox");
    filho<QComboBox>(&t, "RacaCor_ComboBox")->setCurrentIndex(0);  // 01
    tecla(Qt::Key_Return);
    ASSERT_EQ(nome(), "EDT_CEP_PCNTE");
    digita(kCep);
    EXPECT_EQ(filho<QLineEdit>(&t, "Municipio_Edit")->text(), kMunicipio);
    tecla(Qt::Key_Return);
    digita("001");  // street type
    digita("RUA A");
    digita("10");
    digita("");  // complement
    digita("CENTRO");
    digita("11");
    ASSERT_EQ(nome(), "EDT_TEL_PCNTE");
    digita("32221234");
    digita("");  // e-mail
    ASSERT_EQ(nome(), "DT_ATEND_MaskEdit");
    digita("10012024");
    digita(kProcedimentoZki, false);  // ten digits: on to the quantity
    ASSERT_EQ(nome(), "QTD_Edit");
    digita("1");
    ASSERT_EQ(nome(), "EdtServico");
    EXPECT_EQ(filho<QLineEdit>(&t, "EdtServico")->text(), kServico);
    EXPECT_EQ(filho<QLineEdit>(&t, "EdtClassificacao")->text(), kClassificacao);
    digita("");
    digita("");
    ASSERT_EQ(nome(), "CID_Edit");
    digita(kCid);
    ASSERT_EQ(nome(), "CmbCaraterAtendimento");
    filho<QComboBox>(&t, "CmbCaraterAtendimento")->setCurrentIndex(1);  // 01 ELETIVO
    tecla(Qt::Key_Return);
    digita("");  // no authorization
    ASSERT_EQ(nome(), "btnOK");
    tecla(Qt::Key_Space);  // Incluir
    EXPECT_EQ(b.mensagens.textos(), QStringList{});
    b.mensagens.responde(Botao::Nao);  // no further sheet
    tecla(Qt::Key_F4);
    EXPECT_FALSE(t.isVisible());
  }

  // The codes the screens stored, and the consistency's.
  const QByteArray flags =
      "SELECT PRD_ORG, PRD_PA, PRD_FLPA, PRD_FLCBO, PRD_FLCA, PRD_FLIDA, PRD_FLQT, PRD_FLER, PRD_FLMUN, PRD_FLCID "
      "FROM S_PRD ORDER BY PRD_ORG";
  const QStringList limpas{"ZKI|" + kProcedimentoZki + "|0|0|0|0|0|0|0|0",
                           "ZOK|" + kProcedimentoZok + "|0|0|0|0|0|0|0|0"};
  EXPECT_EQ(b.consultaFora(flags), limpas);
  b.mensagens.limpa();
  Consistencia c(b.dm, estado.CompetenciaAtual, estado.VersaoKit);
  AndamentoSilencioso andamento;
  EXPECT_EQ(c.ExecutaTela(andamento), Consistencia::Resultado::Concluida);
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Consistência Concluida!")});
  EXPECT_EQ(b.consultaFora(flags), limpas);
  EXPECT_EQ(b.consultaFora("SELECT PRD_ADVQT FROM S_PRD WHERE PRD_ORG = 'ZKI'"), QStringList{"00"});
}
