/*
 * Fills the tables of functions through which the panels, annotation pages and output page open
 * dialogs they do not know. InstallEditorSeams does the filling and has to run before those
 * windows look into the tables. The local classes adapt existing dialogs to what the tables
 * promise: one builds a column of buttons and sliders from a list, one turns a grid into a page
 * with a callback, one wraps the pop-up grid. The buttons and sliders get pointers into the
 * caller's records, so those records must outlive the child window.
 */
#include "Montaro/App/EditorSeams.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/ClipConfig/ClipConfigPickers.h"
#include "Montaro/ClipConfig/SelectColorDlg.h"
#include "Montaro/ClipConfig/VideoConfigDlg.h"
#include "Montaro/EffectPanels/ImageEffectConfigDlg.h"
#include "Montaro/Output/ProfilePicker.h"
#include "Montaro/Output/RecordCameraDlg.h"
#include "Montaro/Panels/PanelSeams.h"
#include "Montaro/Panels/SelectDlg.h"
#include "Montaro/Panels/SelectDlg_Modal.h"
#include "Montaro/Play/PreviewMediaDlg.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "Montaro/Shell/StartupPresets.h"
#include "ReUse/HulTimeline/AnnotationRecords.h"
#include "platform/mfc/CWinApp.h"

namespace {

// The effect-parameter child as the clip settings use it. A slider bound to a single byte moves a
// full int of its own here, and only the low byte of the slider's value is stored in the byte, so
// that the fields beside it keep their values.
class CEffectParamChild : public CImageEffectConfigDlg {
 public:
  explicit CEffectParamChild(CWnd* parent) : CImageEffectConfigDlg(parent) {}

  // The order matters: margins and colours are set before Create, FitLabelColumn needs the window
  // for its DC, and it must run before the first item is added because it moves m_rcCursor, where
  // the rows start. The result is FALSE when the window cannot be created.
  BOOL Build(CWnd* parent, const EffectParamChildItems& items) {
    m_nLeftMargin = items.leftMargin;
    m_nLabelWidth = items.labelWidth;
    m_strPickCursor = items.pickCursor;
    // 0 keeps the child's own colours.
    if (items.backColor != 0)
      m_clrBack =
          Gdiplus::Color(255, GetRValue(items.backColor), GetGValue(items.backColor), GetBValue(items.backColor));
    // Since 0 means "not set", black cannot be asked for here or as the back colour: RGB(0, 0, 0)
    // is 0.
    if (items.labelColor != 0) m_clrText = items.labelColor;
    if (!Create(IDD_IMAGE_EFFECT_CONFIG, parent)) return FALSE;
    FitLabelColumn(items);
    ShowWindow(SW_SHOW);
    if (items.buttonsFirst) AddButtons(items);
    for (const EffectParamSlider& s : items.sliders) AddSlider(s);
    if (!items.buttonsFirst) AddButtons(items);
    return TRUE;
  }

 protected:
  afx_msg LRESULT OnSliderMoved(WPARAM wParam, LPARAM lParam) {
    // The message carries the slider's id and its new value. A value of 300 would be stored as 300
    // & 0xFF = 44, so a byte slider's range has to stay within 0 to 255.
    for (const auto& [id, byte] : m_byteSliders)
      if (id == static_cast<UINT>(wParam)) *byte = static_cast<uint8_t>(lParam & 0xFF);
    return OnSliderPosChanged(wParam, lParam);
  }
  DECLARE_MESSAGE_MAP()

 private:
  // Widens the label column to the widest label (with the ":" drawn after it) where the column is
  // narrower, so that no label is cut at its left edge; the rows start that much further right.
  void FitLabelColumn(const EffectParamChildItems& items) {
    CClientDC dc(this);
    int widest = 0;
    auto measure = [&](const CString& label) {
      widest = std::max(widest, static_cast<int>(dc.GetTextExtent(label + ":").cx));
    };
    for (const EffectParamSlider& s : items.sliders) measure(s.label);
    for (const EffectParamButton& b : items.buttons) measure(b.label);
    if (widest <= m_nLabelWidth) return;
    // With a column of 80 and a widest label of 95, the rows start 15 further right and the column
    // becomes 95 wide.
    m_rcCursor.left += widest - m_nLabelWidth;
    m_nLabelWidth = widest;
  }

