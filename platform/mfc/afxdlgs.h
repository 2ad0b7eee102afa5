// The common dialogs of the MFC subset.
#pragma once

#include "platform/mfc/CColorDialog.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/mfc/CFontDialog.h"
#include "platform/mfc/afxwin.h"
