// Every top-level screen of the program fits the smallest desktop it is for: a 1366x768
// display less a desktop's panel. This program's offscreen screen is that desktop
// (tests/app/telas/area_1366x720.json).

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

#include "app/gamenu.h"
#include "core/lookup/consulta_tabela.h"
#include "core/lookup/localizar.h"
#include "core/ui/ajuda_dir_param.h"
#include "core/ui/alt_cmp.h"
#include "core/ui/cad_gestor.h"
#include "core/ui/dados_locais.h"
#include "core/ui/dir_param.h"
#include "core/ui/f_ce_about.h"
#include "core/ui/f_consulta.h"
#include "core/ui/frm_atualizar_software.h"
#include "core/ui/frm_backup_restore.h"
#include "core/ui/frm_configurar_donwload.h"
#include "core/ui/frm_leiame.h"
#include "core/ui/frm_localizar.h"
#include "core/ui/frm_lst_consulta.h"
#include "core/ui/frm_restore_banco_dados.h"
#include "core/ui/gasispas.h"
#include "core/ui/gasisusu.h"
#include "core/ui/imp_rux.h"
#include "core/ui/sisusu02.h"
#include "core/ui/sisusu03.h"
#include "core/ui/usplash.h"
#include "entry/ui/cad_molq.h"
#include "entry/ui/cad_zki.h"
#include "entry/ui/cad_zok.h"
#include "entry/ui/f_totfolha.h"
#include "entry/ui/fcad_seq_molq.h"
#include "entry/ui/frm_lst_zki.h"
#include "entry/ui/frm_lst_zokc.h"
#include "exchange/ui/f_consiste.h"
#include "exchange/ui/f_exp_rux.h"
#include "exchange/ui/f_imp_relexp.h"
#include "exchange/ui/f_rel_producao.h"
#include "exchange/ui/frm_importacao.h"
#include "exchange/ui/frm_iportacao_duplicada.h"
#include "registers/ui/frm_cad_paciente.h"
#include "registers/ui/frm_cad_profissional.h"
#include "registers/ui/frm_conv_cbo.h"
#include "registers/ui/frm_imp_paciente.h"
#include "registers/ui/frm_imp_profissional.h"
#include "registers/ui/frm_importa_equipe.h"
#include "registers/ui/frm_lst_paciente.h"
#include "registers/ui/frm_lst_profissional.h"
#include "tests/support/estado.h"
#include "tests/support/fixtures.h"
#include "tests/support/telas.h"

namespace {

std::string Texto(const QSize &s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }
std::string Texto(const QRect &r) {
  return Texto(r.size()) + "+" + std::to_string(r.x()) + "+" + std::to_string(r.y());
}

}  // namespace

// Failures show sizes and places as WxH+X+Y.
inline void PrintTo(const QRect &r, std::ostream *os) { *os << Texto(r); }
inline void PrintTo(const QSize &s, std::ostream *os) { *os << Texto(s); }

