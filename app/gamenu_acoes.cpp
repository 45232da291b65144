// The menu commands of the main window: each opens its screen modally, frees it when
// it closes, and reloads what the screen may have changed. What would follow a screen
// (the upgrade chain, the update check) does not start once the program's end was asked
// for (core/base/encerramento.h).

#include <QAction>
#include <QCoreApplication>

#include "app/gamenu.h"
#include "core/base/encerramento.h"
#include "core/base/mensagem.h"
#include "core/ui/alt_cmp.h"
#include "core/ui/cad_gestor.h"
#include "core/ui/dados_locais.h"
#include "core/ui/f_ce_about.h"
#include "core/ui/frm_backup_restore.h"
#include "core/ui/frm_leiame.h"
#include "core/ui/frm_lst_consulta.h"
#include "core/ui/frm_restore_banco_dados.h"
#include "core/ui/gasispas.h"
#include "core/ui/gasisusu.h"
#include "core/ui/imp_rux.h"
#include "entry/ui/cad_molq.h"
#include "entry/ui/frm_lst_zki.h"
#include "core/ui/verifica_nova_versao.h"
#include "entry/ui/frm_lst_zokc.h"
#include "exchange/ui/f_consiste.h"
#include "exchange/ui/f_exp_rux.h"
#include "exchange/ui/f_rel_producao.h"
#include "exchange/ui/qrp_relatorios.h"
#include "core/base/texto.h"
#include "registers/ui/frm_imp_paciente.h"
#include "registers/ui/frm_lst_paciente.h"
#include "exchange/ui/frm_importacao.h"
#include "exchange/ui/frm_iportacao_duplicada.h"
#include "registers/ui/frm_conv_cbo.h"
#include "registers/ui/frm_imp_profissional.h"
#include "registers/ui/frm_importa_equipe.h"
#include "registers/ui/frm_lst_profissional.h"
#include "ui_gamenu.h"

EstadoTrabalho TF_GAMENU::estadoAtual() const {
  EstadoTrabalho e;
  e.CompetenciaAtual = CompetenciaAtual;
  e.CompetenciaExtenso = CompetenciaExtenso;
  e.MesAtual = MesAtual;
  e.AnoAtual = AnoAtual;
  e.VersaoKit = VersaoKit;
  return e;
}

void TF_GAMENU::MOLCADClick() {
  Protegido([this] {
    TFCad_MOLQ f(dm_, estadoAtual(), this);
    f.exec();
  });
}

