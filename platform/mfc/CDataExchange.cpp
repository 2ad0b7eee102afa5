/*
 * Moves values between dialog controls and variables, in the direction m_bSaveAndValidate gives,
 * and checks them when saving. DDX_ functions get their control from PrepareCtrl or
 * PrepareEditCtrl, which record it as the last control; Fail and the DDV_ functions work on that
 * record, so a check belongs directly after the exchange of its own value. The number overloads
 * share templates that parse strictly or print. Once m_bFailed is set, PrepareCtrl hands out null
 * and the checks return at once, so one bad value brings one prompt.
 */
#include "platform/mfc/CDataExchange.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CommonControls.h"

namespace {

std::string TextOf(HWND h) {
  // The reported length may exceed the real one, so the string is cut afterwards to what
  // GetWindowText copied.
  int n = ::GetWindowTextLength(h);
  std::string s(static_cast<size_t>(std::max(0, n)) + 1, '\0');
  int got = ::GetWindowText(h, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(0, got)));
  return s;
}

// Sets a control's text only when it changes (no flicker, no needless notifications).
void SetText(HWND h, const char* text) {
  if (TextOf(h) != text) ::SetWindowText(h, text);
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// A whole text as a number: blanks around it are allowed, anything else is not.
bool ParseSigned(const std::string& text, long long lo, long long hi, long long* out) {
  const char* p = text.c_str();
  while (Blank(*p)) ++p;
  if (!*p) return false;
  char* end = nullptr;
  // strtoll does not clear errno on success, so a stale ERANGE from an earlier call would reject a
  // good number.
  errno = 0;
  long long v = std::strtoll(p, &end, 10);
  if (end == p || errno == ERANGE) return false;
  while (Blank(*end)) ++end;
  // Text left over fails the parse: "12 " gives 12, while "12a" and "3.5" are refused.
  if (*end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ParseUnsigned(const std::string& text, unsigned long long hi, unsigned long long* out) {
  const char* p = text.c_str();
  while (Blank(*p)) ++p;
  // strtoull accepts a minus sign and wraps the result, turning "-1" into the largest value, so
  // the sign is refused beforehand.
  if (!*p || *p == '-') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(p, &end, 10);
  if (end == p || errno == ERANGE) return false;
  while (Blank(*end)) ++end;
  if (*end || v > hi) return false;
  *out = v;
  return true;
}

bool ParseReal(const std::string& text, double* out) {
  const char* p = text.c_str();
  while (Blank(*p)) ++p;
  if (!*p) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(p, &end);
  // Refuses "inf", "nan" and overflow such as "1e999", which strtod returns as infinity. errno is
  // not consulted, so a number too small for a double is taken as the tiny or zero result.
  if (end == p || !std::isfinite(v)) return false;
  while (Blank(*end)) ++end;
  if (*end) return false;
  *out = v;
  return true;
}

// The framework's prompt, then the failure of the exchange.
void Prompt(CDataExchange* dx, const char* text, UINT helpId) {
  // The message box takes the focus while open, so Fail, which gives it back to the control, must
  // come second.
  AfxMessageBox(text, MB_ICONEXCLAMATION, helpId);
  dx->Fail();
}

// "%1" and "%2" of a prompt replaced.
std::string Format2(const char* pattern, const std::string& a, const std::string& b) {
  std::string out;
  for (const char* p = pattern; *p; ++p) {
    // Inserted text is not scanned again, and a '%' before anything but 1 or 2 is copied as it
    // stands.
    if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
      out += p[1] == '1' ? a : b;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

constexpr const char* kParseInt = "Please enter an integer.";
constexpr const char* kParseUInt = "Please enter a positive integer.";
constexpr const char* kParseReal = "Please enter a number.";
constexpr const char* kIntRange = "Please enter an integer between %1 and %2.";
constexpr const char* kRealRange = "Please enter a number between %1 and %2.";
constexpr const char* kStringSize = "Please enter no more than %1 characters.";

// `format` must print exactly one long long, whatever T is. The limits of T are checked before the
// cast: for a short, "40000" exceeds 32767, so the prompt appears and value keeps its old content.
template <class T>
void TextSigned(CDataExchange* dx, int id, T& value, const char* format) {
  HWND h = dx->PrepareEditCtrl(id);
  if (!h) return;
  if (dx->m_bSaveAndValidate) {
    long long v;
    if (!ParseSigned(TextOf(h), std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), &v))
      return Prompt(dx, kParseInt, AFX_IDP_PARSE_INT);
    value = static_cast<T>(v);
  } else {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, static_cast<long long>(value));
    SetText(h, buf);
  }
}

template <class T>
void TextUnsigned(CDataExchange* dx, int id, T& value) {
  HWND h = dx->PrepareEditCtrl(id);
  if (!h) return;
  if (dx->m_bSaveAndValidate) {
    unsigned long long v;
    if (!ParseUnsigned(TextOf(h), std::numeric_limits<T>::max(), &v)) return Prompt(dx, kParseUInt, AFX_IDP_PARSE_UINT);
    value = static_cast<T>(v);
  } else {
    char buf[32];
    // Widened first, so that a BYTE of 65 prints as "65" and not as a character.
    std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(value));
    SetText(h, buf);
  }
}

template <class T>
void TextReal(CDataExchange* dx, int id, T& value, int digits) {
  HWND h = dx->PrepareEditCtrl(id);
  if (!h) return;
  if (dx->m_bSaveAndValidate) {
    double v;
    // The magnitude is tested before the cast: "1e39" is a valid double but beyond the largest
    // float, and converting it would be undefined.
    if (!ParseReal(TextOf(h), &v) || std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max()))
      return Prompt(dx, kParseReal, AFX_IDP_PARSE_REAL);
    value = static_cast<T>(v);
  } else {
    char buf[64];
    // `digits` is what the type reliably keeps, 6 for float: 0.1f widened to double is about
    // 0.10000000149, yet prints as "0.1".
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    SetText(h, buf);
  }
}

template <class T>
void RangeCheck(CDataExchange* dx, T value, T lo, T hi, const char* pattern, UINT helpId, const char* format) {
  // After a failed exchange the variable still holds its old value, and checking that would bring
  // up a second, misleading prompt.
  if (!dx->m_bSaveAndValidate || dx->m_bFailed) return;
  if (value >= lo && value <= hi) return;
  char a[64], b[64];
  // `format` must fit T, as it goes to a variadic call. A value of 12 with limits 1 and 10 gives
  // "Please enter an integer between 1 and 10."
  std::snprintf(a, sizeof a, format, lo);
  std::snprintf(b, sizeof b, format, hi);
  Prompt(dx, Format2(pattern, a, b).c_str(), helpId);
}

}  // namespace

