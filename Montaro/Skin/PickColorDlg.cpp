/*
 * Overrides OK with an empty body, so it leaves the dialog open.
 */
#include "Montaro/Skin/PickColorDlg.h"

void CPickColorDlg::OnOK() {}
