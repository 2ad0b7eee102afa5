// CQorProjManager: owns the open project and every record under it (the project tree, the
// annotation and effect lists, the clip-bin and media-library entries), the companion-file paths,
// the editing state (position, current project, track and clip, selection), the tables filled at
// start-up, the list of windows told of every change, and the undo and redo snapshots. Every
// window, engine and panel reaches the project through it, on the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ReUse/HulTimeline/AnnotationRecords.h"
#include "ReUse/HulTimeline/EffectList.h"
#include "ReUse/HulTimeline/MediaProbe.h"
#include "ReUse/HulTimeline/ModelServices.h"
#include "ReUse/HulTimeline/PlayTrack.h"
#include "ReUse/HulTimeline/ProjectRecords.h"

// The private messages the project manager sends to the registered windows.
constexpr UINT UM_POSITION_CHANGED = 0x0400 + 683;
constexpr UINT UM_TRACK_CHANGED = 0x0400 + 684;
constexpr UINT UM_TIMELINE_REDRAW = 0x0400 + 685;
constexpr UINT UM_TIMELINE_ITEM_SELECTED = 0x0400 + 686;
constexpr UINT UM_ADD_TO_MEDIA_LIBRARY = 0x0400 + 689;
constexpr UINT UM_MARKER_ADDED = 0x0400 + 693;

// The key of a timeline item, as the timeline builds it from the selected item: its start, its id
// and the TrackKind of its track.
struct TimelineItemKey {
  int64_t start = 0;
  int32_t id = 0;
  int8_t kind = 0;
};

// The length the timeline shows for a project shorter than two minutes.
constexpr int64_t kMinDisplayDuration = 120000;

// The extension of the project file.
constexpr const char* kProjectFileExtension = ".umproj";

// Why a project file cannot be opened (CQorProjManager::CheckProjectFile).
enum class ProjectFileProblem {
  kNone,        // it holds a whole project tree
  kUnreadable,  // it cannot be read
  kNotProject,  // too short for a project file, or it holds no project
  kDamaged,     // it ends inside its records, or holds a negative count
  kTooLarge,    // it, or a list beside it, is longer than any project's: it was not read
};

class CQorProjManager {
 public:
  CQorProjManager();
  virtual ~CQorProjManager();
  CQorProjManager(const CQorProjManager&) = delete;
  CQorProjManager& operator=(const CQorProjManager&) = delete;

  // ---- Paths ----
  CString projectPath;         // the project file (".umproj")
  CString projectName;         // the file name without folder and extension
  CString projectFolder;       // folder of a new or saved-as project
  CString calloutListPath;     // ".cot"
  CString captionListPath;     // ".cap"
  CString effectListPath;      // ".spe"
  CString cursorListPath;      // ".cse"
  CString surveyDataPath;      // ".sqz"
  CString markerListPath;      // ".mrk"
  CString transitionListPath;  // ".tsn"

  int currentEffectList = -1;  // index of the current track's EffectList, -1 when none
  int playStateFlags[3] = {0, 1, 1};
  int stoppedFlag = 1;  // 0 while the preview plays

  // ---- Item lists, each in ascending start order ----
  CArray<CalloutRecord> calloutList;
  CArray<MarkerRecord> markerList;
  CArray<CursorRecord> cursorList;
  CArray<TransitionRecord> transitionList;
  std::vector<std::shared_ptr<ClipBinItem>> clipBinItems;    // held for the clip bin
  std::vector<std::shared_ptr<MediaLibItem>> mediaLibItems;  // held for the media library
  CArray<CaptionRecord> captionList;
  CArray<CaptionRecord> secondCaptionList;
  CArray<int64_t> timeList;
  CArray<EffectList> effectLists;
  CArray<SurveyRecord> surveyList;

  // ---- Selection ----
  int firstActiveCallout = -1;
  int lastActiveCallout = -1;
  int selectionIndicesA[2] = {-1, -1};
  int firstActiveCaption = -1;
  int lastActiveCaption = -1;
  int currentMarker = -1;
  int selectionIndicesB[3] = {-1, -1, -1};
  // The timeline's selection, shared with the panels (-1 none): the clip whose transition arrow
  // is selected, and the current effect entry, caption, callout, cursor item and survey item.
  int& SelectedTransition() { return selectionIndicesA[0]; }
  int& CurrentEffectEntry() { return selectionIndicesA[1]; }
  int& CurrentCaption() { return selectionIndicesB[0]; }
  int& CurrentCallout() { return selectionIndicesB[1]; }
  int& CurrentCursorItem() { return selectionIndicesB[2]; }
  int currentSurveyItem = -1;
  int clipEditFlag = 0;  // 1 while and after the timeline opened a clip's video configuration

