// Track and clip access: getters, track insertion and removal, clip insertion and removal with the
// ripple of later clips, deletion of items by key, media kinds, probing and clip frames.
#include <cctype>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "TimelineFixture.h"
#include "tests/support/PngChunks.h"
#include "tests/support/TempFolder.h"

using namespace fakes;

namespace {

class TrackAccessTest : public TimelineTest {};

TEST_F(TrackAccessTest, GettersAndTheirRanges) {
  EXPECT_EQ(manager.GetTrack(0), nullptr);  // no project
  EXPECT_EQ(manager.GetClip(0, 0), nullptr);
  EXPECT_EQ(manager.GetClipCount(0), 0);
  EXPECT_EQ(manager.FindTrackByKind(kTrackVideo), -1);
  EXPECT_EQ(manager.FindClipAtTime(0, 0), nullptr);

  MakeProject({kTrackVideo, kTrackAudio, kTrackAudio, kTrackText});
  AddClips(0, {5000, 3000});
  EXPECT_EQ(manager.GetClipCount(0), 2);
  EXPECT_EQ(manager.GetClipCount(4), 0);
  EXPECT_EQ(manager.GetClipCount(-1), 0);
  EXPECT_EQ(manager.GetClip(0, 1)->start, 5000);
  EXPECT_EQ(manager.GetClip(0, 2), nullptr);
  EXPECT_EQ(manager.GetClip(0, -1), nullptr);
  EXPECT_EQ(manager.CountTracksOfKind(kTrackAudio), 2);
  EXPECT_EQ(manager.CountTracksOfKind(kTrackMarker), 0);
  EXPECT_EQ(manager.FindTrackByKind(kTrackAudio), 2);  // the later of two
  EXPECT_EQ(manager.FindLastTrackOfKind(kTrackText), 3);
  EXPECT_EQ(manager.FindTrackByKind(kTrackSurvey), -1);

  struct Case {
    int64_t t;
    int index;
  } cases[] = {{-1, -1}, {0, 0}, {4999, 0}, {5000, 1}, {7999, 1}, {8000, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(manager.FindClipIndexAtTime(0, c.t), c.index) << c.t;
    EXPECT_EQ(manager.FindClipAtTime(0, c.t), c.index < 0 ? nullptr : manager.GetClip(0, c.index)) << c.t;
  }
  manager.currentTrack = 0;
  manager.currentClip = 1;
  EXPECT_EQ(manager.GetCurrentClip(), manager.GetClip(0, 1));
  EXPECT_EQ(manager.currentClip, 1);  // getters never move the selection
}

TEST_F(TrackAccessTest, InsertedTracksGetAnIdAndTheRestMoves) {
  MakeProject({kTrackVideo, kTrackAudio});
  ProjectRecord* project = manager.GetCurrentProject();
  TrackRecord* inserted = manager.InsertTrack(1, kTrackText, project);
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(inserted, &project->tracks[1]);
  EXPECT_EQ(inserted->kind, kTrackText);
  EXPECT_EQ(inserted->insertMark, 0xFF);
  EXPECT_EQ(inserted->effectListIndex, -1);
  EXPECT_EQ(inserted->trackName[0], '\0');
  for (char c : inserted->trackId) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << c;
  EXPECT_EQ(project->tracks[2].kind, kTrackAudio);
  // At the end and out of range.
  EXPECT_NE(manager.InsertTrack(3, kTrackSurvey, project), nullptr);
  EXPECT_EQ(manager.InsertTrack(9, kTrackSurvey, project), nullptr);
  EXPECT_EQ(manager.InsertTrack(-1, kTrackSurvey, project), nullptr);
  EXPECT_EQ(project->trackCount(), 4);
  EXPECT_NE(std::string(project->tracks[1].trackId, 32), std::string(project->tracks[3].trackId, 32));

  AddClips(2, {1000});
  manager.RemoveTrack(2, project);
  EXPECT_EQ(project->trackCount(), 3);
  EXPECT_EQ(project->tracks[2].kind, kTrackSurvey);
  manager.RemoveTrack(3, project);  // out of range: nothing
  EXPECT_EQ(project->trackCount(), 3);
}

TEST_F(TrackAccessTest, InsertedClipTakesThePlaceOfTheClipItLandsOn) {
  MakeProject({kTrackVideo});
  AddClips(0, {5000, 3000});
  ProjectRecord* project = manager.GetCurrentProject();
  manager.currentClip = 7;
  ClipRecord clip;
  clip.start = 6000;
  clip.timelineLength = 2000;
  EXPECT_EQ(manager.InsertClipRecord(0, project, clip), 1);
  EXPECT_EQ(Layout(0), (Spans{{0, 5000}, {5000, 2000}, {7000, 3000}}));
  EXPECT_EQ(manager.currentClip, 1);

  // Past the end: appended at its own start, leaving a gap; the current clip stays.
  clip.start = 12000;
  EXPECT_EQ(manager.InsertClipRecord(0, project, clip), 1);
  EXPECT_EQ(Layout(0), (Spans{{0, 5000}, {5000, 2000}, {7000, 3000}, {12000, 2000}}));
  EXPECT_EQ(manager.currentClip, 1);
  EXPECT_EQ(manager.InsertClipRecord(5, project, clip), 0);
}

TEST_F(TrackAccessTest, RemovingAClipMovesTheLaterOnesEarlier) {
  MakeProject({kTrackVideo});
  AddClips(0, {4000, 3000, 2000});
  ProjectRecord* project = manager.GetCurrentProject();
  EXPECT_EQ(manager.RemoveClipAt(0, project, 0), 1);
  EXPECT_EQ(Layout(0), (Spans{{0, 3000}, {3000, 2000}}));
  EXPECT_EQ(manager.RemoveClipAt(0, project, 2), 0);
  TimelineItemKey key{3000, 0, kTrackVideo};
  EXPECT_EQ(manager.DeleteClipAtTime(0, project, &key), 1);
  EXPECT_EQ(Layout(0), (Spans{{0, 3000}}));
  key.start = 1;
  EXPECT_EQ(manager.DeleteClipAtTime(0, project, &key), 0);
  EXPECT_EQ(manager.DeleteClip(0, 1), 0);
  EXPECT_EQ(manager.DeleteClip(0, 0), 1);
  EXPECT_TRUE(Layout(0).empty());
  EXPECT_EQ(manager.RemoveClipAt(0, project, 0), 0);
}

// Two clips of one source share one decoder, as after a load: deleting one leaves the other's
// decoder open, and the decoder closes with its last clip.
TEST_F(TrackAccessTest, DeletingAClipNeverClosesADecoderAnotherClipHolds) {
  MakeProject({kTrackVideo});
  AddClips(0, {4000, 3000});
  ClipDecoderRef shared = manager.GetClip(0, 0)->decoder;
  manager.GetClip(0, 1)->decoder = shared;
  auto* fake = static_cast<FakeDecoder*>(shared.get());
  shared.reset();
  services.created.clear();
  const int live = g_liveDecoders;
  EXPECT_EQ(manager.DeleteClip(0, 0), 1);
  EXPECT_EQ(g_liveDecoders, live);
  EXPECT_TRUE(fake->opened);
  BitmapRef frame = AdoptBitmap(manager.GetClip(0, 0)->decoder->GetFrame(0));
  EXPECT_NE(frame, nullptr);
  EXPECT_EQ(manager.DeleteClip(0, 0), 1);
  EXPECT_EQ(g_liveDecoders, live - 1);
}

TEST_F(TrackAccessTest, DeletingItemsByKeyRewritesTheirFiles) {
  MakeProject({kTrackVideo, kTrackMarker, kTrackText, kTrackCallout, kTrackCursor, kTrackSurvey});
  AddClips(0, {4000, 3000});
  for (int64_t start : {1000, 2000}) {
    MarkerRecord m;
    m.start = start;
    manager.markerList.Add(m);
    CaptionRecord c;
    c.start = start;
    manager.captionList.Add(c);
    CursorRecord k;
    k.start = start;
    manager.cursorList.Add(k);
    SurveyRecord s;
    s.start = start;
    manager.surveyList.Add(s);
  }
  CalloutRecord a, b;
  a.start = b.start = 1000;
  a.id = 1;
  b.id = 2;
  manager.calloutList.Add(a);
  manager.calloutList.Add(b);
  ProjectRecord* project = manager.GetCurrentProject();

  // A clip track: the clip goes and the project file is written.
  TimelineItemKey key{4000, 0, kTrackVideo};
  EXPECT_EQ(manager.DeleteTimelineItem(0, project, &key, CString(), CString()), 1);
  EXPECT_EQ(Layout(0), (Spans{{0, 4000}}));
  EXPECT_FALSE(ReadBytes(manager.projectPath).empty());

  struct Case {
    int8_t kind;
    int32_t id;
    std::function<INT_PTR()> size;
    CString path;
  } cases[] = {
      {kTrackMarker, 0, [&] { return manager.markerList.GetSize(); }, manager.markerListPath},
      {kTrackText, 0, [&] { return manager.captionList.GetSize(); }, manager.captionListPath},
      {kTrackCallout, 2, [&] { return manager.calloutList.GetSize(); }, manager.calloutListPath},
      {kTrackCursor, 0, [&] { return manager.cursorList.GetSize(); }, manager.cursorListPath},
  };
  for (const Case& c : cases) {
    // A key that matches nothing leaves the list and its file alone.
    TimelineItemKey miss{1500, c.id, c.kind};
    EXPECT_EQ(manager.DeleteTimelineItem(1, project, &miss, CString(), CString(dir_.c_str())), 1);
    EXPECT_EQ(c.size(), 2) << int(c.kind);
    EXPECT_TRUE(ReadBytes(c.path).empty()) << int(c.kind);
    TimelineItemKey hit{1000, c.id, c.kind};
    EXPECT_EQ(manager.DeleteTimelineItem(1, project, &hit, CString(), CString(dir_.c_str())), 1);
    EXPECT_EQ(c.size(), 1) << int(c.kind);
    EXPECT_FALSE(ReadBytes(c.path).empty()) << int(c.kind);
  }
  EXPECT_EQ(manager.calloutList[0].id, 1);  // the callout key names the callout by its id

  TimelineItemKey survey{2000, 0, kTrackSurvey};
  manager.DeleteTimelineItem(5, project, &survey, CString(), CString());
  EXPECT_EQ(manager.surveyList.GetSize(), 1);
  EXPECT_EQ(services.surveyCalls, (std::vector<std::string>{"save " + std::string(manager.surveyDataPath) + " 1"}));
  TimelineItemKey effect{1000, 0, kTrackSpecialEffect};
  EXPECT_EQ(manager.DeleteTimelineItem(1, project, &effect, CString(), CString()), 1);
}

// A file that is not there to look into is told by its extension: the sound and picture formats the
// libraries read, in any spelling; every other name is a video.
TEST_F(TrackAccessTest, MediaKindByExtension) {
  struct Case {
    const char* path;
    int kind;
  } cases[] = {
      {"/m/a.mp4", kMediaVideo},   {"/m/a.DQZ", kMediaVideo},  {"/m/a.wmv", kMediaVideo}, {"/m/song.MP3", kMediaAudio},
      {"/m/a.wav", kMediaAudio},   {"/m/a.aac", kMediaAudio},  {"/m/p.png", kMediaImage}, {"/m/p.Jpg", kMediaImage},
      {"/m/p.jpeg", kMediaImage},  {"/m/p.WEBP", kMediaImage}, {"/m/p.tif", kMediaImage}, {"/m/p.tiff", kMediaImage},
      {"/m/s.m4a", kMediaAudio},   {"/m/s.FLAC", kMediaAudio}, {"/m/s.ogg", kMediaAudio}, {"/m/s.opus", kMediaAudio},
      {"/m/s.oga", kMediaAudio},   {"/m/s.mka", kMediaAudio},  {"/m/a.mkv", kMediaVideo}, {"/m/noext", kMediaVideo},
      {"/m.d/noext", kMediaVideo}, {"", kMediaVideo},
  };
  for (const Case& c : cases) EXPECT_EQ(CQorProjManager::GetMediaKind(c.path), c.kind) << c.path;
}

// A file that is there is told by what it holds, whatever its name says: sound alone in a video's
// container, a picture under a sound's name, a video under a picture's name or under no name at
// all, and an animated PNG of one frame, which is a still.
TEST_F(TrackAccessTest, MediaKindByContent) {
  const std::string tone = "sine=frequency=440:sample_rate=44100:duration=1";
  const std::string colour = "color=c=0x20E020:size=80x60";
  const std::string moving = "testsrc=size=64x48:rate=10:duration=1";
  const struct {
    const char* name;
    std::vector<std::string> sources, options;
    int kind;
  } cases[] = {
      {"sound only.mp4", {tone}, {"-c:a", "aac"}, kMediaAudio},
      {"picture.mp3", {colour}, {"-frames:v", "1", "-f", "image2", "-c:v", "png"}, kMediaImage},
      {"video.jpg", {moving}, {"-c:v", "mpeg4", "-f", "avi"}, kMediaVideo},
      {"video", {moving, tone}, {"-c:v", "mpeg4", "-c:a", "aac", "-f", "mp4"}, kMediaVideo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeFile(c.name, c.sources, c.options);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(CQorProjManager::GetMediaKind(path.c_str()), c.kind);
  }
  const std::string still = MakeFile("still.png", {colour}, {"-frames:v", "1"});
  ASSERT_FALSE(still.empty());
  const std::string sticker = dir_ + "/sticker.png";
  std::ofstream(sticker, std::ios::binary) << pngchunks::OneFrameApng(TempFolder::Read(still));
  EXPECT_EQ(CQorProjManager::GetMediaKind(sticker.c_str()), kMediaImage);
}

// A file without an extension is probed like any other: its streams become descriptions.
TEST_F(TrackAccessTest, ProbingAFileWithoutAnExtension) {
  MediaProbe film;
  film.duration = 4000;
  film.videos.resize(1);
  film.videos[0].frameRate = 25;
  film.audios.resize(1);
  services.media["/m/MVI_0042"] = film;
  std::vector<ClipRecord> clips;
  EXPECT_EQ(manager.GetMediaClipInfos("/m/MVI_0042", &clips), 1);
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0].mediaKind, kMediaVideo);
  EXPECT_EQ(clips[1].mediaKind, kMediaAudio);
  EXPECT_EQ(clips[0].sourceLength, 4000);
}

TEST_F(TrackAccessTest, ProbingMakesOneDescriptionPerStream) {
  MediaProbe film;
  film.start = 40;
  film.duration = 9000;
  film.formatName = "mov,mp4";
  film.videos.resize(1);
  film.videos[0].frameRate = 30;
  film.videos[0].streamIndex = 0;
  film.audios.resize(2);
  film.audios[1].sampleRate = 22050;
  services.media["/m/film.mp4"] = film;

  std::vector<ClipRecord> clips;
  EXPECT_EQ(manager.GetMediaClipInfos("/m/film.mp4", &clips), 1);
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[0].mediaKind, kMediaVideo);
  EXPECT_EQ(clips[0].streamInfoSize(), 100);
  EXPECT_FLOAT_EQ(clips[0].StreamFrameRate(), 30);
  EXPECT_EQ(clips[1].mediaKind, kMediaAudio);
  EXPECT_EQ(clips[2].streamInfoSize(), 68);
  EXPECT_EQ(DecodeAudioStreamInfo(clips[2].streamInfo.data()).sampleRate, 22050);
  for (const ClipRecord& c : clips) {
    EXPECT_EQ(c.start, 40);
    EXPECT_EQ(c.sourceLength, 9000);
    EXPECT_EQ(c.timelineLength, 0);
    EXPECT_EQ(c.inPoint, 0);
    EXPECT_STREQ(c.sourcePath, "/m/film.mp4");
    EXPECT_STREQ(c.formatName, "mov,mp4");
  }

