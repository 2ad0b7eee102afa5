// CTitleClipDlg: a list of named title clips, each stored as a one-caption list file
// "<base folder>/Datas/TitleClips/<name>.tcl", with buttons to create, edit and delete them. The
// opener sets the project manager (whose caption-list routines read and write the files) and the
// base folder (the program folder when left empty). The list starts empty.
#pragma once

#include "Montaro/Panels/TitleClip_Edit.h"
#include "ReUse/HulTimeline/AnnotationRecords.h"
#include "platform/mfc/CListCtrl.h"
#include "platform/mfc/Controls.h"

class CQorProjManager;

#define IDD_TITLECLIP 135
#define IDC_TITLECLIP_NEW 6541
#define IDC_TITLECLIP_EDITCLIP 1123
#define IDC_TITLECLIP_DEL 6542
#define IDC_TITLECLIP_PREVIEW 1132
#define IDC_TITLECLIP_DUB 6543
#define IDC_TITLECLIP_LIST 6544
#define IDC_TITLECLIP_NEWFRAME 6545
#define IDC_TITLECLIP_IMPORTFRAME 6546
#define IDC_TITLECLIP_DELFRAME 6547

class CTitleClipDlg : public CDialog {
 public:
  explicit CTitleClipDlg(CWnd* pParent = nullptr);
  ~CTitleClipDlg() override = default;

  CButton m_btnNewClip;
  CButton m_btnDelClip;
  CButton m_btnDub;
  CListCtrl m_lstClips;
  CButton m_btnNewFrame;
  CButton m_btnImportFrame;
  CButton m_btnDelFrame;
  CQorProjManager* m_pProjManager = nullptr;
  CString m_strBaseFolder;  // "Datas/TitleClips" lies under it
  CString m_strListPath;    // handed to the caption-list routines (no list file of its own)

  BOOL OnInitDialog() override;
  // The file of the clip with this name.
  CString ClipFilePath(const CString& name) const;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnClickList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDblClickList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnEditClip();
  afx_msg void OnDelClip();
  afx_msg void OnNewClip();
  afx_msg void OnPreview() {}

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()

 private:
  CString ClipFolder() const;
  // Writes the editor's values as the one caption of the clip file of its name; FALSE on failure.
  BOOL SaveClip(const CTitleClip_Edit& editor);
};

// What a title clip keeps in its caption record besides the caption fields.
namespace titleclip {
CString BackImage(const CaptionRecord& c);
void SetBackImage(CaptionRecord& c, const CString& path);
}  // namespace titleclip
