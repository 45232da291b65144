#pragma once
// TFCad_ZKI, "Tolvenar Individualizada - ZOK-I": one sheet of the individualized
// bulletin. The header (establishment, professional, occupation, team, month, year,
// sheet) is checked field by field; an accepted sheet loads its stored lines, locked
// until the next commit, into the grid of 99 rows. The patient panel (F6) and the
// procedure panel (F7) edit one line, checked field by field; "Incluir" registers the
// professional and the patient and puts the line into the grid; F4 or "Gravar" saves
// the grid. The logic lives in entry/zok_individualizado.h; this class wires widgets.
//
// The opener (the sheet list) creates it, fills the header with DefineCabecalho, sets
// InclusaoFolha (1: new sheets; 0: a stored sheet), LinhaInicial and EquipeInicial,
// runs CNS_EditExit and HabilitaPaineis for a stored sheet, shows it modally and
// afterwards calls Zera_Paciente_Anterior.
#include <QByteArray>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "core/session/sessao.h"
#include "entry/zok_individualizado.h"
#include "registers/nubrel_tipos.h"

namespace Ui {
class TFCad_ZKI;
}
class QLineEdit;
class QComboBox;
class TRUX_Data_Module;
class TecladoEntrada;
class ControleSaida;

class TFCad_ZKI : public QDialog {
  Q_OBJECT

 public:
  TFCad_ZKI(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent = nullptr);
  ~TFCad_ZKI() override;

  int InclusaoFolha = 0;
  int LinhaInicial = 0;
  QByteArray EquipeInicial;

  // The six header edits, with the checks suspended.
  void DefineCabecalho(const QByteArray &unidade, const QByteArray &mes, const QByteArray &ano, const QByteArray &folha,
                       const QByteArray &cns, const QByteArray &cbo);
  // The professional-card check (fills the professional's name); true when accepted.
  bool CNS_EditExit();
  // Enables the patient and procedure panels.
  void HabilitaPaineis();
  void Zera_Paciente_Anterior();

  int Tag() const;
  void setTag(int tag);
  const zki::Grade &grade() const { return grade_; }
  int LinhaAtual() const { return linhaAtual_; }
  const zki::ValoresLinha &ValoresAtuais() const { return valoresAtuais_; }

  void Grava_ZKI();

  // Fills the patient panel from the national register's answer.
  void Preenche_Paciente_Cartao(const nubrel::UsuarioYUQType &u);

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *obj, QEvent *event) override;

 private:
  // frame
  void FormShow();
  QByteArray T(const QLineEdit *e) const;
  QByteArray TM(const QLineEdit *e) const;  // a masked edit, blanks for the empty places
  void Def(QLineEdit *e, const QByteArray &t);
  QByteArray Competencia() const;
  void Status(const char *utf8);
  void MostraLinha(int r);
  void SelecionaLinha(int r);
  void Legendas(int r, bool semEspaco = false);
  void Limpa_Grid();
  void Pinta(QWidget *e, const QByteArray &codigo);
  void PintaCor(QWidget *e, const QColor &fundo, const QColor &texto);
  bool Pergunta(const QByteArray &chave, const char *fim = "CONTINUA(C/ERRO)");
  void Pesquisa(QLineEdit *campo, int modo, std::function<void(class TFrm_Localizar &)> prepara = {},
                std::function<void(const QByteArray &, const QByteArray &)> escolhido = {});
  void Sair();

  // header
  bool Unidade_EditExit();
  bool Mes_EditExit();
  bool Ano_EditExit();
  bool Nome_Prof_EditExit();
  bool CBO_EditExit();
  bool EdtCodigoIneExit();
  void Folha_EditEnter();
  bool Folha_EditExit();
  void Carrega_Folha(const zki::ChaveFolha &chave);
  void RecusaCarga();
  std::optional<zki::ChaveFolha> ChaveDoCabecalho() const;
  bool Proxima_Folha();
  void EnterNaGrade();
  void ApagaLinhaGrade();

  // patient
  void Habilita_Paciente(bool habilita);
  void Limpa_Paciente();
  bool Procura_Paciente(bool porCartao);
  void PreencheDoRegistro(const Paciente &p);
  Paciente PacienteDoPainel() const;
  void SelecionaRaca(const QByteArray &codigo);
  void ZKI_StringGridClick();
  bool CNS_Edit_pacienteExit();
  void CNS_Edit_pacienteEnter();
  bool Nome_EditExit();
  bool DT_NASC_MaskEditExit();
  bool Sexo_EditExit();
  bool Municipio_EditExit();
  bool Nacionalidade_EditExit();
  bool RacaCor_ComboBoxExit();
  bool Etnia_EditExit();
  bool EDT_CEP_PCNTEExit();
  bool EDT_LOGRAD_PCNTEExit();
  bool EnderecoExit(QLineEdit *e, const char *codigo);
  bool EDT_DDTEL_PCNTEExit();
  bool EDT_EMAIL_PCNTEExit();
  void RepetePaciente();
  void BtCartaoYuqClick();
  void CNS_Edit_pacienteF1();

  // procedure
  void Limpa_Procedimento();
  bool DT_ATEND_MaskEditExit();
  bool PA_EditExit();
  bool QTD_EditExit();
  bool CID_EditExit();
  bool CmbCaraterAtendimentoExit();
  bool EdtServicoExit();
  bool EdtClassificacaoExit();
  bool EdtCNPJExit();
  void btnOKClick();
  void btnNovoClick();
  QByteArray Procedimento10() const;
  QByteArray CompetenciaCapada(bool umMes) const;
  void MostraPaciente(QWidget *foco);
  void MostraProcedimento(QWidget *foco);

  std::unique_ptr<Ui::TFCad_ZKI> ui;
  TRUX_Data_Module &dm_;
  EstadoTrabalho estado_;
  TecladoEntrada *teclado_ = nullptr;
  ControleSaida *saida_ = nullptr;
  zki::Grade grade_;
  zki::ValoresLinha valoresAtuais_;
  QByteArray ChkSumAtual;
  folha::ChaveAceita<zki::ChaveFolha> chave_;
  int linhaAtual_ = 1;
  // The row loaded into the panels and not cleared since (0: none).
  int linhaCarregada_ = 0;
  struct PacienteLembrado {
    QByteArray cns, nome, dtnasc, sexo, municipio, raca, etnia, nacionalidade;
  };
  PacienteLembrado PacienteAnterior;
  PacienteLembrado PacientePesquisado;
  int CampoFoco = 7;
  int IdadeAtual = 0;
  QByteArray RegraCondicionada;
  bool mostrado_ = false;
};
