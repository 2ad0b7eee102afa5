// The editor's tree-list with a flat light grey header.
#pragma once

#include "ReUse/Control/TreeList/NewTreeListCtrl.h"

class CNewTreeListCtrl_Montaro : public CNewTreeListCtrl {
 public:
  CNewTreeListCtrl_Montaro() { SetHeaderGradient(222, 222, 222, 0); }
  ~CNewTreeListCtrl_Montaro() override = default;
};
