/*
 * Turns two CPUID leaves into a fixed-width processor text, and answers two platform queries with
 * a constant and a stock cursor.
 */
#include "ReUse/SystemInfo.h"

#include "platform/user/WinUser.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

struct CpuIdRegs {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuIdRegs QueryCpuId(unsigned leaf) {
  CpuIdRegs r;
#if defined(__x86_64__) || defined(__i386__)
  if (!__get_cpuid(leaf, &r.eax, &r.ebx, &r.ecx, &r.edx)) r = CpuIdRegs{};
#else
  (void)leaf;
#endif
  return r;
}

}  // namespace

CString CSystemInfo::GetCpuIdText() {
  CpuIdRegs leaf1 = QueryCpuId(1);
  CpuIdRegs leaf3 = QueryCpuId(3);
  CString text;
  // Padding to eight digits keeps each register at a fixed place: an edx of 0x1F gives 0000001F.
  text.Format("%08X%08X%08X%08X", leaf1.edx, leaf1.eax, leaf3.edx, leaf3.ecx);
  return text;
}

int CSystemInfo::GetWindowsVersionCode() { return -1; }

HCURSOR CSystemInfo::LoadHandCursor() { return ::LoadCursor(nullptr, IDC_HAND); }
