// The common-control classes of the MFC subset.
#pragma once

#include "platform/mfc/CommonControls.h"
#include "platform/mfc/afxwin.h"
#include "platform/user/CommCtrl.h"
