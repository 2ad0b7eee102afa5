// CBaseFuncDlg: a plain base class with nothing but a virtual destructor.
#pragma once

class CBaseFuncDlg {
 public:
  virtual ~CBaseFuncDlg() = default;
};