namespace {

const QRect kArea(0, 0, 1366, 720);

// What a screen needs: a database of the full schema, the entry tests' working state and
// a folder for the files a screen shows.
struct Ambiente {
  BancoAtualizado b;
  EstadoTrabalho estado = EstadoTeste();
  QTemporaryDir dir;
};

using Fabrica = std::function<std::unique_ptr<QWidget>(Ambiente &)>;
struct Tela {
  std::string nome;
  Fabrica cria;
  // What the operator does once it is shown that changes what it holds, if anything.
  std::function<void(QWidget *)> aberta = {};
};

template <class T>
Tela So(const char *nome) {
  return {nome, [](Ambiente &) { return std::make_unique<T>(); }};
}
template <class T>
Tela ComBanco(const char *nome) {
  return {nome, [](Ambiente &a) { return std::make_unique<T>(a.b.dm); }};
}
template <class T>
Tela ComEstado(const char *nome) {
  return {nome, [](Ambiente &a) { return std::make_unique<T>(a.b.dm, a.estado); }};
}

// Every screen the program opens (the main window has its own test below); the look-up
// screens once for each of their modes, whose grids differ.
std::vector<Tela> Telas() {
  std::vector<Tela> t = {
      So<TFAjuda_Dir_Param>("TFAjuda_Dir_Param"),
      ComBanco<TFALT_CMP>("TFALT_CMP"),
      ComBanco<TF_Cad_Gestor>("TF_Cad_Gestor"),
      ComBanco<TFDados_Locais>("TFDados_Locais"),
      ComBanco<TDir_param>("TDir_param"),
      So<TF_CeAbout>("TF_CeAbout"),
      {"TFrmAtualizarSoftware",
       [](Ambiente &a) {
         auto f = std::make_unique<TFrmAtualizarSoftware>(a.b.dm);
         f->VersaoPrograma = "0290";
         f->VersaoKit = "201401A";
         f->ArquivoPrograma = "ZOK0291.EXE";
         f->ArquivoKit = "BDRUX201402A.EXE";
         f->Conexao = QStringLiteral("Conexão via rede local");
         return f;
       }},
      ComBanco<TFRM_BACKUP_RESTORE>("TFRM_BACKUP_RESTORE"),
      So<TFrmConfigurarDonwload>("TFrmConfigurarDonwload"),
      So<TFRM_LEIAME>("TFRM_LEIAME"),
      ComBanco<TFrmRestoreBancoDados>("TFrmRestoreBancoDados"),
      {"TF_GASISPAS", [](Ambiente &a) { return std::make_unique<TF_GASISPAS>(a.b.dm, "MESTRE"); }},
      ComBanco<TF_GASISUSU>("TF_GASISUSU"),
      ComBanco<TFImp_RUX>("TFImp_RUX"),
      So<TF_SISUSU02>("TF_SISUSU02"),
      So<TF_SISUSU03>("TF_SISUSU03"),
      ComBanco<TFrmSplash>("TFrmSplash"),
      ComEstado<TFrmCadPaciente>("TFrmCadPaciente"),
      ComEstado<TFrmCadProfissional>("TFrmCadProfissional"),
      ComEstado<TFrmLstProfissional>("TFrmLstProfissional"),
      ComEstado<TFrmLstPaciente>("TFrmLstPaciente"),
      ComBanco<TFrmConvCBO>("TFrmConvCBO"),
      ComBanco<TFrmImpPaciente>("TFrmImpPaciente"),
      ComBanco<TFrmImpProfissional>("TFrmImpProfissional"),
      ComBanco<TFrmImportaEquipe>("TFrmImportaEquipe"),
      {"TF_cad_Seq_MOLQ",
       [](Ambiente &a) {
         return std::make_unique<TF_cad_Seq_MOLQ>(a.b.dm, a.estado, std::vector<molq::Linha>(1), 1, "F");
       }},
      {"TFCad_ZKI",
       [](Ambiente &a) {
         auto z = std::make_unique<TFCad_ZKI>(a.b.dm, a.estado);
         z->DefineCabecalho({}, {}, {}, {}, {}, {});
         z->InclusaoFolha = 1;
         return z;
       }},
      ComEstado<TFCad_ZOK>("TFCad_ZOK"),
      {"TFTotFolha", [](Ambiente &) { return std::make_unique<TFTotFolha>(12345); }},
      ComEstado<TFrmLstZKI>("TFrmLstZKI"),
      ComEstado<TFrmLstZOKC>("TFrmLstZOKC"),
      {"TFConsiste", [](Ambiente &a) { return std::make_unique<TFConsiste>(a.b.dm, "201402", "201402 KIT"); }},
      {"TFExp_RUX", [](Ambiente &a) { return std::make_unique<TFExp_RUX>(a.b.dm, a.estado, "201402-01"); }},
      {"TFImp_Relexp",
       [](Ambiente &a) {
         const QString caminho = a.dir.filePath(QStringLiteral("RELEXP.PRN"));
         QFile f(caminho);
         EXPECT_TRUE(f.open(QIODevice::WriteOnly));
         for (int i = 0; i < 49; ++i) f.write(QByteArray(80, 'X') + "\r\n");
         f.close();
         return std::make_unique<TFImp_Relexp>(caminho);
       }},
      {"TF_REL_ZOK", [](Ambiente &a) { return std::make_unique<TF_REL_ZOK>(a.b.dm, "02.90", "FEV/2014"); }},
      {"TF_REL_ZKI", [](Ambiente &a) { return std::make_unique<TF_REL_ZKI>(a.b.dm, "02.90", "FEV/2014"); }},
      ComEstado<TFrmImportacao>("TFrmImportacao"),
      ComBanco<TFrmIportacaoDuplicada>("TFrmIportacaoDuplicada"),
  };
  // The authorization screen's complementary tab for each report type, whose panels differ.
  for (const char *tipo : {"00", "01", "02", "03", "04"})
    t.push_back({std::string("TFCad_MOLQ ") + tipo,
                 [](Ambiente &a) { return std::make_unique<TFCad_MOLQ>(a.b.dm, a.estado); },
                 [tipo](QWidget *w) {
                   filho<QLabel>(w, "TIPOMOLQ_Label")->setText(QString::fromLatin1(tipo) + " - ");
                   filho<QTabWidget>(w, "MOLQ_PageControl")->setCurrentIndex(3);
                   QApplication::processEvents();
                 }});
  for (const CodigoConsulta &c : CodigosConsulta())
    t.push_back({std::string("TF_Consulta ") + c.palavra, [&c](Ambiente &a) {
                   auto d = std::make_unique<TF_Consulta>(a.b.dm);
                   d->DefineTitulo(c.titulo);
                   d->DefineSQL(c.sql);
                   d->DefineColunas(c.colunas, c.larguras);
                   return d;
                 }});
  for (int modo = 0; modo < localizar::kModosLocalizar; ++modo)
    t.push_back({"TFrm_Localizar " + std::to_string(modo), [modo](Ambiente &a) {
                   auto d = std::make_unique<TFrm_Localizar>(a.b.dm, a.estado);
                   d->DefineModoPesquisa(modo, 0);
                   return d;
                 }});
  for (int modo = 0; modo < localizar::kModosConsulta; ++modo)
    t.push_back({"TFrmLstConsulta " + std::to_string(modo), [modo](Ambiente &a) {
                   auto d = std::make_unique<TFrmLstConsulta>(a.b.dm, a.estado);
                   d->DefineConsulta(modo);
                   return d;
                 }});
  return t;
}

// The part of `c` that its ancestors up to `w` leave visible, in `w`'s coordinates.
QRect Visivel(const QWidget *c, const QWidget *w) {
  QRect r = c->rect();
  for (const QWidget *p = c; p != w; p = p->parentWidget()) {
    r.translate(p->pos());
    r &= p->parentWidget()->rect();
  }
  return r;
}

// Every button shown on `w` lies whole inside it, and inside the desktop.
void BotoesInteiros(const QWidget *w) {
  for (const QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
    // The corner button of a table view is its own part, not one of the screen's.
    if (!b->isVisible() || qobject_cast<const QAbstractItemView *>(b->parentWidget())) continue;
    const QRect r(b->mapTo(w, QPoint(0, 0)), b->size());
    EXPECT_EQ(Visivel(b, w), r) << "button " << b->objectName().toStdString() << " cut at " << Texto(r);
    const QRect global(b->mapToGlobal(QPoint(0, 0)), b->size());
    EXPECT_TRUE(kArea.contains(global)) << "button " << b->objectName().toStdString() << " at " << Texto(global);
  }
}

// Gives the shown window `w` the size `tamanho`, its frame at the desktop's corner.
void Redimensiona(QWidget *w, const QSize &tamanho) {
  w->setWindowState(Qt::WindowNoState);  // a maximized window first gets its own size back
  QApplication::processEvents();
  w->resize(tamanho);
  w->move(0, 0);
  QApplication::processEvents();
}

// Shows `w` as it opens, checks its smallest and its opened size against the desktop, then
// shrinks it to its smallest and checks that its buttons are whole there.
void ConfereTela(QWidget *w, const std::function<void(QWidget *)> &aberta = {}) {
  ASSERT_EQ(w->screen()->geometry(), kArea);
  mostra(w);
  QApplication::processEvents();  // the screens' queued first work
  if (aberta) aberta(w);
  const QSize menor = w->minimumSize().expandedTo(w->minimumSizeHint());
  EXPECT_LE(menor.width(), kArea.width()) << Texto(menor);
  EXPECT_LE(menor.height(), kArea.height()) << Texto(menor);
  EXPECT_TRUE(kArea.contains(w->frameGeometry())) << "opened at " << Texto(w->frameGeometry());
  BotoesInteiros(w);

  Redimensiona(w, menor);
  EXPECT_EQ(w->size(), menor);
  BotoesInteiros(w);
}

TEST(TamanhoTelas, EveryScreenFitsTheDesktopAndShowsItsButtonsWholeAtItsSmallest) {
  Ambiente a;
  for (const Tela &t : Telas()) {
    SCOPED_TRACE(t.nome);
    std::unique_ptr<QWidget> w = t.cria(a);
    ConfereTela(w.get(), t.aberta);
    w->close();
    QApplication::processEvents();
  }
}

TEST(TamanhoTelas, TheMainWindowFitsTheDesktop) {
  BancoTeste b;  // the program folder holds ZOKMAG.GDB
  TF_GAMENU w(b.dm);
  quandoAberto<TFrmSplash>([](TFrmSplash *login) {
    auto *u = login->findChild<QLineEdit *>("USERNAME");
    auto *p = login->findChild<QLineEdit *>("PASSWORD");
    u->setText(QStringLiteral("MESTRE"));
    p->setText(QStringLiteral("M"));
    p->setFocus();
    QTest::keyClick(p, Qt::Key_Return);
  });
  ConfereTela(&w);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Usuario() != "."; }, 60000));
  ConfereTela(&w);
}