  // ---- Position ----
  int64_t position = 0;
  int currentProject = 0;
  int currentTrack = 0;
  int currentClip = 0;
  int64_t committedPosition = -1;
  int committedProject = -1;
  int committedTrack = -1;
  BitmapRef positionFrame;  // the composed frame of the position

  CString firstText;
  CString decoderTempFolder;  // temporary folder handed to recording decoders
  CString frameToolFolder;    // folder handed to the external tool's frame extraction
  int defaultOutputWidth = 640;
  int defaultOutputHeight = 360;
  CRect unusedRect;

  // The clip placed last, the time of its last frame and its path. The clip is found again by its
  // track and start, so an edit after the placement never leaves a stale reference.
  struct LastPlacedClip {
    int track = -1;  // -1: none
    int64_t start = 0;
    int64_t time = 0;
    CString path;
  } lastPlacedClip;

  // ---- Start-up tables of column arrays ----
  CPtrArray tableA;  // the callout shapes: column 1 the shape ids, column 2 their path texts
  CStringArray tableAColumns[3];
  CPtrArray tableB;  // the transitions
  CStringArray tableBColumns[2];

  // ---- Notification and project ----
  CArray<HWND> notifyWindows;
  ProjectList projectList;
  CArray<uint32_t> handleList;
  int undoDepth = 10;
  std::vector<std::unique_ptr<ProjectList>> undoSnapshots;  // oldest first
  std::vector<std::unique_ptr<ProjectList>> redoSnapshots;
  // The state the undo history starts from: the project as created or loaded, or as it stood when
  // the oldest snapshot it held was dropped. Undoing the oldest snapshot returns to it.
  std::unique_ptr<ProjectList> undoBase;

  // ---- Services of the other subsystems ----
  // The decoders, images, effect defaults and preset names; never null.
  IModelServices* Services() const { return services_; }
  void SetServices(IModelServices* services);
  // How messages reach the windows; starts as the process-wide default sender.
  void SetMessageSender(MessageSender sender) { sender_ = std::move(sender); }

  // ---- Project records ----
  ProjectList* GetProjectList() { return &projectList; }
  ProjectRecord* GetCurrentProject();
  TrackRecord* GetTrack(int i);
  TrackRecord* GetCurrentTrack();
  void InitMembers();

  // ---- Project file ----
  int WriteProjectFile(const CString& path);
  int SaveProject();
  int LoadProject(const CString& path);
  // Reads the project file into *loaded (each clip's decoder opened and first frame read, as
  // LoadProject does) without changing the open project: kNone when it holds a whole project tree,
  // else why not, and *loaded is left empty. AdoptProject then makes it the open project, so a file
  // that cannot be read whole never replaces the user's work.
  ProjectFileProblem ReadWholeProject(const CString& path, ProjectList* loaded);
  void AdoptProject(ProjectList loaded);
  // Reads the file as LoadProject does without changing anything (no decoder is opened): whether
  // it holds a whole project tree, or why not.
  static ProjectFileProblem CheckProjectFile(const CString& path);
  // Whether a companion list file (callouts, captions, effect lists, cursor effects, survey data,
  // markers or transitions, told by its extension) holds every record it announces; an absent file
  // is an empty list, so whole. Its readers stop at damage with the records before it (the survey
  // reader with none), and a Save would then cut its tail off.
  static bool CompanionListWhole(const CString& path);
  // The same as a reason: kNone (whole or absent), kUnreadable, kTooLarge or kDamaged.
  static ProjectFileProblem CheckCompanionList(const CString& path);
  // Sets projectName from projectPath and the seven companion paths from projectFolder and
  // projectName (folder + "/" + name + extension).
  void SetCompanionPaths();

