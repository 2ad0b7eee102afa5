// COutput_DeviceDlg: the profile page of the output wizard, one instance for file formats and one
// for devices. It shows the chosen profile's name in a grey label row (a click there opens the
// grid of profile pictures), the output file name and folder, and the eight encoder lists that
// the chosen profile fills with its items and defaults.
#pragma once

#include <memory>

#include "Montaro/Output/FormatCatalogue.h"
#include "Montaro/Output/OutputIds.h"
#include "Montaro/Output/OutputSettings.h"
#include "Montaro/Output/ProfilePicker.h"
#include "Montaro/Skin/BaseSkinDlg.h"
#include "platform/mfc/Controls.h"

class COutput_DeviceDlg : public CBaseSkinDlg {
 public:
  explicit COutput_DeviceDlg(CWnd* pParent = nullptr);
  ~COutput_DeviceDlg() override;

  CString m_strFileName;  // output name without folder and extension
  CString m_strFolder;    // output folder
  CFormatCatalogue m_catalogue;
  CComboBox m_boxes[kEncoderBoxCount];
  std::unique_ptr<COutputProfilePicker> m_pPicker;
  CRect m_rcLabelRow;
  CRect m_rcPopup;

  // Builds the catalogue from the profile file once (Part of the catalogue's own rules).
  void LoadProfiles() { m_catalogue.LoadProfiles(); }
  // Fills the eight lists from the chosen profile and selects its defaults.
  void FillEncoderLists();
  // Empties the box and adds the trimmed pieces of the list text split at the separator.
  static void FillCombo(CString list, CComboBox* box, CString separator);
  void SetKindLabel(CString text);
  // The current item texts of the eight lists.
  EncoderChoice GetEncoderChoice() const;

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnPaint() override;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnBrowseFolder();
  afx_msg LRESULT OnGridItemSelected(WPARAM wParam, LPARAM lParam);
  afx_msg void OnUnusedComboSelEnd() {}

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()

 private:
  void DrawGreyRow(CDC* pDC, const CRect& row, const CString& text, BOOL marker);
};