void TF_GAMENU::LigaAcoesMenu() {
  auto liga = [this](QAction *item, auto acao) {
    connect(item, &QAction::triggered, this, [this, acao] { ExecutaComando(acao); });
  };

  // Ctrl+C triggers this item too, only while the user may reach it.
  liga(ui->PRDCON, [this] {
    TFrmLstZOKC lista(dm_, estadoAtual(), this);
    lista.exec();
  });
  // Ctrl+I likewise.
  liga(ui->PRDIND, [this] {
    TFrmLstZKI lista(dm_, estadoAtual(), this);
    lista.exec();
  });
  liga(ui->OPEUSU, [this] {
    TF_GASISUSU f(dm_, this);
    f.exec();
  });
  liga(ui->OPESEN, [this] {
    TF_GASISPAS f(dm_, Usuario(), this);
    f.exec();
  });
  liga(ui->OPECMP, [this] {
    {
      TFALT_CMP f(dm_, this);
      f.exec();
    }
    Muda_Label_CMP();
  });
  // Both control-row screens write the name and the type the status panel shows.
  liga(ui->OPEGES, [this] {
    {
      TFDados_Locais f(dm_, this);
      f.exec();
    }
    Muda_Label_CMP();
  });
  liga(ui->OPEPER, [this] {
    {
      TF_Cad_Gestor f(dm_, this);
      f.exec();
    }
    Muda_Label_CMP();
  });
  liga(ui->OPERUX, [this] {
    {
      TFImp_RUX f(dm_, this);
      connect(&f, &TFImp_RUX::VersaoKitImportada, this, [this](const QString &v) { ui->Sigla_Label->setText(v); });
      f.exec();
    }
    VerificaNovaVersao();
  });
  liga(ui->OPECON, [this] {
    TFConsiste f(dm_, CompetenciaAtual, VersaoKit, this);
    f.exec();
  });
  liga(ui->EXPRUX, [this] {
    TFExp_RUX f(dm_, estadoAtual(), texto::deQString(ui->Sigla_Label->text()), this);
    f.exec();
  });
  // The reports show the status panel's competence and kit version as they stand.
  auto rotulo = [](const QLabel *l) { return texto::deQString(l->text()); };
  liga(ui->RELCON, [this, rotulo] {
    TF_REL_ZOK f(dm_, VersaoPrograma, rotulo(ui->AnoMes_Label), this);
    f.exec();
  });
  liga(ui->RELIND, [this, rotulo] {
    TF_REL_ZKI f(dm_, VersaoPrograma, rotulo(ui->AnoMes_Label), this);
    f.exec();
  });
  liga(ui->ProcedimentoExcludente1, [this] { RelatorioBandas(bandas::Tipo::Excludente); });
  liga(ui->ProcedimentoexcedeQtdMxima1, [this] { RelatorioBandas(bandas::Tipo::QuantidadeMaxima); });
  liga(ui->IMPREM, [this] {
    TFrmImportacao f(dm_, estadoAtual(), this);
    f.exec();
  });
  liga(ui->IMPDUP, [this] {
    TFrmIportacaoDuplicada f(dm_, this);
    f.exec();
  });
  liga(ui->OPEBKP, [this] {
    {
      TFRM_BACKUP_RESTORE f(dm_, this);
      f.exec();
    }
    if (EncerramentoPedido()) return;
    Muda_Label_CMP();
    AtualizaBanco();
  });
  liga(ui->ConfigurarDonwload1, [this] { atualizacao_->ConfigurarDonwload1Click(); });
  liga(ui->BaixarVersesdoZOK1, [this] { atualizacao_->BaixarVersesdoZOK1Click(); });
  liga(ui->RestaurarBase1, [this] {
    TFrmRestoreBancoDados f(dm_, this);
    f.exec();
  });
  // The patient register and the patient file import.
  liga(ui->Paciente1, [this] {
    TFrmLstPaciente f(dm_, estadoAtual(), this);
    f.exec();
  });
  liga(ui->ImportaodePaciente2, [this] {
    TFrmImpPaciente f(dm_, this);
    f.exec();
  });
  liga(ui->SobreoSistema1, [this] {
    TF_CeAbout f(this);
    f.exec();
  });
  liga(ui->LEIAME1, [this] {
    TFRM_LEIAME f(this);
    f.exec();
  });

  // Professionals, the health teams and the occupation-code conversion.
  liga(ui->Profissional1, [this] {
    TFrmLstProfissional f(dm_, estadoAtual(), this);
    f.exec();
  });
  liga(ui->ImportaodeProfissional2, [this] {
    TFrmImpProfissional f(dm_, this);
    f.exec();
  });
  liga(ui->ImportarEquipe1, [this] {
    TFrmImportaEquipe f(dm_, this);
    f.exec();
  });
  liga(ui->OPCONV, [this] {
    TFrmConvCBO f(dm_, this);
    f.exec();
  });

  const std::pair<QAction *, int> consultas[] = {
      {ui->ATUALIZAODATABELADESCRITIVA1, 3},
      {ui->ATIVIDADEAMBULATORIAL1, 2},
      {ui->MUNICIPIOS2, 4},
      {ui->COMPLEXIDADE1, 9},
      {ui->TIPODEFINANCIAMENTO1, 10},
      {ui->CID1, 0},
      {ui->ETNIA1, 5},
      {ui->Carater1, 1},
  };
  for (const auto &[item, modo] : consultas)
    liga(item, [this, m = modo] {
      TFrmLstConsulta f(dm_, estadoAtual(), this);
      f.DefineConsulta(m);
      f.exec();
    });
}

void TF_GAMENU::RelatorioBandas(bandas::Tipo tipo) {
  if (relatorioEmCurso_) return;
  relatorioEmCurso_ = true;
  struct Fim {
    bool &emCurso;
    ~Fim() { emCurso = false; }
  } fim{relatorioEmCurso_};
  // Only what is not the operator's input gets through (the end signals among it): the
  // menus stay out of reach while the report is built. A close request stops it, and
  // the window closes once the command has returned.
  AbreRelatorioBandas(dm_, tipo, VersaoPrograma, texto::deQString(ui->AnoMes_Label->text()),
                      texto::deQString(ui->Sigla_Label->text()), this, [] {
                        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                        return EncerramentoPedido();
                      });
}
