/*
 * Installs a voice recording function that runs the recorder dialog modally on the given file and
 * returns DoModal's result unchanged.
 */
#include "Montaro/PanelDialogs/AudioCapHooks.h"

#include "Montaro/PanelDialogs/AudioCapDlg.h"
#include "Montaro/Panels/PanelSeams.h"

void InstallAudioCapHooks() {
  GetPanelSeams().recordVoice = [](const CString& recordFile) {
    CAudioCapDlg dlg(nullptr);
    dlg.m_strRecordFile = recordFile;
    dlg.m_bShowPathControls = 0;
    dlg.m_bRecordByGraph = 0;
    return static_cast<int>(dlg.DoModal());
  };
}
