// The MFC subset in one include: the application and window classes, dialogs and data exchange,
// the control classes, menus, device contexts and GDI objects.
#pragma once

#include "platform/base/base.h"
#include "platform/mfc/CCmdTarget.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CGdiObject.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CWnd.h"
#include "platform/mfc/Controls.h"
#include "platform/user/user.h"
