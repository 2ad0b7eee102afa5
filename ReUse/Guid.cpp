/*
 * Formats a fresh GUID as text into a buffer that belongs to the calling thread.
 */
#include "ReUse/Guid.h"

#include <cstdio>

thread_local char g_guidText[64] = {0};

const char* CGuid::NewGuidText() {
  GUID guid{};
  if (SUCCEEDED(CoCreateGuid(&guid))) {
    snprintf(g_guidText, sizeof g_guidText, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
             static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
             guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    // 32 digits and 4 hyphens fill indexes 0 to 35.
    g_guidText[36] = '\0';
  }
  return g_guidText;
}
