#include "Montaro/Shell/DataManPanels.h"

#include "Montaro/Shell/DataManDlg.h"

CDataManPanels::CDataManPanels() = default;
CDataManPanels::~CDataManPanels() = default;

CDialog* CDataManPanels::Page(int) { return nullptr; }

void CDataManPanels::HandOver(CDataManDlg&) {}

void CDataManPanels::ClearClipBin() {}

#ifdef LUMIVO_PLAYER
void RemoveCurrentPlaylistItemOf(CDataManDlg& playlist) { playlist.RemovePlaylistItem(playlist.m_nCurPlayItem); }
#endif