  clips.clear();
  EXPECT_EQ(manager.GetAudioClipInfos("/m/film.mp4", &clips), 1);
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0].mediaKind, kMediaAudio);

  // A file that cannot be opened gives no description; the call still succeeds.
  clips.clear();
  EXPECT_EQ(manager.GetMediaClipInfos("/m/unknown.avi", &clips), 1);
  EXPECT_TRUE(clips.empty());
  // So for a file without an extension (one that can be opened: ProbingAFileWithoutAnExtension).
  EXPECT_EQ(manager.GetMediaClipInfos("/m/noextension", &clips), 1);
  EXPECT_TRUE(clips.empty());

  // An own recording: its length comes from its frames, its audio from its own stream fields.
  MediaProbe recording;
  recording.videos.resize(1);
  recording.videos[0].frameCount = 45;
  recording.videos[0].frameRate = 15;
  recording.videos[0].startMs = 120;
  recording.audios.resize(1);
  recording.audios[0].startMs = 80;
  recording.audios[0].durationSeconds = 2.5f;
  services.media["/m/rec.dqv"] = recording;
  EXPECT_EQ(manager.GetMediaClipInfos("/m/rec.dqv", &clips), 1);
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0].start, 120);
  EXPECT_EQ(clips[0].sourceLength, 3000);
  EXPECT_EQ(clips[1].start, 80);
  EXPECT_EQ(clips[1].sourceLength, 2500);

  // A recording without frames, or without a frame rate, is refused or has no length.
  services.media["/m/empty.dqz"].videos.resize(1);
  clips.clear();
  EXPECT_EQ(manager.GetMediaClipInfos("/m/empty.dqz", &clips), 0);
  services.media["/m/norate.dqz"].videos.resize(1);
  services.media["/m/norate.dqz"].videos[0].frameCount = 10;
  EXPECT_EQ(manager.GetMediaClipInfos("/m/norate.dqz", &clips), 1);
  EXPECT_EQ(clips.back().sourceLength, 0);
}

