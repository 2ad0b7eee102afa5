// The editor in an end-to-end test: the program's own start-up (the application object, the main
// window with its real children, the engine services and seams the program installs) run as an
// AppSession, and the user's steps in it: the caption buttons, the clip bin, the timeline, the
// project files and the output wizard.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/EndToEnd/kit/AppSession.h"

class CQorEditorDlg;

namespace e2e {

// One clip on the timeline.
struct TimelineClip {
  std::string path;
  int mediaKind = 0;              // 0 video, 1 audio, 2 picture
  int64_t start = 0, length = 0;  // on the timeline, ms
};
struct TimelineTrack {
  int kind = 0;  // 2 video, 3 audio, 5 text (TrackKind)
  std::vector<TimelineClip> clips;
};
// The clips of the tracks of a kind, track after track.
inline std::vector<TimelineClip> ClipsOn(const std::vector<TimelineTrack>& tracks, int kind) {
  std::vector<TimelineClip> clips;
  for (const TimelineTrack& t : tracks)
    if (t.kind == kind) clips.insert(clips.end(), t.clips.begin(), t.clips.end());
  return clips;
}

// An annotation item of the project, as the project holds it.
struct ProjectItem {
  int64_t start = 0, duration = 0;            // ms; a cursor or survey item has no duration (0)
  std::string text;                           // a caption's text, a callout's name
  float x = 0, y = 0, width = 0, height = 0;  // where a caption or callout lies, percent of the frame
  bool operator==(const ProjectItem&) const = default;
};
// A special effect of a track's effect list.
struct ProjectEffect {
  int effectId = 0;
  int64_t start = 0, duration = 0;
  std::vector<uint8_t> params;
  bool operator==(const ProjectEffect&) const = default;
};

// The choices of an export through the output wizard.
struct ExportChoice {
  std::string format = ".mp4";  // the profile of the file page, by its extension
  std::string name;             // the file name without extension; empty: the page's own
  std::string resolution = "320*240";
  std::string frameRate = "10 fps";
  std::string videoBitrate;  // an item of the video bitrate list ("1500 kbps"); empty: the profile's
  std::string soundBitrate;  // an item of the audio bitrate list ("192 kbps"); empty: the profile's
  bool device = false;       // the device page instead of the file page
  // An output the pages cannot name: the system's own recording format (".dqz"), which the
  // production makes when the output path ends so but no profile offers. It replaces the wizard's
  // output path on the create page, before Start.
  std::string ownFormatPath;
  // Where the user ends the run early: never; with Stop as soon as the production runs; with Stop
  // or with the wizard's Exit once the merge step writes its file; with Stop just as a recording of
  // the own format ends, once it is in place and before the page has seen the end. Or the desktop
  // session ends while the production runs: SIGTERM, after which the editor ends (its thread must
  // have been set to end its loops on the signal).
  enum class Stop {
    kNever,
    kWhileProducing,
    kWhileMerging,
    kExitWhileMerging,
    kOnceRecordingPlaced,
    kSignalWhileProducing
  };
  Stop stop = Stop::kNever;
  // Not empty: while the run goes on, the user goes back with Prev, types this file name on the
  // profile page and comes on with Next. The run is held at the end of its production meanwhile:
  // the test clock holds the page's timer, which would start the merge.
  std::string renameWhileRunning;
  // Where to keep a copy of the pictures as the production wrote them, before the sound is merged
  // (taken as the merge starts); empty: none.
  std::string keepPicturesAt;
  // Not empty: the production is held at its first frame, its pictures' work file made, while this
  // runs on the test's thread (another program of the folder starts and ends, say); then the run
  // goes on to its end.
  std::function<void()> whileProducing;
};

// The user's earlier file under the name an export is given: shared with the group only (the file
// that replaces it keeps that mode), or marked read-only (the export refuses to replace it).
struct EarlierFile {
  const char* name;
  mode_t mode;
  bool replaced;
};
inline constexpr EarlierFile kEarlierFiles[] = {{"shared", 0640, true}, {"read-only", 0444, false}};

// What an export came to.
struct ExportResult {
  std::string outputPath;      // the file the wizard names
  bool offeredToPlay = false;  // the page said the file is made and offered to play it
  std::string boxText;         // what that box said
  std::string status;          // the page's status line at the end
  bool stopped = false;        // the user ended the run at the chosen point (ExportChoice::stop)
  int framesComposed = 0;      // the frames the production composed (a run that ended to its end)
  int videoBitrate = 0;        // the video bitrate the wizard chose, kbit/s
  int soundBitrate = 0;        // the audio bitrate the wizard chose, kbit/s
  bool Made() const;           // offered and the file is there
};

// The choices of a disc made through the output wizard's disc kind.
struct DiscChoice {
  std::string standard = "PAL";  // the TV standard list's item ("NTSC", "PAL")
  bool image = true;             // "Create image file"
  // Where the user ends the run early: never; with Stop, or with the wizard's Exit, once the file
  // `toolStarted` is there (a disc tool standing in for the real one writes it when it runs).
  enum class Stop { kNever, kStopWhileToolRuns, kExitWhileToolRuns };
  Stop stop = Stop::kNever;
  std::string toolStarted;
};

// What a disc run came to.
struct DiscResult {
  std::string folder;          // the disc page's output folder, where the DVD folder goes
  std::string status;          // the create page's status line once the disc run has ended
  float percent = 0;           // the disc progress bar at the end
  bool offeredToPlay = false;  // a box said something was made and offered to play it
  std::string boxText;
  bool stopped = false;  // the user ended the run at the chosen point, and it ended (DiscChoice::stop)
};

// One look at the preview: its clock position and the sound the audio device has taken, both
// counted from the play's start.
struct PreviewLook {
  int64_t clockMs = 0;
  double soundMs = 0;
  bool playing = false;
};

// What the current project plays at: its frame rate and its sound format (0 without a project).
struct PlayFormat {
  float frameRate = 0;
  int sampleRate = 0, channels = 0;
};

// What the clip bin's preview window plays: the one-file project it makes of the item.
struct BinPreview {
  bool shown = false;  // the preview window showed
  std::vector<TimelineTrack> tracks;
  int64_t duration = 0;  // ms
};

class Editor : public AppSession {
 public:
  // Starts the editor as its program does and waits until its main window is up and idle.
  Editor();
  // Exits through the close button (answering Yes) when the editor still runs.
  ~Editor() override;

