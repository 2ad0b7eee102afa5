// The editor's skinned report list: a flat grey header with white titles and 16-pixel rows.
#pragma once

#include "ReUse/Control/SkinListEx/SkinListCtrlEx.h"

class CSkinListCtrlEx_Montaro : public CSkinListCtrlEx {
 public:
  CSkinListCtrlEx_Montaro() {
    SetHeaderGradient(180, 180, 180, 0);
    m_header.m_textColor = 0xFFFFFF;
    m_nItemHeight = 16;
  }
  ~CSkinListCtrlEx_Montaro() override = default;
};