  // ---- Track and clip access ----
  ClipRecord* GetClip(int i, int j);
  ClipRecord* GetCurrentClip();
  int GetClipCount(int i);
  int CountTracksOfKind(int kind);
  int FindTrackByKind(int kind);
  int FindLastTrackOfKind(int kind);
  ClipRecord* FindClipAtTime(int i, int64_t t);
  int FindClipIndexAtTime(int i, int64_t t);
  TrackRecord* InsertTrack(int index, int8_t kind, ProjectRecord* project);
  void RemoveTrack(int index, ProjectRecord* project);
  int InsertClipRecord(int track, ProjectRecord* project, ClipRecord clip);
  int RemoveClipAt(int track, ProjectRecord* project, int clip);
  int DeleteClipAtTime(int track, ProjectRecord* project, const TimelineItemKey* key);
  int DeleteClip(int i, int j);
  int DeleteTimelineItem(int track, ProjectRecord* project, const TimelineItemKey* key, const CString& projectFile,
                         const CString& cursorFolder);
  int ExtendClipAtTime(int track, ProjectRecord* project, const int64_t* time, int64_t delta);
  static int GetMediaKind(const CString& path);
  // The kind a file's name tells: the sound and picture extensions the libraries read, in any
  // spelling; every other name is a video.
  static int GetMediaKindByExtension(const CString& path);
  // Looks into the file once for an import: its kind from what it holds (from its name when the
  // libraries cannot look into it) and the descriptions of its streams. Not readable when it is a
  // pipe or a device, holds nothing that can be decoded (a video whose pictures cannot be), or
  // gives no description of a picture or a sound.
  ProbedMedia ProbeMediaFile(const CString& path);
  int GetAudioClipInfos(const CString& path, std::vector<ClipRecord>* clips);
  int GetMediaClipInfos(const CString& path, std::vector<ClipRecord>* clips);
  int GetAudioClipInfosByTool(const CString& path, std::vector<ClipRecord>* clips);
  int GetMediaClipInfosByTool(const CString& path, std::vector<ClipRecord>* clips);
  // The frame of the track at timeline time t. With decode 0 the clip's cached frame itself;
  // otherwise a new frame (through the clip's decoder when a selector is given, else through the
  // frame-at-time operation by path). Null when no clip covers t.
  BitmapRef GetClipFrameAtTime(int track, int* clipIndex, const void* unused, int64_t t, const void* selector,
                               BOOL decode);
  BitmapRef GetClipSourceFrame(int track, ProjectRecord* project, int clip, int64_t sourceTime);
  BitmapRef GetClipSourceFrameByPath(int track, ProjectRecord* project, int clip, int64_t sourceTime);
  BitmapRef GetCurrentClipSourceFrame(int64_t sourceTime);
  BitmapRef GetCurrentClipSourceFrameByPath(int64_t sourceTime);
  void ExtractClipFrameByTool(const CString& imagePath, int track, ProjectRecord* project, int clip,
                              int64_t sourceTime);
  void ExtractTrackFrameByTool(const CString& imagePath, int projectIndex, int track, int clip, int64_t sourceTime);
  int ExtractFrameAtTimeByTool(const CString& imagePath, int track, ProjectRecord* project, int64_t t);
  int ExtractFrameImageAtTime(const CString& imagePath, int track, ProjectRecord* project, int64_t t, int* width,
                              int* height);

  // ---- Timeline clip editing ----
  ClipRecord* InsertClipSegment(int srcTrack, int srcClip, int64_t rangeStart, int64_t rangeEnd, int dstTrack,
                                int dstIndex);
  ClipRecord* MoveClip(int srcTrack, int srcClip, int dstTrack, int dstIndex, int copy);
  ClipRecord* SplitClipAtTime(int track, int* firstIndex, int64_t t);
  ClipRecord* SplitClip(int project, int track, int* firstIndex, int64_t t);
  int SetImageClipEnd(int track, int clip, int64_t newEnd);
  void DeleteItemOnCurrentTrack(const CString& listFilePath, const TimelineItemKey& key);
  void DuplicateClipData(const ClipRecord* source, ClipRecord* copy);
  void RefreshClipThumbnail(ClipRecord* clip);
  int64_t GetDuration();
  int64_t GetDisplayDuration();
  int64_t UpdateDuration();
  int64_t GetTrackEnd(int project, int track);
  // The decoder of the first clip of the track cut from the file (the path compared without regard
  // to case) that recorded the same picture size, so that it asks for the file's pictures alike.
  ClipDecoderRef FindDecoderByPath(const TrackRecord* track, const CString& path, RecordedPictureSize recorded);
  CString GetClipFileNameAtTime(int64_t t);
  CString GetClipPath(int track, int clip);

