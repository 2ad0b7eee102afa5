// The common-control classes of the MFC subset.
#pragma once

#include "platform/mfc/CImageList.h"
#include "platform/mfc/CListCtrl.h"
#include "platform/mfc/CToolTipCtrl.h"
#include "platform/mfc/CTreeCtrl.h"
#include "platform/mfc/CommonControls.h"
#include "platform/mfc/afxwin.h"
#include "platform/user/CommCtrl.h"