  // The program folder the editor runs in.
  static std::string ProgramFolder();
  // The main window object; only to be used inside OnUi.
  CQorEditorDlg& Main();

  // ---- The main window's caption buttons and menu commands ----
  // kTitle: the caption's title, where no button is (a click there takes the user back to the main
  // window and does nothing else).
  enum class Caption { kNew, kOpen, kSave, kCreate, kMaximize, kMinimize, kClose, kTitle };
  void ClickCaption(Caption button);
  // A command of the main window's menus (ID_GOTO_END, ID_SPLIT, ID_UNDO, ...), as choosing its
  // item does; returns once the editor is idle again (a command that opens a dialog leaves it open).
  void MenuCommand(UINT id);
  // "Export current frame", its file dialog answered with `path` (its folder made first): the
  // pixels of the picture file written (0xRRGGBB, rows top-down) and its width and height; empty
  // when none was written.
  std::vector<uint32_t> ExportFrame(const std::string& path, int* width, int* height);

  // ---- The clip bin ----
  // The pointer comes onto the bin's header button `button` (0 the import button) from beside it, as
  // a user's hand does, so that the bin sees it come in.
  void HoverOverClipBinButton(int button);
  // Imports the files through the clip bin's import button and its file dialog; waits until the
  // bin has loaded them. With `fileType`, that type is picked first in the dialog's "Files of type"
  // list, as a user picks it.
  void ImportIntoClipBin(const std::vector<std::string>& paths, const std::string& fileType = "");
  std::vector<std::string> ClipBinFiles();
  // The size of the picture the bin shows for item `item` (0 x 0 when it shows none).
  SIZE ClipBinPicture(int item);
  // The pixels of that picture (0xRRGGBB, rows top-down; empty when it shows none).
  std::vector<uint32_t> ClipBinPicturePixels(int item);
  // Imports through the bin's import button and its file dialog, as a user picks the files from
  // the dialog's list: in `folder`, every file the list shows on the filter the dialog comes with
  // (AppSession::ChooseListedFiles); waits until the bin has loaded them. The names listed.
  std::vector<std::string> ImportListedIntoClipBin(const std::string& folder);
  // What the bin's list calls the kind of each item ("Video", "Audio", "Image").
  std::vector<std::string> ClipBinKinds();
  // Starts the import (the button and the file dialog) and returns while the bin still loads.
  void StartImportIntoClipBin(const std::vector<std::string>& paths);
  // Waits until the bin's loader has ended (its progress window gone).
  void WaitClipBinLoaded();
  // Selects the item (a click on its cell) and clicks the bin's "add to timeline" button.
  void AddToTimeline(int item);
  // Imports the files (one file dialog) and adds them to the timeline one after the other (each at
  // the end of the one before, through "Go to end").
  void AddBackToBack(const std::vector<std::string>& paths);
  // Selects the item (a click on its cell) and clicks the bin's preview button; `whileShown` is
  // given the preview's play window while it shows, then the preview is closed.
  BinPreview PreviewInClipBin(int item, const std::function<void(HWND)>& whileShown = {});
  // The video area of the preview's play window, in its client coordinates.
  RECT BinPreviewVideoArea();
  // Selects the item and clicks the bin's remove button; returns once the editor is idle (a box
  // that comes up is left showing).
  void RemoveFromClipBin(int item);
  // Selects the item (a click on its cell) and chooses "Properties" of the bin's item menu; the
  // lines of the properties box that comes up, which is then closed with Ok (empty when none came).
  std::vector<std::string> ClipBinProperties(int item);