TEST_F(TrackAccessTest, ProbingThroughTheExternalTool) {
  MediaProbe song;
  song.duration = 4000;
  song.audios.resize(1);
  services.media["/m/song.wma"] = song;
  manager.frameToolFolder = "/tools";
  std::vector<ClipRecord> clips;
  EXPECT_EQ(manager.GetAudioClipInfosByTool("/m/song.wma", &clips), 1);
  EXPECT_EQ(manager.GetMediaClipInfosByTool("/m/song.wma", &clips), 1);
  EXPECT_EQ(clips.size(), 2u);
  EXPECT_EQ(services.toolCalls,
            (std::vector<std::string>{"mp3 /m/song.wma /tools " + dir_, "info /m/song.wma /tools " + dir_}));
}

TEST_F(TrackAccessTest, FramesOfClipsAtATime) {
  MakeProject({kTrackVideo, kTrackVideo});
  ClipRecord& video = AddClip(0, 0, 4000);
  video.inPoint = 1000;
  video.cachedFrame = AdoptBitmap(NewPicture(77, 320, 240));
  AddClip(0, 4000, 2000, kMediaImage);
  ClipRecord& bare = AddClip(1, 0, 3000);
  bare.streamInfo.clear();  // no stream-info block: no stream to decode

  int index = -1;
  // Without decoding: the cached frame itself.
  BitmapRef cached = manager.GetClipFrameAtTime(0, &index, nullptr, 100, nullptr, FALSE);
  EXPECT_EQ(cached, manager.GetClip(0, 0)->cachedFrame);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(manager.GetClipFrameAtTime(0, &index, nullptr, 4100, nullptr, FALSE), nullptr);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(manager.GetClipFrameAtTime(0, &index, nullptr, 9000, nullptr, TRUE), nullptr);

  // An image clip: a new copy of its picture.
  BitmapRef picture = manager.GetClipFrameAtTime(0, &index, nullptr, 4100, nullptr, TRUE);
  ASSERT_NE(picture, nullptr);
  EXPECT_NE(picture, manager.GetClip(0, 1)->frameImage);
  EXPECT_EQ(Picture(picture)->id, 3);

  // A video clip: through its decoder at in-point + (t - start).
  auto* decoder = static_cast<FakeDecoder*>(manager.GetClip(0, 0)->decoder.get());
  int marker = 0;
  EXPECT_NE(manager.GetClipFrameAtTime(0, &index, nullptr, 500, &marker, TRUE), nullptr);
  EXPECT_EQ(decoder->seeks.back(), 1500);
  EXPECT_NE(manager.GetClipFrameAtTime(0, &index, nullptr, 600, nullptr, TRUE), nullptr);
  EXPECT_EQ(decoder->seeks.back(), 1600);

  // Past the source end, or -1: one frame (40 ms at 25 frames per second) before the end.
  EXPECT_NE(manager.GetClipSourceFrame(0, nullptr, 0, 99999), nullptr);
  EXPECT_EQ(decoder->seeks.back(), 5000 - 40);
  EXPECT_NE(manager.GetClipSourceFrameByPath(0, nullptr, 0, -1), nullptr);
  EXPECT_EQ(decoder->seeks.back(), 5000 - 40);
  manager.currentTrack = 0;
  manager.currentClip = 0;
  EXPECT_NE(manager.GetCurrentClipSourceFrame(2000), nullptr);
  EXPECT_EQ(decoder->seeks.back(), 2000);

  // A clip without decoder opens its file for the one frame.
  manager.GetClip(0, 0)->decoder.reset();
  const size_t made = services.created.size();
  EXPECT_NE(manager.GetCurrentClipSourceFrameByPath(2500), nullptr);
  EXPECT_EQ(services.created.size(), made + 1);
  EXPECT_EQ(services.created.back()->seeks, (std::vector<int64_t>{2500}));

  EXPECT_EQ(manager.GetClipSourceFrame(1, nullptr, 0, 0), nullptr);
  EXPECT_EQ(manager.GetClipSourceFrame(0, nullptr, 5, 0), nullptr);
}

