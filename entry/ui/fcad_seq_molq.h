#pragma once
// TF_cad_Seq_MOLQ: one procedure line of an authorization (procedure, CBO, quantity,
// principal and secondary CID, CNPJ, invoice). The procedure is checked when the
// operator leaves it; "OK" hands the line back, "&Saida" and Esc close without it.
//
// The authorization screen creates it for one grid row (Altera_proced), fills the
// fields from the row, shows it modally and, on Accepted, reads Linha and RotuloTipo.
#include <QByteArray>
#include <QDialog>
#include <memory>
#include <optional>
#include <vector>

#include "core/session/sessao.h"
#include "entry/molq.h"

namespace Ui {
class TF_cad_Seq_MOLQ;
}
class TRUX_Data_Module;
class TecladoEntrada;
class ControleSaida;

class TF_cad_Seq_MOLQ : public QDialog {
  Q_OBJECT

 public:
  // `linhas`: the grid's lines, for the repeated-code check; `linha` (1-based) the row
  // being typed; `sexo`: the patient's sex field.
  TF_cad_Seq_MOLQ(TRUX_Data_Module &dm, const EstadoTrabalho &estado, std::vector<molq::Linha> linhas, int linha,
                  QByteArray sexo, QWidget *parent = nullptr);
  ~TF_cad_Seq_MOLQ() override;

  // Puts the row's values into the fields (the description into its label).
  void DefineLinha(const molq::Linha &l);

  // After OK: the line as typed.
  molq::Linha Linha;
  // After OK: the report-type label that the checked procedure gives (the principal
  // line's sets the screen's label); nullopt when the check did not give one.
  std::optional<QByteArray> RotuloTipo;

 private:
  bool PA_EditExit();
  void OK_BitBtnClick();
  QByteArray textoDe(const char *nome) const;

  std::unique_ptr<Ui::TF_cad_Seq_MOLQ> ui;
  TRUX_Data_Module &dm_;
  EstadoTrabalho estado_;
  std::vector<molq::Linha> linhas_;
  int linha_;
  QByteArray sexo_;
  TecladoEntrada *teclado_ = nullptr;
  ControleSaida *saida_ = nullptr;
  std::optional<QByteArray> rotulo_;
  // The procedure text the last check accepted (kept with its error on "S" included).
  std::optional<QByteArray> aceito_;
};