  // ---- Media import and new projects ----
  // Places the file's descriptions at the position on the current track; `probed` is what an
  // earlier look into the file found (the file is looked into when it is null).
  void ImportMediaFile(int kind, const CString& path, const CString& unused1 = CString(),
                       const CString& unused2 = CString(), const ProbedMedia* probed = nullptr);
  void PlaceMediaClips(const CString& path, std::vector<ClipRecord>* descriptions);
  void PlaceMediaClip(const CString& path, ClipRecord* description);
  int64_t FindPlacementTime(int64_t t, int track, ProjectRecord* project, int keepTime);
  void PlaceVideoClip(int mediaKind, ClipRecord* description, int64_t start, const CString& path, int64_t inPoint,
                      int64_t length);
  void PlaceAudioClip(int mediaKind, ClipRecord* description, int64_t start, const CString& path, int64_t inPoint,
                      int64_t length);
  void CreateDefaultProject();
  int NewProjectFromFile(const CString& path);
  int NewProjectFromRecording(const CString& path);
  int NewProjectFromClip(const ClipRecord* clip, const CString& audioPath, const CString& otherPath);
  void ReleaseClipDecodersAt(int64_t t);
  int ReloadLastPlacedFrame();
  void RefreshClipEndFrame(ClipRecord* clip);

  // ---- Play lists ----
  int BuildPlayList(PlayList* list);
  std::unique_ptr<PlayTrack> BuildPlayTrack(TrackRecord* track);
  std::unique_ptr<PlayTrack> BuildOverlayPlayTrack(const TrackRecord* track);
  void ReadRecordingIntoPlayTrack(PlayTrack* playTrack, const CString& folder);

  // ---- Undo and redo ----
  int PushUndo();
  int Undo();
  int Redo();
  // Starts the undo history again from the project as it stands: the first Undo returns to it.
  void ResetUndoHistory();
  void CopyProjectList(const ProjectList* source, ProjectList* copy);
  int FreeRedoList();

  // ---- Active items and item insertion ----
  void CollectActiveItemRects(CArray<StoredRectF*>* out, int kind);
  void CollectActiveItemAngles(CArray<int32_t*>* out, int kind);
  int InsertSurveyRecord(const CString& unused, CArray<SurveyRecord>* list, int64_t time, const SurveyRecord* survey);
  void AddMarkerItem(int64_t time, const CString& listFilePath, const MarkerRecord* marker);
  void AddCaptionItem(int64_t time, const CString& listFilePath, const CaptionRecord* caption);
  void AddCursorItem(int64_t time, const CString& listFilePath, const CursorRecord* cursor);
  void AddSurveyItem(int64_t time, const CString& listFilePath, const SurveyRecord* survey);
  void AddListItemStub(int64_t time, const CString& listFilePath, const void* item);

  // ---- Annotation lists ----
  template <class T>
  static int FindItemIndexByKey(const CArray<T>& list, int64_t time, int id);
  template <class T>
  static int FindInsertIndexByTime(const CArray<T>& list, int64_t time);

  int InsertMarkerRecord(const CString& listPath, CArray<MarkerRecord>* list, int64_t time, MarkerRecord marker);
  int InsertCaptionRecord(const CString& listPath, CArray<CaptionRecord>* list, int64_t time,
                          const CaptionRecord* caption, const CString& unused = CString());
  int InsertCursorRecord(const CString& unused1, const CString& unused2, CArray<CursorRecord>* list, int64_t time,
                         const CursorRecord* cursor);
  int InsertCalloutRecord(const CString& listPath, CArray<CalloutRecord>* list, int64_t time,
                          const CalloutRecord* callout);
  int InsertCalloutSorted(CalloutRecord callout, int64_t time, const CString& listPath, CArray<CalloutRecord>* list,
                          int layoutCode = 4);

  int SaveMarkerRecords(const CString& path, const CArray<MarkerRecord>& list);
  int LoadMarkerRecords(const CString& path, CArray<MarkerRecord>* list);
  int SaveCaptionRecords(const CString& path, const CArray<CaptionRecord>& list, const CString& unused = CString());
  int LoadCaptionRecords(const CString& path, CArray<CaptionRecord>* list, const CString& unused = CString());
  int SaveCalloutRecords(const CString& path, const CArray<CalloutRecord>& list);
  int LoadCalloutRecords(const CString& path, CArray<CalloutRecord>* list);
  int SaveCursorRecords(const CString& path, const CString& folder, const CArray<CursorRecord>& list);
  int LoadCursorRecords(const CString& path, const CString& tempImagePath, CArray<CursorRecord>* list);
  int SaveCursorImages(const CString& path, const CString& folder, const std::vector<HBITMAP>& images);
  int LoadCursorImages(const CString& path, const CString& tempImagePath, int* offset,
                       std::vector<BitmapHandleRef>* images);
  int SaveTransitionList(const CString& path, const CArray<TransitionRecord>& list);
  int LoadTransitionList(const CString& path, CArray<TransitionRecord>* list);
  int SaveTimeList(const CString& path, const CArray<int64_t>& list);
  int LoadTimeList(const CString& path, CArray<int64_t>* list);
  int ReturnZero(const CString&) { return 0; }
  int ReturnOne(const CString&) { return 1; }

