// The start-up loader: a worker thread reads the presets shipped under "<program>/Datas" into the
// project manager's tables and the effect, mask, motion and caption-style managers, raising
// g_progressPercent step by step to 100, while the user-interface thread pumps the messages below
// WM_USER behind the progress window.
#include "Montaro/App/QorEditor.h"
#include "Montaro/Shell/EditorAppAccess.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "Montaro/VideoEffect/VideoEffectManager.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"

namespace {

// Reads a shipped list's lines into the working array, parses them into the columns and empties the
// working array again.
void ReadTable(const CString& path, CStringArray* lines, CPtrArray* columns) {
  CEncryptAppDataManager::ReadLines(path, "\r\n", lines);
  CFileDataManager::ParseTabTable(lines, columns);
  lines->RemoveAll();
}

}  // namespace

UINT CQorEditorDlg::LoaderThreadProc(LPVOID param) {
  auto* dlg = static_cast<CQorEditorDlg*>(param);
  dlg->LoadDataFiles();
  return 1;
}

void CQorEditorDlg::LoadDataFiles() {
  // Whatever happens on the way, the window waiting for the loader is let go at the end.
  struct Done {
    CQorEditorDlg* dlg;
    ~Done() {
      if (g_progressPercent < 100) g_progressPercent = 100;
      dlg->m_bLoaderDone = true;
    }
  } done{this};
#ifdef LUMIVO_PLAYER
  // The player reads no presets.
  return;
#endif

  m_strAppPath = EditorApp().m_strAppPath;
  const CString datas = m_strAppPath + "/Datas";
  CStringArray lines;

  ReadTable(datas + "/cltShapes.dat", &lines, &m_projManager.tableA);
  g_progressPercent = 10;
  ReadTable(datas + "/Transaction.dat", &lines, &m_projManager.tableB);
  g_progressPercent = 15;

  CVideoEffectManager& effects = *m_pVideoEffects;
  const CString effectList = datas + "/Effect/effect.dat";
  ReadTable(effectList, &lines, &effects.effectTable);
  // The frame-style pictures are named by the English effect names, whatever the language.
  CPtrArray english;
  for (CStringArray& column : m_englishEffectColumns) english.Add(&column);
  ReadTable(datas + "/Effect/lang_ef/eng.dat", &lines, &english);
  effects.LoadFrameStyles(effectList, &m_englishEffectColumns[0]);
  ReadTable(datas + "/Effect/fpinfo.dat", &lines, &effects.partTable);
  g_progressPercent = 25;
  effects.LoadPartImages(datas + "/Effect/Fpts");
  effects.LoadFolderImages(datas + "/Effect/Parts");
  g_progressPercent = 30;
  effects.SetDefaultImage(datas + "/Effect/DefaultImdr.dat");

  const CString maskList = datas + "/Masks/init.msk";
  ReadTable(maskList, &lines, m_presets.MaskColumns());
  g_progressPercent = 40;
  m_presets.LoadMasks(maskList);
  g_progressPercent = 55;

  const CString clipMotions = datas + "/Effect/motion.dat";
  CEncryptAppDataManager::ReadLines(clipMotions, "\r\n", &lines);
  m_presets.LoadClipMotions(&lines, CFileManager::GetFolderFromPath(clipMotions) + "/Motion");
  lines.RemoveAll();
  g_progressPercent = 72;

  const CString captionMotions = datas + "/Caption/capmotion.dat";
  CEncryptAppDataManager::ReadLines(captionMotions, "\r\n", &lines);
  m_presets.LoadCaptionMotions(&lines, CFileManager::GetFolderFromPath(captionMotions) + "/Motion");
  lines.RemoveAll();
  g_progressPercent = 86;

  const CString captionStyles = datas + "/Caption/capStyle.dat";
  CString text;
  CEncryptAppDataManager::ReadText(captionStyles, &text);
  m_presets.LoadCaptionStyles(text, captionStyles);
  g_progressPercent = 91;
  g_progressPercent = 100;
}

void CQorEditorDlg::PumpMessagesUntilLoaded() {
  // One message below WM_USER per 200 ms; the private messages wait until loading has finished.
  do {
    CQorEditorApp::DispatchWaitingMessage();
    ::Sleep(200);
    // With a loader running, the end is its own: it has raised the progress to 100 by then and
    // touches nothing of this window afterwards.
  } while (m_bLoaderStarted ? !m_bLoaderDone : g_progressPercent < 100);
}
