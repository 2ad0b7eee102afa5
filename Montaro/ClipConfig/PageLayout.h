// Small layout steps shared by the clip settings dialogs.
#pragma once

#include "platform/base/Collections.h"
#include "platform/mfc/CWnd.h"

// Shows and enables page `current` of the list (CWnd* entries, null ones skipped) and hides and
// disables the others.
void ShowOnlyPage(const CPtrArray& pages, int current);
// Moves the dialog's control `id` so that its top lies at `top`, keeping its x and size.
void MoveControlTop(CWnd* dialog, int id, int top);