  void AddSlider(const EffectParamSlider& s) {
    EffectSliderItem item;
    item.strLabel = s.label;
    item.nMin = s.minimum;
    item.nMax = s.maximum;
    if (s.byteValue) {
      m_byteValues.push_back(*s.byteValue);
      item.pValue = &m_byteValues.back();
    } else {
      item.pValue = s.value;
    }
    const int id = AddSliderItem(item);
    // Id 0 is taken as "no slider added". Otherwise the id is paired with the caller's byte, which
    // is how OnSliderMoved finds where to store the value.
    if (id != 0 && s.byteValue) m_byteSliders.emplace_back(static_cast<UINT>(id), s.byteValue);
  }
  void AddButtons(const EffectParamChildItems& items) {
    for (const EffectParamButton& b : items.buttons) {
      EffectButtonItem item;
      item.strLabel = b.label;
      item.pValue = b.value;
      item.nKind = b.kind;
      AddButtonItem(item);
    }
  }

  std::deque<int> m_byteValues;  // what the byte sliders move (a deque keeps their addresses)
  std::vector<std::pair<UINT, uint8_t*>> m_byteSliders;
};

// This map is searched before the base class's, so OnSliderMoved gets the message first and must
// pass it on to OnSliderPosChanged itself.
BEGIN_MESSAGE_MAP(CEffectParamChild, CImageEffectConfigDlg)
ON_MESSAGE(UM_SLIDER_POS_CHANGED, OnSliderMoved)
END_MESSAGE_MAP()

// A grid page of the caption editor: a double click on the selected cell reports its index.
class CGridPage : public CSelectDlg {
 public:
  // The grid wants a list of label lists, so the single list is wrapped as element 0. Labels and
  // pictures are kept as pointers and must outlive the page. The double-click hook is a plain
  // function with a data pointer, so the page passes itself and OnChosen casts it back.
  CGridPage(CStringArray* labels, CPtrArray* pictures, std::function<void(int)> chosen) : m_chosen(std::move(chosen)) {
    m_labelLists.Add(labels);
    m_nCols = 3;
    m_nRows = 3;
    m_pLabels = &m_labelLists;
    m_pImages = pictures;
    m_pCallbackData = this;
    m_pfnDblClick = &CGridPage::OnChosen;
  }

 private:
  static void OnChosen(void* data) {
    auto* page = static_cast<CGridPage*>(data);
    // A negative selection means that no cell is chosen, and nothing is reported.
    if (page->m_chosen && page->m_nSelected >= 0) page->m_chosen(page->m_nSelected);
  }
  CPtrArray m_labelLists;  // element 0: the labels
  std::function<void(int)> m_chosen;
};

// The profile page's drop-down: the pop-up grid picker, four columns by three rows, labels in
// blue under the pictures.
class CProfileGridPicker : public COutputProfilePicker {
 public:
  // The window is made once and kept hidden; Open and Close then just show and hide it.
  BOOL Create(CWnd* parent, CPtrArray* labels, CPtrArray* pictures) override {
    m_grid.m_pLabels = labels;
    m_grid.m_pImages = pictures;
    m_grid.m_nCols = 4;
    m_grid.m_nRows = 3;
    m_grid.m_nCellWidth = 40;
    m_grid.m_nCellHeight = 60;
    m_grid.m_nSpacing = 10;
    // A COLORREF has blue in its high byte, so this value is blue and not red.
    m_grid.m_clrText = 0xFF0000;
    if (!m_grid.Create(IDD_SELECTDLG_MODAL, parent)) return FALSE;
    m_grid.ShowWindow(SW_HIDE);
    return TRUE;
  }
  void Open(int itemCount, HWND notify, const CRect& screenRect) override {
    if (!m_grid.GetSafeHwnd()) return;
    m_grid.m_nItemCount = itemCount;
    m_grid.m_nLabelMode = 4;
    m_grid.m_hNotifyWnd = notify;
    m_grid.EnableWindow(TRUE);
    m_grid.ShowWindow(SW_SHOW);
    ::SetWindowPos(m_grid.m_hWnd, HWND_TOPMOST, screenRect.left, screenRect.top, screenRect.Width(),
                   screenRect.Height(), 0);
    // With the mouse captured, a click outside the grid reaches it too. Capture needs a visible
    // window, so this comes after ShowWindow, and Close has to release it.
    m_grid.SetCapture();
  }
  void Close() override {
    if (!m_grid.GetSafeHwnd()) return;
    ::ReleaseCapture();
    m_grid.ShowWindow(SW_HIDE);
    m_grid.EnableWindow(FALSE);
  }
  int GetSelected() const override { return m_grid.m_nSelected; }

