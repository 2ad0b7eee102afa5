// COutputDlg: the output wizard. Three steps, each a page inside the wizard: what to make (file,
// device, upload or disc), the page of that kind (the profile page with its encoder lists, the
// upload page or the disc page), and the create page that produces the project. Next copies the
// step-1 page into the output settings that the create page hands to the production driver.
//
// The opener builds it on its stack, sets m_pProducer (the main window's production driver, whose
// project manager and project file are set) and runs it modally; the result is not used.
#pragma once

#include "Montaro/Output/OutputIds.h"
#include "Montaro/Output/Output_CreateDlg.h"
#include "Montaro/Output/Output_DeviceDlg.h"
#include "Montaro/Output/Output_DiskDlg.h"
#include "Montaro/Output/Output_Sel.h"
#include "Montaro/Output/Output_UploadDlg.h"
#include "Montaro/Skin/BaseSkinDlg.h"
#include "ReUse/HulTimeline/OutputSettings.h"

class CAVProducer;

class COutputDlg : public CBaseSkinDlg {
 public:
  explicit COutputDlg(CWnd* pParent = nullptr);
  ~COutputDlg() override;

  CxSkinButton_Montaro m_btnPrev;
  CxSkinButton_Montaro m_btnNext;
  CxSkinButton_Montaro m_btnExit;
  CAVProducer* m_pProducer = nullptr;

  COutput_Sel m_dlgSel;
  COutput_DeviceDlg m_dlgDevice;  // kind 1
  COutput_DeviceDlg m_dlgFormat;  // kind 0
  COutput_UploadDlg m_dlgUpload;
  COutput_DiskDlg m_dlgDisk;
  COutput_CreateDlg m_dlgCreate;

  CStringArray m_arrStepTitles;
  CStringArray m_arrKindTitles;
  int m_nStep = 0;
  int m_nKindShown = 0;
  CWnd* m_pCurrentPage = nullptr;
  CRect m_rcTitleStrip;
  CRect m_rcPage;
  OutputSettings m_settings;

  BOOL OnInitDialog() override;
  void OnPaint() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnNext();
  afx_msg void OnPrev();
  afx_msg void OnExit() { CDialog::OnCancel(); }
  void ShowStep();
  void ShowPage(int kind);
  void LayoutPages();
  // The title of the strip: the kind's title at step 1, the step's title otherwise.
  CString GetStripTitle() const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()

 private:
  void SetCurrentPage(CWnd* page);
  void ShowButton(CWnd& button, BOOL show);
};