  // ---- The media library ----
  // "New folder" of the library's menu, and a click on the new folder in the library's tree.
  void NewMediaLibraryFolder();
  // "Import media ..." of the library's menu into the selected folder, the files picked from the
  // dialog's list as ImportListedIntoClipBin picks them. The names listed.
  std::vector<std::string> ImportListedIntoMediaLibrary(const std::string& folder);
  // The paths of the library's files, in its order.
  std::vector<std::string> MediaLibraryFiles();
  // A click on the library's entry of the file (its folder opened), and "Add to timeline" of the
  // library's item menu; returns once the editor is idle (a box that comes up is left showing).
  void AddToTimelineFromMediaLibrary(const std::string& path);

  // ---- The timeline ----
  // Clicks the header of the n-th track row of the kind (2 video, 3 audio, 5 text; 0 the first).
  void SelectTrack(int kind, int n = 0);
  // "Add track" of the timeline's track menu, its dialog accepted as it comes (a video track).
  void AddVideoTrack();
  std::vector<TimelineTrack> Timeline();
  // The clips of every track, as (path, start, length): what a change of the project must keep.
  std::vector<std::tuple<std::string, int64_t, int64_t>> ClipPlaces();
  int64_t ProjectDuration();  // ms
  PlayFormat ProjectPlayFormat();

  // ---- The play position ----
  // Clicks the timeline's ruler where the time lies (the position lands on the pixel's time).
  void SetPlayPosition(int64_t ms);
  int64_t PlayPosition();

  // Clicks the first track row of the kind (2 video, 3 audio) where the time lies, as a user picks
  // the clip there.
  void ClickClip(int trackKind, int64_t ms);
  // Clicks button `button` of the timeline's own toolbar (1 cut, 2 delete, 3 copy, 4 paste,
  // 5 split, 6 and 7 the range marks, 8 undo, 9 redo, ...).
  void ClickToolButton(int button);
  // Drags the clip of the first track row of the kind that lies at the time (a press on it, a hold
  // until the drag starts) and lets it go over toolbar button `button`.
  void DragClipOntoToolButton(int trackKind, int64_t ms, int button);

  // ---- Timeline items (captions, callouts, cursor and survey items, effect bars) ----
  // The rectangle (timeline client coordinates) of item `index` of the list a row of the kind
  // shows (5 captions, 7 callouts, 8 cursor items, 9 survey items, 2 the effect bars of the first
  // video row); empty when it is not shown.
  RECT TimelineItemRect(int rowKind, int index);
  // Drags the item along its row by `deltaMs` (a press on it, a hold until the drag starts, a move,
  // a release), as a user moves it.
  void DragTimelineItem(int rowKind, int index, int64_t deltaMs);
  // Drags the handle at the item's right edge by `deltaMs`, as a user stretches it.
  void StretchTimelineItem(int rowKind, int index, int64_t deltaMs);
  // Clicks (selects) or double-clicks (opens) the item.
  void ClickTimelineItem(int rowKind, int index);
  void DoubleClickTimelineItem(int rowKind, int index);

  // ---- The item editor over the preview (captions with the captions page shown) ----
  // Drags item `index` of those active at the play position by (dx, dy) pixels.
  void DragPreviewItem(int index, int dx, int dy);
  // Moves the pointer across the preview with the button held and up again, away from any item.
  void SweepPreview();

  // ---- The task panel and its pages ----
  // Shows a page (TaskPage: kPageCaptions, kPageZoom, ...) as choosing it in the panel's page list
  // does.
  void ShowTaskPage(int page);
  int ShownTaskPage();
  // A command of a page's own menu (its menu button), as choosing the item does; the page shows
  // first. Returns once the editor is idle (a command that opens a dialog leaves it open).
  void PageCommand(int page, UINT id);
  // The rows a page lists (captions: start, duration, text; callouts: name, start, duration).
  std::vector<std::vector<std::string>> PageRows(int page);
  // Selects row `row` of the page's list with a click.
  void ClickPageRow(int page, int row);
  // The effect gallery of the zoom-and-pan page: double-clicks the effect's cell (first page).
  void AddGalleryEffect(int effectId);
  // The zoom page's Add: the properties dialog, accepted as it comes.
  void AddZoomThroughPage();
  // The sliders the zoom page's parameter column shows: (label, position).
  std::vector<std::pair<std::string, int>> EffectParameterSliders();
  // Clicks the slider's channel right of its thumb (a page step up), as a user does.
  void StepEffectParameterSlider(const std::string& label);

