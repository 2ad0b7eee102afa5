// COutput_FileDlg: an empty caption-less page of the output wizard's family; no window shows it.
#pragma once

#include "Montaro/Output/OutputIds.h"
#include "Montaro/Skin/BaseSkinDlg.h"

class COutput_FileDlg : public CBaseSkinDlg {
 public:
  explicit COutput_FileDlg(CWnd* pParent = nullptr) : CBaseSkinDlg(IDD_OUTPUT_FILE, pParent) { m_bNoCaption = TRUE; }
  void OnOK() override {}
  void OnCancel() override {}
};
