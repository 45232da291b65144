#pragma once
// TFrmCadPaciente, "Cadastro de Paciente": one patient of the local register. The
// opener sets the mode (inclusion, or alteration with CarregaPaciente) and shows it
// modally. Each field is checked when the operator leaves it; while a new patient is
// typed, a card or name already registered loads that patient and turns the screen to
// alteration. "Gravar" inserts (and empties the screen for the next patient) or
// updates (and closes). The button beside the card fills the fields from the national
// register.
#include <QByteArray>
#include <QDialog>
#include <memory>

#include "core/session/sessao.h"
#include "registers/cadastro_paciente.h"

namespace Ui {
class TFrmCadPaciente;
}
namespace nubrel {
struct UsuarioYUQType;
}
class TRUX_Data_Module;
class TecladoEntrada;
class ControleSaida;

class TFrmCadPaciente : public QDialog {
  Q_OBJECT

 public:
  enum class Modo { Inclusao, Alteracao };

  TFrmCadPaciente(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent = nullptr);
  ~TFrmCadPaciente() override;

  Modo modo = Modo::Inclusao;

  // Fills the screen with a stored patient (the list's current row) for an alteration:
  // EdtCodigo gets its ID_CADCNS and the screen turns to alteration mode.
  void CarregaPaciente(const Paciente &p);

  void LimpaCadastro();
  void BuscaPaciente();
  void PreencheDadosFederais(const nubrel::UsuarioYUQType &u);

  int Tag() const;

 private:
  void Preenche(const Paciente &p);
  void SelecionaRaca(const QByteArray &codigo);
  QByteArray CodigoRacaAtual() const;
  Paciente Campos() const;
  void btnGravarClick();
  void BtCartaoYuqClick();
  void Pesquisa(int modo, class QLineEdit *campo);

  bool EdtCnsPacienteExit();
  bool EdtNomeExit();
  bool EdtSexoExit();
  bool EdtDtNascimentoExit();
  bool EdtNacionalidadeExit();
  bool CmbRacaCorExit();
  bool EdtEtniaExit();

  std::unique_ptr<Ui::TFrmCadPaciente> ui;
  TRUX_Data_Module &dm_;
  EstadoTrabalho estado_;
  TecladoEntrada *teclado_ = nullptr;
  ControleSaida *saida_ = nullptr;
};
