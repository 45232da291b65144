#pragma once
// TFCad_MOLQ, "Cadastro de MOLQ Eletronico": one authorization of high-complexity
// procedures. The number is typed first; an accepted number loads the stored
// authorization (its header row locked until the next commit) or starts a new one and
// opens the tabs: establishments and validity, patient, procedure lines (each typed in
// TF_cad_Seq_MOLQ), the complementary data of the principal procedure's report type,
// request and authorization. "&Gravar" (or F4) saves into S_MOL and S_PAP once the
// principal procedure is there.
//
// The main window creates it, shows it modally and frees it; nothing is set or read.
#include <QByteArray>
#include <QDialog>
#include <memory>
#include <optional>
#include <vector>

#include "core/session/sessao.h"
#include "entry/molq.h"

namespace Ui {
class TFCad_MOLQ;
}
class QLineEdit;
class TRUX_Data_Module;
class TecladoEntrada;
class ControleSaida;

class TFCad_MOLQ : public QDialog {
  Q_OBJECT

 public:
  // `estado`: the main window's working state (CompetenciaAtual, VersaoKit).
  TFCad_MOLQ(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent = nullptr);
  ~TFCad_MOLQ() override;

  int Tag() const;
  void setTag(int tag);

  // Loads the authorization `numero` (Windows-1252). False when it is held by another
  // workstation or cannot be read (after the messages); true otherwise, a number with
  // no stored row keeping the fields as they are (a new authorization).
  bool procura_molq(const QByteArray &numero);
  // Empties every edit and date field of the tabs (not the race box) and leaves the
  // grid with one empty line.
  void Zera_edits();
  // Opens the line dialog on the selected grid row.
  void Altera_proced();
  // Asks, then removes grid row `linha` (1-based, not the principal one).
  void Excluir_linha(int linha);
  void Salva_MOLQ();

  // The grid's lines (row 1 first).
  const std::vector<molq::Linha> &Linhas() const { return linhas_; }

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *obj, QEvent *event) override;

 private:
  void FormActivate();
  QLineEdit *campo(const char *nome) const;
  QByteArray textoDe(const QLineEdit *e) const;
  void defineTexto(QLineEdit *e, const QByteArray &t);
  molq::Campos CamposDaTela() const;

  bool Numero_EditExit();
  bool CNES_EditExit(QLineEdit *e);
  bool DTINIVAL_MaskEditExit();
  void TabSheet3Enter();
  void TabSheet4Enter();
  void MOLQ_StringGridKeyDown(int tecla);
  void Grava_ButtonClick();

  void MostraBloqueio();
  void MostraGrade();
  int LinhaSelecionada() const;
  void SelecionaLinha(int linha);
  void DefineRaca(const QByteArray &raca);
  void AtualizaGravar();

  std::unique_ptr<Ui::TFCad_MOLQ> ui;
  TRUX_Data_Module &dm_;
  EstadoTrabalho estado_;
  TecladoEntrada *teclado_ = nullptr;
  ControleSaida *saida_ = nullptr;
  std::vector<molq::Linha> linhas_;
  // The number last accepted by procura_molq (trimmed), and whether it had no stored row.
  std::optional<QByteArray> numero_;
  bool nova_ = false;
  bool ativado_ = false;
};
