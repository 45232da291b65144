#pragma once
// The main window's menu as the rights see it, and the rights of a user. Rights only
// ever enable and show items: an item keeps its design state unless an ACESSO row of
// the user names it. An item stays out of reach while its parent menu is disabled or
// hidden, even when it is granted itself.

#include <QByteArray>
#include <span>
#include <vector>

class TRUX_Data_Module;

// A menu item (or submenu) of the main window, in the window's order, with its design
// state. The separators are not listed: they are tag 0, enabled and visible by design,
// so no right changes them.
struct ItemMenu {
  const char *nome;  // the objectName
  const char *pai;   // the submenu holding it; nullptr on the menu bar
  bool habilitado;
  bool visivel;
  int tag;  // 1 only for OPEPER, which a "TUDO" row does not grant
};
std::span<const ItemMenu> ItensMenu();

struct EstadoItem {
  bool habilitado;
  bool visivel;
};
// The design states of ItensMenu(), in the same order.
std::vector<EstadoItem> EstadoProjeto();

// One row of ACESSO, as read (CHAR columns with their padding).
struct LinhaAcesso {
  QByteArray usuario;
  QByteArray modulo;
  QByteArray rotina;
  QByteArray funcao;
};

// The rows of `usuario` ("SELECT * FROM Acesso" / "WHERE Username =:Parametro0"),
// read through RUX_IBQuery, which is closed afterwards.
std::vector<LinhaAcesso> LeAcessos(TRUX_Data_Module &dm, const QByteArray &usuario);

// Applies the rows to `estado` (ItensMenu() order). The rows are taken while their
// trimmed user name equals `usuario`; for each, every item is enabled and shown when
// the trimmed MODULO is "TUDO" and the item's tag is 0, or when its name equals the
// trimmed MODULO, ROTINA and FUNCAO joined (a module's own row has blank ROTINA).
void AplicaDireitos(std::vector<EstadoItem> &estado, const std::vector<LinhaAcesso> &linhas, const QByteArray &usuario);

// True when the item named `nome` and every submenu above it are enabled and visible
// in `estado`; false for a name that is not in the menu.
bool Alcancavel(const std::vector<EstadoItem> &estado, const QByteArray &nome);
