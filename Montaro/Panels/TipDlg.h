// CTipDlg: the message box of the whole editor. A small skinned modal box that shows a list of text
// lines (paragraphs, or heading lines with rules on both sides), sizes itself to the text and offers
// Ok alone or Ok and Cancel, optionally with a "No tips" check box. Callers build it on the stack,
// fill the public members, run DoModal and read the result (IDOK for Ok, IDCANCEL for Cancel, Esc
// or the close button) and m_bNoTips.
//
// Lengths and wrapping count characters (UTF-8 code points), so a piece never ends inside one.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"
#include "platform/base/Collections.h"

#define IDD_TIPDLG 141
#define IDC_TIP_OK 1226
#define IDC_TIP_CANCEL 1227
#define IDC_TIP_NOTIPS 1238

class CTipDlg : public CBaseSkinDlg {
 public:
  explicit CTipDlg(CWnd* pParent = nullptr);
  ~CTipDlg() override = default;

  CxSkinButton_Montaro m_btnCancel;
  CxSkinButton_Montaro m_btnOk;
  BOOL m_bNoTips = FALSE;      // result: the "No tips" check box, read back on Ok only
  int m_nWrapChars = 0;        // characters per text row
  int m_nTextRows = 0;         // rows of text
  CRect m_rcText;              // where the rows are drawn
  CStringArray m_arrLines;     // caller: one paragraph per line
  CUIntArray m_arrLineKinds;   // caller: 0 text, 1 heading; empty = all text
  BOOL m_bKeepWidth = FALSE;   // caller: never narrow the box to the text
  float m_fAspect = 0.5f;      // shape factor of wrapped text
  int m_nLineSpacing = 10;     // pixels added to the font height per row
  int m_nMargin = 20;          // text to box edge, and between the buttons
  int m_nBoxWidth = 0;         // caller: box width in pixels; 0 or less = the template's
  BOOL m_bTwoButtons = FALSE;  // caller: Ok and Cancel instead of Ok alone
  CString m_strOk = "Ok";
  CString m_strCancel = "Cancel";
  BOOL m_bShowNoTips = FALSE;  // caller: show the "No tips" check box
  int m_nAveCharWidth = 1;     // the text metrics measured when the box opened
  int m_nFontHeight = 0;

  BOOL OnInitDialog() override;
  void OnPaint() override;

  // Works out m_nWrapChars and m_nTextRows for `chars` characters per row.
  void ComputeWrap(int chars, int aveCharWidth, int rowHeight);
  // Draws every line from row n on (counting only when pDC is null); n ends after the last row.
  void DrawLines(CDC* pDC, int& n);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnBnClickedOk();
  afx_msg void OnBnClickedCancel();
  DECLARE_MESSAGE_MAP()

 private:
  void DrawTextLine(CDC* pDC, const CString& line, int& n);
  void DrawHeadingLine(CDC* pDC, const CString& line, int& n);
  void LayoutButtons();
  int LongestLine() const;
};

// The number of characters (UTF-8 code points) of a text, and `count` characters from character
// `first` on.
int TipTextLength(const CString& text);
CString TipTextMid(const CString& text, int first, int count);
