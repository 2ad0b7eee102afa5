// CSkinBaseDlg_Child: a dialog without a template and without behaviour of its own.
#pragma once

#include "platform/mfc/CDialog.h"

class CSkinBaseDlg_Child : public CDialog {};
