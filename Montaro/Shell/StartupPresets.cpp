/*
 * Keeps the masks, clip motions, caption motions and caption styles in four managers and passes
 * each load or count on to the one concerned. Clip and caption motions have separate objects of
 * the same manager class, so each kind has its own list and count.
 */
#include "Montaro/Shell/StartupPresets.h"

#include "Montaro/Compose/MaskManager.h"
#include "Montaro/Compose/MotionManager.h"
#include "Montaro/TextEffect/TextEffectManager.h"

CStartupPresets::CStartupPresets()
    : m_masks(std::make_unique<CMaskManager>()),
      m_clipMotions(std::make_unique<CMotionManager>()),
      m_captionMotions(std::make_unique<CMotionManager>()),
      m_captionStyles(std::make_unique<CTextEffectManager>()) {}

// Defaulted here and not in the header, which only declares the manager classes: unique_ptr needs
// their full definitions to delete them.
CStartupPresets::~CStartupPresets() = default;

CPtrArray* CStartupPresets::MaskColumns() { return &m_masks->columns; }

void CStartupPresets::LoadMasks(const CString& listPath) { m_masks->LoadMasks(listPath); }

void CStartupPresets::LoadClipMotions(CStringArray* lines, const CString& pictureFolder) {
  m_clipMotions->LoadPresets(lines, pictureFolder);
}

void CStartupPresets::LoadCaptionMotions(CStringArray* lines, const CString& pictureFolder) {
  m_captionMotions->LoadPresets(lines, pictureFolder);
}

void CStartupPresets::LoadCaptionStyles(const CString& text, const CString& path) {
  m_captionStyles->LoadPresets(text, path);
}

int CStartupPresets::MaskCount() const { return static_cast<int>(m_masks->names.GetSize()); }
int CStartupPresets::ClipMotionCount() const { return static_cast<int>(m_clipMotions->presets.GetSize()); }
int CStartupPresets::CaptionMotionCount() const { return static_cast<int>(m_captionMotions->presets.GetSize()); }
int CStartupPresets::CaptionStyleCount() const { return static_cast<int>(m_captionStyles->presets.GetSize()); }
