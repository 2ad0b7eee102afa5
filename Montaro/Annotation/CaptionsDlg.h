// CCaptionsDlg: the captions page of the task panel host. It lists the project's captions (start,
// duration, text), adds them one by one or in sequence, deletes them, sets and removes start times
// and durations, retimes a range of captions in one step, opens the text-effect editor and imports
// and exports caption files. Changes go into the project manager's caption list, which the panel
// writes to the project's caption file.
//
// The host sets the project manager and the two caption preset sets before it creates the window
// (dialog 139); the main window sets the caption file path whenever a project is created or opened.
#pragma once

#include "Montaro/Annotation/AnnotationPanelDlg.h"
#include "Montaro/Skin/SkinListCtrlEx_Montaro.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/mfc/CDialog.h"

#define IDD_CAPTIONS 139
// Why a caption export wrote nothing; each is followed by the chosen path.
#define IDS_CAPTIONS_NOT_WRITTEN 295
#define IDS_CAPTIONS_UNKNOWN_KIND 296
#define IDS_CAPTIONS_NO_START_TIMES 297
#define IDS_CAPTIONS_NO_TEXT 298
#define IDC_CAPTION_LIST 6570
#define IDC_CAPTION_INLINE_EDIT 1101

class CTextEffectManager;
class CMotionManager;

class CCaptionsDlg : public CAnnotationPanelDlg {
 public:
  explicit CCaptionsDlg(CWnd* pParent = nullptr);
  ~CCaptionsDlg() override = default;

  CSkinListCtrlEx_Montaro m_list;
  int m_bRecordFromMicrophone = 0;
  CString m_strInlineText;
  CQorProjManager* m_pProjManager = nullptr;
  CTextEffectManager* m_pStylePresets = nullptr;  // the caption style presets
  CMotionManager* m_pAnimationPresets = nullptr;  // the caption animation presets
  CString m_strCaptionListPath;
  int m_bFirstShow = 1;  // rebuild the rows the next time the panel is shown

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override {}
  void OnCancel() override {}

  // ---- Commands ----
  void AddCaption();
  void AddCaptionInOrder();
  void DeleteCaption();
  void DeleteAllCaptions();
  void SetStartTime();
  void RemoveStartTime();
  void RemoveAllStartTimes();
  void SetDuration();
  void EditCaptionStyle(int row);
  void BatchSetTime();
  void ImportCaptions();
  void ExportCaptions();
  // Appends a row (start, duration, text) for a record.
  void AddCaptionRow(const CaptionRecord& record);
  // Rebuilds the rows from the project manager's caption list.
  void RefreshList();
  // The Enter of the hidden in-place edit: its text becomes the selected caption's text.
  void CommitInlineText();
  void SaveList();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnClickList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDblClickList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnRClickList(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  void SetRowTimes(int row, const CaptionRecord& record);
  // The first selected row with a record; shows "Please select an item." and gives -1 when none.
  int SelectedRowOrMessage();
  void RefreshPreview();
};