// The individualized sheet and its list, opened on the whole desktop: the buttons that
// save and leave lie on it, and the grid of the sheet's lines shows some of them.
TEST(TamanhoTelas, TheIndividualizedSheetAndItsListOpenedOnTheDesktopShowTheirButtons) {
  Ambiente a;
  struct Caso {
    const char *tela;
    std::vector<const char *> botoes;
    const char *grade;
  };
  const std::vector<Caso> casos = {{"TFCad_ZKI", {"btnGravar", "BtnSair"}, "ZKI_StringGrid"},
                                   {"TFrmLstZKI", {"btnIncluir", "btnSair"}, "DBGrid1"}};
  const std::vector<Tela> telas = Telas();
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.tela);
    auto t = std::find_if(telas.begin(), telas.end(), [&](const Tela &x) { return x.nome == c.tela; });
    ASSERT_NE(t, telas.end());
    std::unique_ptr<QWidget> w = t->cria(a);
    mostra(w.get());
    QApplication::processEvents();
    // The window's frame, the desktop's title bar, is on the desktop too.
    const QRect fora = w->frameGeometry(), dentro = w->geometry();
    const QMargins moldura(dentro.left() - fora.left(), dentro.top() - fora.top(), fora.right() - dentro.right(),
                           fora.bottom() - dentro.bottom());
    for (const QSize &tamanho :
         {kArea.marginsRemoved(moldura).size(), w->minimumSize().expandedTo(w->minimumSizeHint())}) {
      Redimensiona(w.get(), tamanho);
      EXPECT_EQ(w->size(), tamanho);
      for (const char *nome : c.botoes) {
        auto *b = filho<QPushButton>(w.get(), nome);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible()) << nome;
        const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_TRUE(kArea.contains(r)) << nome << " at " << Texto(r) << " on " << Texto(tamanho);
        EXPECT_EQ(Visivel(b, w.get()), QRect(b->mapTo(w.get(), QPoint(0, 0)), b->size())) << nome;
      }
      auto *grade = filho<QAbstractItemView>(w.get(), c.grade);
      ASSERT_NE(grade, nullptr);
      EXPECT_GE(Visivel(grade->viewport(), w.get()).height(), 4 * grade->fontMetrics().height()) << Texto(tamanho);
    }
    w->close();
    QApplication::processEvents();
  }
}

}  // namespace