TEST_F(TrackAccessTest, FramesThroughTheExternalTool) {
  MakeProject({kTrackVideo});
  ClipRecord& clip = AddClip(0, 1000, 4000, kMediaVideo, "/m/a.mp4");
  clip.inPoint = 500;
  clip.sourceLength = 2000;  // the clip plays its source at half speed
  manager.frameToolFolder = "/tools";
  ProjectRecord* project = manager.GetCurrentProject();
  EXPECT_EQ(manager.ExtractFrameAtTimeByTool("/t/f.png", 0, project, 3000), 0);
  EXPECT_EQ(manager.ExtractFrameAtTimeByTool("/t/f.png", 0, project, 500), -1);
  EXPECT_EQ(manager.ExtractFrameAtTimeByTool("/t/f.png", 3, project, 3000), -1);
  int w = 0, h = 0;
  EXPECT_EQ(manager.ExtractFrameImageAtTime("/t/f.png", 0, project, 4999, &w, &h), 0);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  manager.ExtractTrackFrameByTool("/t/g.png", 0, 0, 0, -1);
  manager.ExtractTrackFrameByTool("/t/g.png", 4, 0, 0, -1);
  const std::string tail = " /m/a.mp4 " + dir_ + " ";
  EXPECT_EQ(services.toolCalls,
            (std::vector<std::string>{"frame /tools" + tail + "/t/f.png 1500", "frame /tools" + tail + "/t/f.png 2499",
                                      "frame /tools" + tail + "/t/g.png 2460"}));
}

TEST_F(TrackAccessTest, ExtendingTheClipAtATime) {
  MakeProject({kTrackVideo});
  AddClips(0, {1000, 1000});
  ProjectRecord* project = manager.GetCurrentProject();
  int64_t t = 1000;
  EXPECT_EQ(manager.ExtendClipAtTime(0, project, &t, 500), 1);
  EXPECT_EQ(Layout(0), (Spans{{0, 1000}, {1000, 1500}}));
  EXPECT_EQ(Sources(0)[1].length, 1500);
  t = 1;
  EXPECT_EQ(manager.ExtendClipAtTime(0, project, &t, 500), 1);
  EXPECT_EQ(Layout(0), (Spans{{0, 1000}, {1000, 1500}}));
  MakeProject({kTrackVideo});
  EXPECT_EQ(manager.ExtendClipAtTime(0, manager.GetCurrentProject(), &t, 500), 0);
}

}  // namespace
