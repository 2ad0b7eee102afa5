// CMotionManager: the motion presets of clips and captions. A preset is a timed path that moves an
// item across the frame and timed keyframes that scale, turn and fade it. The project manager holds
// two managers, one filled from "Datas/Effect/motion.dat" (clip motions) and one from
// "Datas/Caption/capmotion.dat" (caption motions); each is filled once at start-up and only read
// afterwards.
//
// A preset line is: display name, tab, file name, tab, path, tab, keyframes.
// - The path is a row of segments separated by single spaces. A segment is its header "kind,start,
//   point count" followed, for each point, by ";x,y". Kind 1 moves the item through the points;
//   other kinds hold it nowhere. Point coordinates are fractions of the frame; a coordinate of -1
//   keeps the item's own coordinate.
// - The keyframes are "time,x scale,y scale,rotation,opacity" pieces separated by ";".
// - Lines that contain "//" are comments; the first line that is not a comment is the empty
//   preset (index 0), of which only the names are read.
// Times run from 0 to 1 over the motion: a caption's share of its duration, or for clips the clip
// time in units of five seconds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/base.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDC.h"

// One keyframe of a motion.
struct MotionKeyframe {
  float time = 0;        // position on the motion's time scale
  float scaleX = 0;      // width factor
  float scaleY = 0;      // height factor
  int32_t rotation = 0;  // degrees
  int32_t opacity = 0;   // percent, 100 opaque; -1 in a search result means "no keyframe"
};

// One segment of a motion path.
struct MotionSegment {
  uint8_t kind = 0;                   // 1: a path through the points; no other kind moves anything
  float start = 0;                    // the segment lasts until the next segment's start (the last one 1.0)
  int32_t pointCount = 0;             // number of points
  Gdiplus::PointF* points = nullptr;  // fractions of the target rectangle; -1 keeps the default coordinate
};

// One motion preset. The keyframe, segment and point arrays belong to the manager that loaded it.
struct MotionPreset {
  char fileName[37] = {};     // the second column (at most 36 bytes)
  char displayName[51] = {};  // the first column (at most 50 bytes)
  int32_t keyframeCount = 0;
  MotionKeyframe* keyframes = nullptr;  // null when none
  int32_t segmentCount = 0;
  MotionSegment* segments = nullptr;  // null when none
};

// The motion of one item (a picture-in-picture clip or a caption), owned by that item. It points
// at a preset of a manager, which must outlive it.
struct MotionState {
  MotionPreset* preset = nullptr;  // the chosen preset
  uint8_t enabled = 0;             // clips move only when non-zero
  char motionName[40] = {};        // the chosen preset's name; empty when none
  int32_t presetIndex = 0;         // the chosen preset's index; clips move only when it is 0 or more
  float progress = 0;              // a caption's time: (position - start) / duration
  int32_t keyframeCursor = 0;      // where the next keyframe search starts
  int32_t segmentCursor = 0;       // where the next path search starts
  int32_t pointIndex = 0;          // the current point within the current segment (preview stepping)
};

class CMotionManager {
 public:
  CMotionManager();
  // Frees the presets' arrays and pictures; the manager's presets must no longer be in use.
  virtual ~CMotionManager();
  CMotionManager(const CMotionManager&) = delete;
  CMotionManager& operator=(const CMotionManager&) = delete;

  // Parses preset lines and appends presets, each with its names and its picture (pictureFolder,
  // "/", the file name and ".dat", read through the application-data reader; null when it cannot
  // be read). Empty and comment lines are removed from the array. Lines with fewer than three
  // fields, and lines whose path or keyframes break the notation (a segment header without its
  // point count, a kind 1 segment with fewer than two points, a point count that differs from the
  // points given), add nothing.
  void LoadPresets(CStringArray* lines, CString pictureFolder);
  // Reads a plain text file's "\r\n" lines and loads them with the pictures of the "Motion" folder
  // beside the file.
  void LoadPresetsFromFile(CString path);

  // The keyframe interpolated at time t, searching from *cursor; *cursor becomes the index where
  // the search stopped (count when no pair of keyframes holds t). Without such a pair the result
  // has opacity -1, scales 0 and rotation 0.
  static MotionKeyframe InterpolateKeyframe(float t, int* cursor, int count, MotionKeyframe* keyframes);
  // The point of the path at time t inside rect, searching segments from *cursor; *cursor becomes
  // the index where the search stopped (count when no segment is active). (-10000, -10000) when no
  // segment of kind 1 is active.
  static POINT GetPathPosition(float t, int* cursor, int count, MotionSegment* segments, RECT* rect,
                               POINT defaultPoint);
  // One step of a frame-by-frame preview of the state's motion on a still frame: the frame's area
  // under rect is drawn back over the frame, blackened, moved to the current point, turned and
  // scaled by the current keyframe; then the state's cursors advance.
  static void StepPreview(CDC* dc, RECT rect, Gdiplus::Bitmap** frame, MotionState* state);

  CArray<MotionPreset> presets;
  CPtrArray columns;       // &names, &fileNames
  CPtrArray pictures;      // Gdiplus::Image*, one per preset, null when missing
  CStringArray names;      // display names
  CStringArray fileNames;  // file names

 private:
  std::vector<std::unique_ptr<MotionKeyframe[]>> keyframeStore_;
  std::vector<std::unique_ptr<MotionSegment[]>> segmentStore_;
  std::vector<std::unique_ptr<Gdiplus::PointF[]>> pointStore_;
};
