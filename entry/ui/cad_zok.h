#pragma once
// TFCad_ZOK, "Tolvenar Consolidado - ZOK-C": one sheet of the consolidated bulletin,
// its header (establishment, month, year, sheet) and 20 lines (procedure, CBO, age,
// quantity). Every field is checked when the operator leaves it; the codes of the
// procedure, CBO, age and quantity checks are kept per line and saved with it. A
// header accepted by the sheet check loads the stored sheet with its rows locked until
// the next commit; F4 or "Gravar" confirms the sheet total and saves the 20 lines.
//
// The opener creates it, fills the header with DefineCabecalho, sets InclusaoFolha
// (1: include new sheets; 0: a stored sheet) and shows it modally.
#include <QByteArray>
#include <QDialog>
#include <array>
#include <memory>
#include <optional>

#include "core/session/sessao.h"
#include "entry/zok_consolidado.h"

namespace Ui {
class TFCad_ZOK;
}
class QLineEdit;
class TRUX_Data_Module;
class TecladoEntrada;
class ControleSaida;

class TFCad_ZOK : public QDialog {
  Q_OBJECT

 public:
  // `estado`: the main window's working state (CompetenciaAtual, MesAtual, AnoAtual,
  // VersaoKit).
  TFCad_ZOK(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent = nullptr);
  ~TFCad_ZOK() override;

  int InclusaoFolha = 0;

  // Fills the four header fields with the checks suspended (Windows-1252 texts).
  void DefineCabecalho(const QByteArray &unidade, const QByteArray &mes, const QByteArray &ano,
                       const QByteArray &folha);

  int Tag() const;
  void setTag(int tag);

  // Line n (1..20) and its codes, for the screen's own use and for tests.
  QLineEdit *procedimento(int n) const { return proc_[static_cast<size_t>(n - 1)]; }
  QLineEdit *cbo(int n) const { return cbo_[static_cast<size_t>(n - 1)]; }
  QLineEdit *idade(int n) const { return idade_[static_cast<size_t>(n - 1)]; }
  QLineEdit *quantidade(int n) const { return qtd_[static_cast<size_t>(n - 1)]; }
  const zokc::LinhaTela &codigos(int n) const { return linhas_[static_cast<size_t>(n - 1)]; }
  int LinhaAtual() const { return linhaAtual_; }

  void Grava_ZOK();

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *obj, QEvent *event) override;

 private:
  void FormActivate();
  QByteArray textoDe(const QLineEdit *e) const;
  void defineTexto(QLineEdit *e, const QByteArray &t);
  QByteArray Competencia() const;
  bool ConfereJanela(bool defineAtrasada);

  bool Unidade_EditExit();
  bool Mes_EditExit();
  bool Ano_EditExit();
  bool Folha_EditExit();
  void CarregaFolhaAtual(const zokc::ChaveFolha &chave);

  bool PROC_EditExit(int n);
  void PROC_EditEnter(int n);
  bool CBO_EditExit(int n);
  bool IDADE_EditExit(int n);
  bool QTD_EditExit(int n);
  void Pesquisa(QLineEdit *campo, int modo);

  void inclui_campos(int n, const QByteArray &pa, const QByteArray &cbo, const QByteArray &idade, qint64 qt,
                     const QByteArray &flpa, const QByteArray &flcbo, const QByteArray &flida, const QByteArray &flqt);
  void DefineIdade(int n, bool habilitada);
  void Pinta(QLineEdit *e, const QByteArray &codigo);
  bool PerguntaPadrao(const QByteArray &chave);
  zokc::Folha FolhaDaTela() const;
  std::optional<zokc::ChaveFolha> ChaveDoCabecalho() const;
  bool Proxima_Folha();
  void Limpa_Linhas();
  void AceitaChave(const zokc::ChaveFolha &chave, bool semLinhas);
  void RepeteLinha();
  void ApagaLinha();
  void Sair();

  std::unique_ptr<Ui::TFCad_ZOK> ui;
  TRUX_Data_Module &dm_;
  EstadoTrabalho estado_;
  TecladoEntrada *teclado_ = nullptr;
  ControleSaida *saida_ = nullptr;
  std::array<QLineEdit *, zokc::kLinhasFolha> proc_{}, cbo_{}, idade_{}, qtd_{};
  // The codes and the age state of each line (the texts live in the fields).
  std::array<zokc::LinhaTela, zokc::kLinhasFolha> linhas_{};
  int linhaAtual_ = 0;
  bool competenciaAtrasada_ = false;
  // The key of the last accepted sheet, and whether it had no stored rows then.
  std::optional<zokc::ChaveFolha> chave_;
  bool semLinhas_ = false;
  bool ativado_ = false;
};