HWND CDataExchange::PrepareCtrl(int id) {
  if (m_bFailed) return nullptr;
  HWND h = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
  if (!h) {
    std::fprintf(stderr, "mfc: no data exchange control with id %d\n", id);
    m_bFailed = TRUE;  // a template without the control: the exchange cannot be made
    return nullptr;
  }
  m_hWndLastControl = h;
  // Cleared for each control, so that a flag left by an earlier edit cannot make Fail or
  // DDV_MaxChars send edit messages to, say, a check box. PrepareEditCtrl sets it again
  // afterwards.
  m_bEditLastControl = FALSE;
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND h = PrepareCtrl(id);
  if (h) m_bEditLastControl = TRUE;
  return h;
}

void CDataExchange::Fail() {
  // While loading there is no input to correct, so only the failure is recorded. IsWindow covers a
  // control destroyed while the prompt was open.
  if (m_bSaveAndValidate && m_hWndLastControl && ::IsWindow(m_hWndLastControl)) {
    ::SetFocus(m_hWndLastControl);
    if (m_bEditLastControl) ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  m_bFailed = TRUE;
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // Tested before PrepareCtrl, so repeated exchanges subclass a control once and leave the last
  // control as it was.
  if (control.m_hWnd) return;
  HWND h = dx->PrepareCtrl(id);
  if (h) control.SubclassWindow(h);
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND h = dx->PrepareEditCtrl(id);
  if (!h) return;
  if (dx->m_bSaveAndValidate)
    value = TextOf(h).c_str();
  else
    SetText(h, value);
}

// maxLen counts the ending zero: with 8, at most 7 characters are stored and longer text is cut
// without a prompt.
void DDX_Text(CDataExchange* dx, int id, LPTSTR value, int maxLen) {
  HWND h = dx->PrepareEditCtrl(id);
  if (!h || !value || maxLen <= 0) return;
  if (dx->m_bSaveAndValidate)
    ::GetWindowText(h, value, maxLen);
  else
    SetText(h, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) { TextSigned(dx, id, value, "%lld"); }
void DDX_Text(CDataExchange* dx, int id, long& value) { TextSigned(dx, id, value, "%lld"); }
void DDX_Text(CDataExchange* dx, int id, short& value) { TextSigned(dx, id, value, "%lld"); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { TextUnsigned(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, BYTE& value) { TextUnsigned(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, float& value) { TextReal(dx, id, value, FLT_DIG); }
void DDX_Text(CDataExchange* dx, int id, double& value) { TextReal(dx, id, value, DBL_DIG); }

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND h = dx->PrepareCtrl(id);
  if (!h) return;
  if (dx->m_bSaveAndValidate) {
    value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
  } else {
    // The states are 0 unchecked, 1 checked and 2 indeterminate. Another value becomes 0 in the
    // caller's variable too, since it is a reference.
    if (value < 0 || value > 2) value = 0;
    ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
  HWND h = dx->PrepareCtrl(id);
  if (!h) return;
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  // The buttons of the group: from `id` up to the next control with WS_GROUP.
  do {
    // Other controls among the buttons take no index: for radio, label, radio, the second radio
    // button has index 1. Loading sets or clears each button, so a value of -1 leaves none
    // checked.
    if (::SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
      if (dx->m_bSaveAndValidate) {
        if (::SendMessage(h, BM_GETCHECK, 0, 0)) value = index;
      } else {
        ::SendMessage(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      ++index;
    }
    // Stepping comes before the test, since the first button normally carries WS_GROUP itself and
    // would end the loop at once.
    h = ::GetWindow(h, GW_HWNDNEXT);
  } while (h && !(::GetWindowLong(h, GWL_STYLE) & WS_GROUP));
}

// An index of -1 means no selection in both directions: CB_GETCURSEL returns it as CB_ERR, and
// CB_SETCURSEL clears the selection with it.
void DDX_CBIndex(CDataExchange* dx, int id, int& value) {
  HWND h = dx->PrepareCtrl(id);
  if (!h) return;
  if (dx->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
  else
    ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

// CB_SELECTSTRING matches the beginning of an item, so loading "Re" can select "Red";
// DDX_CBStringExact compares the whole text instead.
void DDX_CBString(CDataExchange* dx, int id, CString& value) {
  HWND h = dx->PrepareCtrl(id);
  if (!h) return;
  if (dx->m_bSaveAndValidate) {
    value = TextOf(h).c_str();
  } else if (::SendMessage(h, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value))) == CB_ERR) {
    SetText(h, value);  // ignored by a drop-down list
  }
}

void DDX_CBStringExact(CDataExchange* dx, int id, CString& value) {
  HWND h = dx->PrepareCtrl(id);
  if (!h) return;
  if (dx->m_bSaveAndValidate) {
    value = TextOf(h).c_str();
    return;
  }
  LRESULT i = ::SendMessage(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value)));
  if (i != CB_ERR)
    ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  else
    SetText(h, value);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& value) {
  HWND h = dx->PrepareCtrl(id);
  if (!h) return;
  if (dx->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
  else
    ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void DDX_LBString(CDataExchange* dx, int id, CString& value) {
  HWND h = dx->PrepareCtrl(id);
  if (!h) return;
  if (dx->m_bSaveAndValidate) {
    int i = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
    // Without a selection the index is -1, which must not reach the text messages below.
    if (i < 0) {
      value.Empty();
      return;
    }
    int n = static_cast<int>(::SendMessage(h, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
    // LB_GETTEXT also writes an ending zero, so the buffer must have room for n + 1 characters.
    char* buf = value.GetBuffer(n);
    ::SendMessage(h, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    value.ReleaseBuffer(n);
  } else {
    ::SendMessage(h, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value)));
  }
}

void DDX_Slider(CDataExchange* dx, int id, int& value) {
  HWND h = dx->PrepareCtrl(id);
  if (!h) return;
  if (dx->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessage(h, TBM_GETPOS, 0, 0));
  else
    ::SendMessage(h, TBM_SETPOS, TRUE, value);
}

void DDX_Scroll(CDataExchange* dx, int id, int& value) {
  HWND h = dx->PrepareCtrl(id);
  if (!h) return;
  if (dx->m_bSaveAndValidate)
    value = ::GetScrollPos(h, SB_CTL);
  else
    ::SetScrollPos(h, SB_CTL, value, TRUE);
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
  RangeCheck(dx, value, minValue, maxValue, kIntRange, AFX_IDP_PARSE_INT_RANGE, "%d");
}
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue) {
  RangeCheck(dx, value, minValue, maxValue, kIntRange, AFX_IDP_PARSE_INT_RANGE, "%u");
}
void DDV_MinMaxLong(CDataExchange* dx, long value, long minValue, long maxValue) {
  RangeCheck(dx, value, minValue, maxValue, kIntRange, AFX_IDP_PARSE_INT_RANGE, "%ld");
}
void DDV_MinMaxShort(CDataExchange* dx, short value, short minValue, short maxValue) {
  RangeCheck(dx, static_cast<int>(value), static_cast<int>(minValue), static_cast<int>(maxValue), kIntRange,
             AFX_IDP_PARSE_INT_RANGE, "%d");
}
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE minValue, BYTE maxValue) {
  RangeCheck(dx, static_cast<unsigned>(value), static_cast<unsigned>(minValue), static_cast<unsigned>(maxValue),
             kIntRange, AFX_IDP_PARSE_INT_RANGE, "%u");
}
// Float converts to double exactly, so a value equal to a limit still passes.
void DDV_MinMaxFloat(CDataExchange* dx, float value, float minValue, float maxValue) {
  RangeCheck(dx, static_cast<double>(value), static_cast<double>(minValue), static_cast<double>(maxValue), kRealRange,
             AFX_IDP_PARSE_REAL_RANGE, "%g");
}
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue) {
  RangeCheck(dx, value, minValue, maxValue, kRealRange, AFX_IDP_PARSE_REAL_RANGE, "%g");
}
// Takes the trackbar from m_hWndLastControl, so it must directly follow the DDX_Slider call of the
// same control.
void DDV_MinMaxSlider(CDataExchange* dx, DWORD value, DWORD minValue, DWORD maxValue) {
  if (dx->m_bFailed) return;
  if (!dx->m_bSaveAndValidate) {
    // Loading: the trackbar takes the range.
    if (dx->m_hWndLastControl) {
      ::SendMessage(dx->m_hWndLastControl, TBM_SETRANGEMIN, FALSE, static_cast<LPARAM>(minValue));
      ::SendMessage(dx->m_hWndLastControl, TBM_SETRANGEMAX, TRUE, static_cast<LPARAM>(maxValue));
    }
    return;
  }
  RangeCheck(dx, value, minValue, maxValue, kIntRange, AFX_IDP_PARSE_INT_RANGE, "%u");
}

// When loading, the limit is sent only after an exchange that used PrepareEditCtrl, such as
// DDX_Text; after DDX_CBString nothing is sent.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
  if (dx->m_bFailed) return;
  if (dx->m_bSaveAndValidate) {
    if (value.GetLength() <= maxChars) return;
    Prompt(dx, Format2(kStringSize, std::to_string(maxChars), "").c_str(), AFX_IDP_PARSE_STRING_SIZE);
  } else if (dx->m_hWndLastControl && dx->m_bEditLastControl) {
    ::SendMessage(dx->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(std::max(maxChars, 0)), 0);
  }
}
