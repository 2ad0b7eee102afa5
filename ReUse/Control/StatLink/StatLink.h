// CStaticLink: a static text control that acts as a web link. It shows its text in the link
// colour, turns red while the cursor is over it, shows the link cursor and opens its target
// (CHyperlinkUrl) with the desktop on a click; a link that opened turns purple.
#pragma once

#include "platform/mfc/CGdiObject.h"
#include "platform/mfc/Controls.h"

// The target of a link: a web address or any document the desktop can open.
class CHyperlinkUrl {
 public:
  explicit CHyperlinkUrl(LPCTSTR url = nullptr) : m_strUrl(url ? url : "") {}
  virtual ~CHyperlinkUrl() = default;
  CHyperlinkUrl& operator=(LPCTSTR url) {
    m_strUrl = url ? url : "";
    return *this;
  }
  operator LPCTSTR() const { return m_strUrl; }  // NOLINT: read as text, as the owners do
  // Opens the target with the desktop; above 32 when that started, NULL for an empty target.
  virtual HINSTANCE Navigate();

  CString m_strUrl;
};

class CStaticLink : public CStatic {
  DECLARE_DYNAMIC(CStaticLink)

 public:
  static constexpr COLORREF kColorUnvisited = 0xFF0000;
  static constexpr COLORREF kColorHover = 0x0000FF;
  static constexpr COLORREF kColorVisited = 0x800080;

  explicit CStaticLink(LPCTSTR lpszURL = nullptr, BOOL bDeleteOnDestroy = FALSE);
  ~CStaticLink() override = default;

  CHyperlinkUrl m_link;
  COLORREF m_crLink = kColorUnvisited;
  CFont m_fontLink;
  BOOL m_bDeleteOnDestroy;
  BOOL m_bHover = FALSE;
  UINT m_nLinkTimer = 1;

  afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlColor);

 protected:
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  afx_msg void OnTimer(UINT_PTR id);
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()
};

// The link cursor, looked for once per process.
extern HCURSOR g_hLinkCursor;
extern BOOL g_bLinkCursorLoaded;
