// CStartupPresets: the preset managers that the start-up loader fills besides the project
// manager's tables and the video effects: the masks, the clip motions, the caption motions and the
// caption styles. They live as long as the main window that holds this object.
#pragma once

#include <memory>

#include "platform/base/base.h"

class CMaskManager;
class CMotionManager;
class CTextEffectManager;

class CStartupPresets {
 public:
  CStartupPresets();
  ~CStartupPresets();
  CStartupPresets(const CStartupPresets&) = delete;
  CStartupPresets& operator=(const CStartupPresets&) = delete;

  CMaskManager& Masks() { return *m_masks; }
  CMotionManager& ClipMotions() { return *m_clipMotions; }
  CMotionManager& CaptionMotions() { return *m_captionMotions; }
  CTextEffectManager& CaptionStyles() { return *m_captionStyles; }

  // The mask table's columns, which the mask list file fills.
  CPtrArray* MaskColumns();
  // The mask pictures of the names in the table, from the list file's folder.
  void LoadMasks(const CString& listPath);
  // Motion presets from their lines, their pictures in the folder given.
  void LoadClipMotions(CStringArray* lines, const CString& pictureFolder);
  void LoadCaptionMotions(CStringArray* lines, const CString& pictureFolder);
  // Caption styles from the whole text of their file.
  void LoadCaptionStyles(const CString& text, const CString& path);
  // How many entries each list holds (for the loader's callers and tests).
  int MaskCount() const;
  int ClipMotionCount() const;
  int CaptionMotionCount() const;
  int CaptionStyleCount() const;

 private:
  std::unique_ptr<CMaskManager> m_masks;
  std::unique_ptr<CMotionManager> m_clipMotions;
  std::unique_ptr<CMotionManager> m_captionMotions;
  std::unique_ptr<CTextEffectManager> m_captionStyles;
};
