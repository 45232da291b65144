#pragma once
// TF_GASISUSU, "Usuários": the users of the program and the options granted to each.
// Shown modally; loads its users and options when first shown.

#include <QByteArray>
#include <QDialog>
#include <memory>
#include <vector>

#include "core/session/usuarios.h"

namespace Ui {
class TF_GASISUSU;
}
class OpcoesModel;
class TRUX_Data_Module;

class TF_GASISUSU : public QDialog {
  Q_OBJECT

 public:
  // Grid columns; the codes are hidden.
  enum Coluna { ColMarca = 0, ColTexto, ColModulo, ColRotina, ColFuncao, NumColunas };

  explicit TF_GASISUSU(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TF_GASISUSU() override;

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *obj, QEvent *event) override;

 private:
  void Ativa();
  void PreencheUsuarios();
  void CarregaMarcas();
  void AtualizaBotoes();
  void AlternaLinha(int linha);
  // The user shown in the box; empty when the box is empty.
  QByteArray UsuarioSelecionado() const;

  void Gravar();
  void Adicionar();
  void AlteraSenha();
  void Eliminar();

  std::unique_ptr<Ui::TF_GASISUSU> ui;
  usuarios::CadastroUsuarios cadastro_;
  std::vector<QByteArray> nomes_;  // the box's users, in its order
  OpcoesModel *modelo_;
  bool ativado_ = false;
};
