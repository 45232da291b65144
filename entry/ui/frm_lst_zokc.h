#pragma once
// TFrmLstZOKC, "ZOK-C - Boletins Existentes no Movimento": the stored consolidated
// sheets (every competence), with the lines of the selected one beneath. A double click
// opens the sheet in TFCad_ZOK, Insert or "Incluir Folha" starts new sheets, Delete
// removes the whole selected sheet, Esc or "Sair" closes. A click on a column title of
// the sheet grid sorts it, reversing on each further click. Lines of a sheet of two or
// more lines that carry a flag are coloured.
#include "entry/ui/frm_lst_folhas.h"

class TFCad_ZOK;

class TFrmLstZOKC : public TFrmLstFolhas {
  Q_OBJECT

 public:
  // `estado`: the main window's working state, handed to the entry screen.
  TFrmLstZOKC(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent = nullptr);

  void IncluiFolhas() override;
  void AbreFolha() override;
  void ExcluiFolha() override;
};