  // ---- The preview ----
  // A menu command chosen while the preview plays (the clock's messages keep the program's thread
  // busy, so the command is run on it at once rather than waited for as idle).
  void CommandWhilePlaying(UINT id);
  // Plays the project from its start (Stop, Go to start, Play).
  void PlayFromStart();
  PreviewLook LookAtPreview();
  // The pixels of the play window's client area (0xRRGGBB, rows top-down).
  std::vector<uint32_t> PreviewPixels();
  // The pixels of the play window's video area alone, and its width and height.
  std::vector<uint32_t> PreviewVideoPixels(int* width, int* height);
  // The same of the play window of the clip bin's preview, while it shows (PreviewInClipBin).
  std::vector<uint32_t> BinPreviewVideoPixels(int* width, int* height);

  // ---- The storyboard ----
  // Sets the transition at the end of clip `clip` of the storyboard's track: a click on the
  // transition cell after the clip, a double-click that opens the transition gallery, a click on
  // the type `typeName` in its list (scrolled into view), Ok. The gallery's duration stays as it
  // comes (4 s).
  void SetTransition(int clip, const std::string& typeName);
  // The transitions of the first video track's clips, clip by clip: (start, duration) in ms, a
  // clip without one (0, 0).
  std::vector<std::pair<int64_t, int64_t>> Transitions();

  // ---- What the project holds ----
  std::vector<ProjectItem> Captions();
  std::vector<ProjectItem> Callouts();
  std::vector<ProjectItem> CursorItems();
  std::vector<ProjectItem> SurveyItems();
  std::vector<ProjectEffect> Effects();  // of every effect list, list by list
  std::vector<int64_t> Markers();

  // ---- Projects ----
  // Saves through the caption's Save button; the text of the box that follows.
  std::string SaveProject();
  std::string ProjectFile();
  // Opens a project through the caption's Open button and its file dialog.
  void OpenProject(const std::string& path);
  // The same for a file that the editor refuses: the text of the box that says why (empty when
  // none came).
  std::string OpenProjectRefused(const std::string& path);
  // The caption's New button.
  void NewProject();
  // The main menu's "Recent projects" list, as the menu shows it, and the choice of item i.
  std::vector<std::string> RecentProjects();
  void OpenRecentProject(int i);

  // ---- Export ----
  // Runs the output wizard: Create, the kind, the profile and its choices, Next, Start; waits
  // until the page has finished (or failed), answers the offer to play (`play`: Yes), and closes
  // the wizard. A run the choice ends early is ended so, and the wizard closed once it has ended.
  ExportResult Export(const ExportChoice& choice, bool play = false);
  // Makes a disc through the output wizard: Create, the disc kind, the disc page's TV standard and
  // image box, Next, Start; waits until the disc run has ended (or failed) and closes the wizard.
  // The first page keeps the disc button hidden: the kit picks the kind with the button's own
  // notification, as a click on it would.
  DiscResult MakeDisc(const DiscChoice& choice);
  // The wizard's window once it shows.
  HWND WaitForWizard();
  // The wizard step by step. Create, the kind (a file, or a device) and Next: the wizard at its
  // profile page; its window, null when it did not come.
  HWND OpenWizardAtProfilePage(bool device = false);
  // A click on the profile page's label row: the grid of profiles that opens (null when none did).
  HWND OpenProfileGrid(HWND wizard, bool device = false);
  // The pointer comes onto the grid's page button `button` (0 the first page) from its middle.
  void HoverOverGridPageButton(HWND grid, int button);
  // A click on the grid's cell of the profile of the extension `format` (".mp4"); whether the page
  // then has it chosen (false also when the page the grid shows does not hold it).
  bool ChooseInProfileGrid(HWND wizard, HWND grid, const std::string& format, bool device = false);
  // The wizard's Exit; whether the wizard went.
  bool ExitWizard(HWND wizard);
  // The user's clicks on the main window's New, main menu (where Exit is) and close buttons while
  // `wizard` is up, then the wizard's Exit, which the program takes after them: what they did, ""
  // when nothing (no menu opened, no box asked, which is answered No, the editor running on with
  // its clips). Each button must show as the main window's (no window over it).
  std::string ClickTheMainWindowsButtonsUnder(HWND wizard);
  // File > Export audio into `path` (its extension names the format): the command, the save
  // dialog (its type of the extension picked where it lists one), the export's progress until it
  // ends. The text of the box that then says why it failed (answered), or empty when none came.
  std::string ExportAudio(const std::string& path);

 protected:
  RECT CloseButton() override;

 private:
  // The timeline and the point of the first track row of the kind at the time (null: no such row).
  std::pair<HWND, POINT> ClipAt(int trackKind, int64_t ms);

  HWND playWindow_ = nullptr;
};

}  // namespace e2e
