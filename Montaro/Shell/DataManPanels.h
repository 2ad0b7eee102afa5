// CDataManPanels: the side panels that the task panel host owns: the seven page panels and the
// panels that other code opens from the host (title clips, cursor effects, surveys). Constructed
// with no parent; their windows are made by the host when a page is first shown.
#pragma once

#include "platform/mfc/CDialog.h"

class CDataManDlg;

class CDataManPanels {
 public:
  CDataManPanels();
  ~CDataManPanels();
  CDataManPanels(const CDataManPanels&) = delete;
  CDataManPanels& operator=(const CDataManPanels&) = delete;

  // The panel object shown as task page 0-6; null for a page whose panel this build lacks.
  CDialog* Page(int page);
  // Hands each panel the host's pointers and paths, as the host's table says.
  void HandOver(CDataManDlg& host);
  // Empties the clip bin's path list and the items of its list control.
  void ClearClipBin();
};
