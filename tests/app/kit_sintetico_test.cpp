// The synthetic kit of the benchmarks, which the README offers to try the program
// without an official one (gera_kit): at any scale every code one of its tables refers
// to is in the table that holds it, and the README's first month, from a new database
// through the main window's screens in the README's order, types its two lines without
// one error, passes the consistency and ends in the remittance file and its report.

#include "bench/kit_sintetico.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "app/gamenu.h"
#include "core/base/pasta_programa.h"
#include "core/kit/importa_kit.h"
#include "core/ui/alt_cmp.h"
#include "core/ui/dados_locais.h"
#include "core/ui/imp_rux.h"
#include "core/ui/usplash.h"
#include "core/session/sessao.h"
#include "entry/ui/cad_zki.h"
#include "entry/ui/cad_zok.h"
#include "entry/ui/f_totfolha.h"
#include "entry/ui/frm_lst_zki.h"
#include "entry/ui/frm_lst_zokc.h"
#include "exchange/ui/f_consiste.h"
#include "exchange/ui/f_exp_rux.h"
#include "exchange/ui/f_imp_relexp.h"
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
// The manager the README names ("Operação" › "Gestor").
const QString kOrgao = QStringLiteral("SECRETARIA MUNICIPAL TESTE");
const QString kSigla = QStringLiteral("SMT");
const QString kCnpj = QStringLiteral("12345678000195");
const QString kSecretaria = QStringLiteral("SECRETARIA ESTADUAL TESTE");
// The remittance file's name, and the file the export writes in the month of the kit.
const QString kNomeRemessa = QStringLiteral("TESTE");
const QString kArquivoRemessa = QStringLiteral("PATESTE-.JAN");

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

// Runs `f` on the screen of class D once it is open, and closes the screen when `f`
// left it open (a failed check inside it), so that the menu command returns.
template <class D>
void naTela(std::function<void(D *)> f) {
  quandoAberto<D>([f](D *d) {
    EXPECT_TRUE(QTest::qWaitForWindowActive(d)) << D::staticMetaObject.className();
    QApplication::processEvents();
    f(d);
    if (!d->isVisible()) return;
    ADD_FAILURE() << D::staticMetaObject.className() << " left open";
    d->reject();
  });
}

// The menu item `item` of the main window, as the operator chooses it, with `f` run on
// the screen D it opens.
template <class D>
void escolhe(TF_GAMENU &w, const char *item, std::function<void(D *)> f) {
  QAction *a = w.itemMenu(item);
  ASSERT_TRUE(a && a->isEnabled() && a->isVisible()) << item;
  bool aberta = false;
  naTela<D>([&aberta, f](D *d) {
    aberta = true;
    f(d);
  });
  a->trigger();
  EXPECT_TRUE(aberta) << item;
}

void clica(QWidget *tela, const char *botao) { QTest::mouseClick(filho<QPushButton>(tela, botao), Qt::LeftButton); }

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