  // ---- Position, selection and notification ----
  int AddNotifyWindow(HWND window);
  int RemoveNotifyWindow(HWND window);
  int BroadcastMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  int NotifyTimelineRedraw();
  int SendPositionChanged();
  int SendTrackChanged();
  int NotifyAddToMediaLibrary();
  int NotifyItemSelected(int kind);
  void NotifyTrackChanged();
  int NotifyPositionChanged();
  void AddMarker();
  void ClearProject();
  void FreeProjectList(ProjectList* list, int releaseAll);
  void FreeProjectListArrays(ProjectList* list);
  void ClearProjectKeepClipData();
  void LoadTableA(const CString& path);
  void LoadTableB(const CString& path);

  // ---- Effect lists ----
  int AddEffect(int effectId, const char* name);
  // The current effect list; when there is none, a new empty list with a fresh GUID id, appended
  // and linked to the current track. Returns its index.
  int EnsureCurrentEffectList();
  int InsertEffectEntry(const EffectEntry* entry, int64_t start, EffectList* list);
  int DeleteEffectEntry(int index, EffectList* list);
  void ReplaceEffectEntry(const EffectEntry* source, int index);
  static void FreeEffectParams(int effectId, std::vector<uint8_t>* params);
  int FindEffectListOfTrack(int track);
  // The entry with the serial in any effect list, with the indexes of its list and of the entry;
  // null when no list holds it (any more).
  EffectEntry* FindEffectEntry(uint32_t serial, int* listIndex = nullptr, int* entryIndex = nullptr);
  int GetCurrentTrackEffectList();
  void RefreshTrackEffectLinks();
  int LoadEffectLists(const CString& path, CArray<EffectList>* lists);
  // Whether the bytes of an effect-list file hold every entry and block their records announce.
  static bool EffectListFileWhole(const std::vector<uint8_t>& bytes);
  int SaveEffectLists(const CString& path, CArray<EffectList>* lists);

 private:
  void LoadClipRuntime(const TrackRecord& track, ClipRecord* clip);
  // A still picture clip's picture, thumbnail and shown picture, read from its file (none when the
  // file cannot be read).
  void ReadStillPicture(ClipRecord* clip, const CString& path);
  void EmptyItemLists();
  // The clip array of a track of the given project (or the current one); null when either is missing.
  std::vector<ClipRecord>* ClipsOf(ProjectRecord* project, int track);
  // Opens a decoder of the clip's source: a recording decoder for own recordings, else a media reader
  // for the picture size the clip recorded.
  ClipDecoderRef OpenClipDecoder(const ClipRecord& clip);
  // The clip descriptions of a probe: one per video stream, then one per audio stream.
  static void AppendProbeClips(const MediaProbe& probe, bool ownRecording, const CString& path,
                               std::vector<ClipRecord>* clips);
  // Inserts the clip as InsertClipRecord does; returns the index where it landed, -1 when the track
  // does not exist.
  int InsertClipIndex(int track, ProjectRecord* project, ClipRecord clip);
  // Places a description on the first track of the kind it needs, whatever track is current.
  void PlaceOnMatchingTrack(const CString& path, ClipRecord* description);
  // Replaces the live project by a copy of the snapshot and tells the windows.
  void RestoreSnapshot(const ProjectList& snapshot);
  template <class Visit>
  void ForEachActiveItem(int kind, Visit visit);

  IModelServices* services_;
  MessageSender sender_;
};

// ---- Templates ----

template <class T>
int CQorProjManager::FindItemIndexByKey(const CArray<T>& list, int64_t time, int id) {
  for (INT_PTR i = 0; i < list.GetSize(); ++i) {
    const T& item = list[i];
    if (item.start != time) continue;
    if (id > 0 && ItemKeyId(item) != id) continue;
    return static_cast<int>(i);
  }
  return -1;
}

template <class T>
int CQorProjManager::FindInsertIndexByTime(const CArray<T>& list, int64_t time) {
  const INT_PTR count = list.GetSize();
  for (INT_PTR i = 0; i < count; ++i) {
    const int64_t s = list[i].start;
    // An item with an equal start goes right after the first item of that start.
    if (s == time) return static_cast<int>(i + 1);
    if (i + 1 < count && s < time && time < list[i + 1].start) return static_cast<int>(i + 1);
  }
  if (count > 0 && time < list[0].start) return 0;
  return -1;
}
