// CSurvey_AnwserTypeDlg: asks the question type of a new survey or quiz: "Selection" (0),
// "Filling" (1, hidden in the template) or "Simple anwser" (2). Read m_nType after IDOK.
#pragma once

#include <cstdint>

#include "Montaro/Skin/BaseSkinDlg.h"

#define IDD_SURVEY_ANSWER_TYPE 215
#define IDC_TYPE_SELECTION 1021
#define IDC_TYPE_FILLING 1022
#define IDC_TYPE_SIMPLE 1023

class CSurvey_AnwserTypeDlg : public CBaseSkinDlg {
 public:
  explicit CSurvey_AnwserTypeDlg(CWnd* pParent = nullptr);
  ~CSurvey_AnwserTypeDlg() override = default;

  CxSkinButton_Montaro m_btnOK;
  CxSkinButton_Montaro m_btnCancel;
  int8_t m_nType = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};