// The README's "First start" as a newcomer follows it, from a new database, through the
// main window's menu and its screens: the competence, the kit, the two lines, the
// consistency, the manager and the export, which writes the file and its control report.
TEST(KitSintetico, TheReadmesFirstMonthGoesFromANewDatabaseToTheExportedFile) {
  BancoTeste b;  // the program folder holds a new ZOKMAG.GDB
  QTemporaryDir kit;
  GeraKitSintetico(kit.path(), 0.02);  // as the README makes it
  TF_GAMENU w(b.dm);
  naTela<TFrmSplash>([](TFrmSplash *login) {
    filho<QLineEdit>(login, "USERNAME")->setText(QStringLiteral("MESTRE"));
    auto *senha = filho<QLineEdit>(login, "PASSWORD");
    senha->setFocus();
    QTest::keyClicks(senha, QStringLiteral("M"));
    tecla(Qt::Key_Return);
  });
  w.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Usuario() == "MESTRE"; }, 60000));
  ASSERT_NE(w.CompetenciaAtual, QByteArray(kCompetenciaKitSintetico));  // the new database's is this month
  b.mensagens.limpa();

  // The competence first: the kit keeps only the services of it and of the five months
  // before it.
  escolhe<TFALT_CMP>(w, "OPECMP", [](TFALT_CMP *t) {
    auto *mes = filho<QComboBox>(t, "Mes_ComboBox");
    mes->setFocus();
    QTest::keyClick(mes, Qt::Key_Home);  // Janeiro
    auto *ano = filho<QLineEdit>(t, "Ano_Edit");
    ano->setFocus();
    ano->selectAll();
    QTest::keyClicks(ano, QStringLiteral("2024"));
    clica(t, "btnGravar");
    clica(t, "BtnSair");
  });
  EXPECT_EQ(w.CompetenciaAtual, QByteArray(kCompetenciaKitSintetico));

  escolhe<TFImp_RUX>(w, "OPERUX", [&kit](TFImp_RUX *t) {
    auto *pastas = filho<QTreeView>(t, "DirectoryListBox1");
    pastas->setCurrentIndex(qobject_cast<QFileSystemModel *>(pastas->model())->index(kit.path()));
    clica(t, "Importa_BitBtn");
    clica(t, "btnSair");
  });
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Importação Concluida!")});
  EXPECT_GT(b.consulta("SELECT COUNT(*) FROM S_PASRV WHERE PASRV_CMP = '202401'").asInteger(), 0);
  b.mensagens.limpa();

  // "Incluir Folha" in the list of consolidated sheets.
  escolhe<TFrmLstZOKC>(w, "PRDCON", [&b](TFrmLstZOKC *l) {
    naTela<TFCad_ZOK>([&b](TFCad_ZOK *t) {
      ASSERT_EQ(nome(), "Unidade_Edit");
      digita(kUnidade, false);  // full: moves on by itself
      digita("");               // the working month and year are there
      digita("");
      digita("1");
      ASSERT_EQ(nome(), "PROC01_Edit");
      digita(kProcedimentoZok, false);
      EXPECT_FALSE(t->idade(1)->isVisible());
      ASSERT_EQ(nome(), "CBO01_Edit");
      digita(kCboZok, false);
      ASSERT_EQ(nome(), "QTD01_Edit");
      digita("1");
      EXPECT_EQ(b.mensagens.textos(), QStringList{});
      naTela<TFTotFolha>([](TFTotFolha *d) {
        auto *e = filho<QLineEdit>(d, "QTDTOT_Edit");
        e->setText(QStringLiteral("1"));
        QTest::keyClick(e, Qt::Key_Return);
      });
      b.mensagens.responde(Botao::Nao);  // no further sheet
      tecla(Qt::Key_F4);
    });
    clica(l, "btnIncluir");
    clica(l, "btnSair");
  });

  escolhe<TFrmLstZKI>(w, "PRDIND", [&b](TFrmLstZKI *l) {
    naTela<TFCad_ZKI>([&b](TFCad_ZKI *t) {
      b.mensagens.limpa();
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
      filho<QComboBox>(t, "RacaCor_ComboBox")->setCurrentIndex(0);  // 01
      tecla(Qt::Key_Return);
      ASSERT_EQ(nome(), "EDT_CEP_PCNTE");
      digita(kCep);
      EXPECT_EQ(filho<QLineEdit>(t, "Municipio_Edit")->text(), kMunicipio);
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
      EXPECT_EQ(filho<QLineEdit>(t, "EdtServico")->text(), kServico);
      EXPECT_EQ(filho<QLineEdit>(t, "EdtClassificacao")->text(), kClassificacao);
      digita("");
      digita("");
      ASSERT_EQ(nome(), "CID_Edit");
      digita(kCid);
      ASSERT_EQ(nome(), "CmbCaraterAtendimento");
      filho<QComboBox>(t, "CmbCaraterAtendimento")->setCurrentIndex(1);  // 01 ELETIVO
      tecla(Qt::Key_Return);
      digita("");  // no authorization
      ASSERT_EQ(nome(), "btnOK");
      tecla(Qt::Key_Space);  // Incluir
      EXPECT_EQ(b.mensagens.textos(), QStringList{});
      b.mensagens.responde(Botao::Nao);  // no further sheet
      tecla(Qt::Key_F4);
    });
    clica(l, "btnIncluir");
    clica(l, "btnSair");
  });

  // The codes the screens stored, and the consistency's.
  const QByteArray flags =
      "SELECT PRD_ORG, PRD_PA, PRD_FLPA, PRD_FLCBO, PRD_FLCA, PRD_FLIDA, PRD_FLQT, PRD_FLER, PRD_FLMUN, PRD_FLCID "
      "FROM S_PRD ORDER BY PRD_ORG";
  const QStringList limpas{"ZKI|" + kProcedimentoZki + "|0|0|0|0|0|0|0|0",
                           "ZOK|" + kProcedimentoZok + "|0|0|0|0|0|0|0|0"};
  EXPECT_EQ(b.consultaFora(flags), limpas);
  b.mensagens.limpa();
  escolhe<TFConsiste>(w, "OPECON", [](TFConsiste *t) {
    clica(t, "btnIncluir");
    clica(t, "btnSair");
  });
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Consistência Concluida!")});
  EXPECT_EQ(b.consultaFora(flags), limpas);
  EXPECT_EQ(b.consultaFora("SELECT PRD_ADVQT FROM S_PRD WHERE PRD_ORG = 'ZKI'"), QStringList{"00"});

  // Without a manager the export refuses to start.
  b.mensagens.limpa();
  escolhe<TFExp_RUX>(w, "EXPRUX", [](TFExp_RUX *t) {
    EXPECT_FALSE(filho<QPushButton>(t, "btnIncluir")->isEnabled());
    clica(t, "btnSair");
  });
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Informe o Gestor, antes de Exportação")});

  escolhe<TFDados_Locais>(w, "OPEGES", [](TFDados_Locais *t) {
    const std::pair<const char *, QString> campos[] = {
        {"Nome_Edit", kOrgao}, {"Sigla_Edit", kSigla}, {"CNPJ_Edit", kCnpj}, {"NMSecretaria_Edit", kSecretaria}};
    for (const auto &[campo, valor] : campos) {
      auto *e = filho<QLineEdit>(t, campo);
      e->setFocus();
      QTest::keyClicks(e, valor);
    }
    clica(t, "btnGravar");
  });

  b.mensagens.limpa();
  QString relatorio;
  escolhe<TFExp_RUX>(w, "EXPRUX", [&b, &relatorio](TFExp_RUX *t) {
    auto *nomeArq = filho<QLineEdit>(t, "NomeArq_Edit");
    nomeArq->setFocus();
    QTest::keyClicks(nomeArq, kNomeRemessa);
    b.mensagens.responde(Botao::Ok);        // A Consistência é Obrigatória!
    b.mensagens.responde(Botao::Ok);        // Consistência Concluida!
    b.mensagens.responde(Botao::Cancelar);  // no backup
    naTela<TFImp_Relexp>([&relatorio](TFImp_Relexp *v) {
      relatorio = filho<QPlainTextEdit>(v, "Relexp_Memo")->toPlainText();
      clica(v, "BitBtn1");
    });
    clica(t, "btnIncluir");  // the screen closes once the file is written
  });
  ASSERT_FALSE(b.mensagens.textos().isEmpty());
  EXPECT_EQ(b.mensagens.textos().last(), QString::fromUtf8("Exportação Concluida!\r\rArquivo RELEXP.PRN gerado!"));

  const QDir exporta(QDir(PastaPrograma()).filePath(QStringLiteral("EXPORTA")));
  QFile remessa(exporta.filePath(kArquivoRemessa));
  ASSERT_TRUE(remessa.open(QIODevice::ReadOnly)) << remessa.fileName().toStdString();
  const QList<QByteArray> registros = remessa.readAll().split('\n');
  ASSERT_EQ(registros.size(), 4);  // the header, the two lines, and nothing after the last line's end
  EXPECT_TRUE(registros[0].startsWith("01#ZOK#202401000003000002")) << registros[0].constData();
  // In the selection's order, by origin: ZKI before ZOK.
  EXPECT_TRUE(registros[1].startsWith("03" + kUnidade.toLatin1() + "202401" + kCnsProfissional.toLatin1()))
      << registros[1].constData();
  EXPECT_TRUE(registros[2].startsWith("02" + kUnidade.toLatin1() + "202401" + kCboZok.toLatin1() + "00101" +
                                      kProcedimentoZok.toLatin1()))
      << registros[2].constData();
  EXPECT_EQ(registros[3], QByteArray());
  // The control report, as the viewer showed it and as it stays beside the file.
  QFile controle(exporta.filePath(QStringLiteral("RELEXP.PRN")));
  ASSERT_TRUE(controle.open(QIODevice::ReadOnly));
  const QStringList linhas = QString::fromLatin1(controle.readAll()).split(QStringLiteral("\r\n"));
  for (const QString &linha :
       {" NOME   : " + kOrgao, " SIGLA  : " + kSigla, " CGC/CPF: " + kCnpj, " NOME  : " + kSecretaria,
        "               NOME : " + kArquivoRemessa, QStringLiteral(" REGISTROS GRAVADOS : 000003"),
        QStringLiteral("             ZOK(s) : 000002")}) {
    EXPECT_TRUE(linhas.contains(linha)) << linha.toStdString();
    EXPECT_TRUE(relatorio.split('\n').contains(linha)) << linha.toStdString();
  }
  b.dm.commit();
  EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM S_PRD"), QStringList{"0"});
  w.close();
}