 private:
  CSelectDlg_Modal m_grid;
};

// The colour goes both ways: it is the dialog's starting colour and is overwritten on OK alone, so
// a cancelled choice leaves the caller's value as it was.
BOOL ChooseColourWithPicker(CWnd* parent, CWnd* queryWindow, const CString& cursorFile, COLORREF* colour) {
  if (!colour) return FALSE;
  CSelectColorDlg dlg(parent);
  dlg.m_hQueryWnd = queryWindow ? queryWindow->GetSafeHwnd() : nullptr;
  dlg.m_strCursorFile = cursorFile;
  dlg.m_clrCurrent = *colour;
  if (dlg.DoModal() != IDOK) return FALSE;
  *colour = dlg.m_clrCurrent;
  return TRUE;
}

// The main window's preset managers, while it exists.
ClipPresetLists MainWindowPresets() {
  // The cast gives null when there is no main window or it is of another class, and the lists then
  // stay at their defaults. The pointers lead into the main window, so they must not be kept
  // beyond its life.
  ClipPresetLists lists;
  if (auto* main = dynamic_cast<CQorEditorDlg*>(AfxGetMainWnd())) {
    lists.motions = &main->m_presets.ClipMotions();
    lists.masks = &main->m_presets.Masks();
  }
  return lists;
}

}  // namespace

// When the window cannot be created, the half-built child is freed here and the caller gets null.
std::unique_ptr<CWnd> MakeImageEffectChild(CWnd* parent, const EffectParamChildItems& items) {
  auto child = std::make_unique<CEffectParamChild>(parent);
  if (!child->Build(parent, items)) return nullptr;
  return child;
}

// Describes the font page as pointers into the caption, so an edit lands in the record at once. A
// null caption gives an empty list. The value pointers are untyped: the kind beside each must
// match what the field holds.
EffectParamChildItems CaptionFontItems(CaptionRecord* c) {
  EffectParamChildItems items;
  if (!c) return items;
  items.buttonsFirst = true;
  auto button = [&](const char* label, void* value, int kind) {
    EffectParamButton b;
    b.label = label;
    b.value = value;
    b.kind = kind;
    items.buttons.push_back(b);
  };
  button("Font", c->font, kEffectButtonFont);
  button("Align", c->style344, kEffectButtonAnchor);
  // The field names do not show it, but secondColour is the text colour and colour the outline
  // colour.
  button("Text Color", &c->secondColour, kEffectButtonColor);
  button("Back Color", c->style180 + 4, kEffectButtonColor);
  button("Outline Color", &c->colour, kEffectButtonColor);
  EffectParamSlider transparency;
  transparency.label = "Transparent";
  // The first four bytes of style180 hold the transparency as an int, and the back colour follows
  // at offset 4.
  transparency.value = reinterpret_cast<int*>(c->style180);
  transparency.minimum = 0;
  transparency.maximum = 100;
  items.sliders.push_back(transparency);
  return items;
}

void ShowMediaPreview(CPreviewMediaDlg* preview, const CString& path, const CString& appFolder,
                      const CString& tempFolder) {
  if (!preview || !preview->GetSafeHwnd()) return;
  preview->m_strFile = path;
  preview->m_strProgramFolder = appFolder;
  preview->m_strTempFolder = tempFolder;
  preview->ResetPreviewState();
  preview->ShowPreview();
}

int RunCameraRecorder(CString* recordedFile) {
  CRecordCameraDlg dlg;
  const int result = static_cast<int>(dlg.DoModal());
  // The file name is handed over on OK alone; after any other result the caller's string is
  // untouched.
  if (result == IDOK && recordedFile) *recordedFile = dlg.m_strRecordFile;
  return result;
}

// Nothing here keeps the new picker, so freeing it is up to whoever called the factory.
COutputProfilePicker* MakeProfileGridPicker() { return new CProfileGridPicker; }

void InstallEditorSeams() {
  // The annotation pages open the gradient and transparency dialogs of the clip settings.
  InstallClipConfigPickers();
  EffectParamChildMakerSlot() = &MakeImageEffectChild;
  EffectPickers().chooseColor = &ChooseColourWithPicker;
  // The slot gets the function and not the lists, because the main window that owns the presets
  // need not exist yet.
  ClipPresetListsSlot() = &MainWindowPresets;

  PanelSeams& panels = GetPanelSeams();
  panels.showPreview = &ShowMediaPreview;
  panels.recordCamera = &RunCameraRecorder;

  AnnotationPickers& pickers = Pickers();
  pickers.createFontPage = [](CWnd* parent, CaptionRecord* caption) -> std::unique_ptr<CWnd> {
    return caption ? MakeImageEffectChild(parent, CaptionFontItems(caption)) : nullptr;
  };
  pickers.createGridPage = [](CWnd* parent, CStringArray* labels, CPtrArray* pictures,
                              std::function<void(int)> chosen) -> std::unique_ptr<CWnd> {
    auto page = std::make_unique<CGridPage>(labels, pictures, std::move(chosen));
    // A page whose window cannot be created is dropped and null returned, which the caption editor
    // treats as a missing tab page.
    if (!page->Create(IDD_SELECTDLG, parent)) return nullptr;
    page->ShowWindow(SW_SHOW);
    return page;
  };

  SetProfilePickerFactory(&MakeProfileGridPicker);
}
