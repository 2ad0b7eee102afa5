// CSystemInfo: processor identification, the operating-system version code and the hand cursor.
// All members are static.
#pragma once

#include "platform/base/base.h"

class CSystemInfo {
 public:
  virtual ~CSystemInfo() = default;

  // 32 upper-case hex digits: "%08X%08X" of EDX and EAX of processor identification leaf 1, then
  // "%08X%08X" of EDX and ECX of leaf 3. A leaf the processor lacks (or a processor without the
  // instruction) gives zeros.
  static CString GetCpuIdText();

  // 0 for Windows 5.0, 1 for 5.1, -1 for any other system. This platform is neither, so -1.
  static int GetWindowsVersionCode();

  // The system's hand cursor (IDC_HAND); null when it has none.
  static HCURSOR LoadHandCursor();
};
