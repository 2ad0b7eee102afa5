// The texts of the survey records as the editing dialogs see them: a stored text block (its bytes
// without a terminator; empty means no text) to and from a CString.
#pragma once

#include <cstddef>

#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "platform/base/CString.h"

// The text of a block.
inline CString BlockText(const SurveyBlock& block) {
  return block.empty() ? CString()
                       : CString(reinterpret_cast<const char*>(block.data()), static_cast<int>(block.size()));
}

// The block of a text; an empty text gives an empty block (no text stored).
inline SurveyBlock TextBlock(const CString& text) {
  const char* bytes = text.GetString();
  return SurveyBlock(reinterpret_cast<const BYTE*>(bytes), reinterpret_cast<const BYTE*>(bytes) + text.GetLength());
}

// The block of a text cut to at most `limit` bytes, never inside a UTF-8 character.
inline SurveyBlock TextBlock(const CString& text, size_t limit) {
  SurveyBlock block = TextBlock(text);
  if (block.size() <= limit) return block;
  size_t end = limit;
  while (end > 0 && (block[end] & 0xC0) == 0x80) --end;  // block[end] starts the first byte left out
  block.resize(end);
  return block;
}
