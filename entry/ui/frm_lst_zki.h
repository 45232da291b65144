#pragma once
// TFrmLstZKI, "ZOK-I - Boletins Existentes no Movimento": the stored individualized
// sheets (establishment, competence, professional, occupation, team, sheet), with the
// lines of the selected one beneath. A double click opens the sheet in TFCad_ZKI on
// the line clicked in the detail, Insert or "Incluir Folha" starts new sheets, Delete
// removes the whole selected sheet of that professional and occupation.
#include "entry/ui/frm_lst_folhas.h"

class TFrmLstZKI : public TFrmLstFolhas {
  Q_OBJECT

 public:
  TFrmLstZKI(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent = nullptr);

  void IncluiFolhas() override;
  void AbreFolha() override;
  void ExcluiFolha() override;
};
