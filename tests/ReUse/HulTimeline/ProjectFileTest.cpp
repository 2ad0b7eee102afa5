// The project file: round trips, the exact order of records and blocks, the decoders and first
// frames rebuilt on load, and damaged files.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "FakeModelServices.h"
#include "ReUse/HulTimeline/ModelFile.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "tests/support/FileSizeLimit.h"

using namespace fakes;

namespace {

class ProjectFileTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    manager.SetServices(&services);
  }

  static std::vector<uint8_t> VideoInfoBlock(int streamIndex, float fps) {
    VideoStreamInfo v{};
    v.width = 1280;
    v.height = 720;
    v.frameRate = fps;
    v.streamIndex = streamIndex;
    v.frameCount = 250;
    v.cursorFlag = 0x77000000;  // a value only the container reads
    std::vector<uint8_t> b(100);
    EncodeVideoStreamInfo(v, b.data());
    return b;
  }
  static std::vector<uint8_t> AudioInfoBlock() {
    AudioStreamInfo a{};
    a.sampleRate = 48000;
    a.bitsPerSample = 16;
    a.channels = 2;
    a.durationSeconds = 9.5f;
    std::vector<uint8_t> b(68);
    EncodeAudioStreamInfo(a, b.data());
    return b;
  }
  static ClipRecord MakeClip(const char* path, int64_t start, int64_t length) {
    ClipRecord c;
    c.SetSourcePath(path);
    c.SetFormatName("mov,mp4");
    c.start = start;
    c.inPoint = 1000;
    c.sourceLength = length;
    c.timelineLength = length;
    return c;
  }

  // A project with a video track of three clips (two from one file), an audio track and a marker
  // track.
  void BuildProject() {
    ProjectRecord& p = manager.projectList.projects.emplace_back();
    p.videoInfo.width = 640;
    p.videoInfo.height = 480;
    p.videoInfo.frameRate = 15.0f;
    p.audioInfo.sampleRate = 44100;
    p.audioInfo.bitsPerSample = 16;
    p.audioInfo.channels = 2;
    TrackRecord& video = p.tracks.emplace_back();
    video.kind = kTrackVideo;
    video.SetTrackName("Track1");
    video.SetEffectListId("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
    video.effectListIndex = 0;
    ClipRecord a = MakeClip("/media/a.mp4", 0, 5000);
    a.transition.emplace();
    a.transition->start = 4000;
    std::strcpy(a.transition->transitionName, "Fade");
    a.transition->duration = 1000;
    a.transition->transitionIndex = 3;
    a.videoConfig.emplace();
    a.videoConfig->rotation = 90;
    a.videoConfig->placement = StoredRectF{20, 20, 60, 60};
    a.streamInfo = VideoInfoBlock(1, 25.0f);
    video.clips.push_back(a);
    ClipRecord b = MakeClip("/media/B.MP4", 5000, 3000);  // the same file, spelled otherwise
    b.overlay.emplace();
    std::strcpy(b.overlay->motionName, "Motion0");
    std::strcpy(b.overlay->maskName, "Mask0");
    b.overlay->maskReference = 2;
    b.overlay->compositing[44] = 1;
    b.streamInfo = VideoInfoBlock(0, 25.0f);
    video.clips.push_back(b);
    std::strcpy(video.clips[1].sourcePath, "/media/A.MP4");
    ClipRecord rec = MakeClip("/media/screen.exe", 8000, 2000);
    rec.ownFormat = 1;
    rec.streamInfo = VideoInfoBlock(0, 10.0f);
    video.clips.push_back(rec);
    TrackRecord& audio = p.tracks.emplace_back();
    audio.kind = kTrackAudio;
    audio.SetTrackName("Track2");
    ClipRecord s = MakeClip("/media/a.mp4", 0, 7000);  // the same file on another track
    s.mediaKind = kMediaVideo;
    s.audioPart = 1;
    s.audioSettings.emplace();
    s.audioSettings->values[0] = 100;
    s.audioSettings->values[1] = 80;
    s.streamInfo = AudioInfoBlock();
    audio.clips.push_back(s);
    TrackRecord& markers = p.tracks.emplace_back();
    markers.kind = kTrackMarker;
    markers.insertMark = 0xFF;
  }

  FakeServices services;
  CQorProjManager manager;
};

void ExpectSameClip(const ClipRecord& a, const ClipRecord& b) {
  EXPECT_EQ(a.start, b.start);
  EXPECT_EQ(a.mediaKind, b.mediaKind);
  EXPECT_EQ(a.audioPart, b.audioPart);
  EXPECT_EQ(a.ownFormat, b.ownFormat);
  EXPECT_STREQ(a.formatName, b.formatName);
  EXPECT_STREQ(a.sourcePath, b.sourcePath);
  EXPECT_EQ(a.inPoint, b.inPoint);
  EXPECT_EQ(a.sourceLength, b.sourceLength);
  EXPECT_EQ(a.timelineLength, b.timelineLength);
  EXPECT_EQ(a.streamInfo, b.streamInfo);
  ASSERT_EQ(bool(a.transition), bool(b.transition));
  if (a.transition) {
    EXPECT_EQ(a.transition->start, b.transition->start);
    EXPECT_STREQ(a.transition->transitionName, b.transition->transitionName);
    EXPECT_EQ(a.transition->duration, b.transition->duration);
    EXPECT_EQ(a.transition->transitionIndex, b.transition->transitionIndex);
  }
  ASSERT_EQ(bool(a.overlay), bool(b.overlay));
  if (a.overlay) {
    EXPECT_STREQ(a.overlay->motionName, b.overlay->motionName);
    EXPECT_STREQ(a.overlay->maskName, b.overlay->maskName);
    EXPECT_EQ(a.overlay->maskReference, b.overlay->maskReference);
    EXPECT_EQ(0, std::memcmp(a.overlay->compositing, b.overlay->compositing, sizeof a.overlay->compositing));
  }
  ASSERT_EQ(bool(a.videoConfig), bool(b.videoConfig));
  if (a.videoConfig) {
    EXPECT_EQ(a.videoConfig->rotation, b.videoConfig->rotation);
    EXPECT_EQ(a.videoConfig->placement, b.videoConfig->placement);
  }
  ASSERT_EQ(bool(a.audioSettings), bool(b.audioSettings));
  if (a.audioSettings) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.audioSettings->values[i], b.audioSettings->values[i]);
  }
}

TEST_F(ProjectFileTest, RoundTripKeepsEveryStoredField) {
  BuildProject();
  const ProjectList saved = manager.projectList;
  ASSERT_EQ(manager.WriteProjectFile(Path("p.umproj")), 1);
  manager.markerList.Add(MarkerRecord());
  manager.captionList.Add(CaptionRecord());
  manager.effectLists.Add(EffectList());
  ASSERT_EQ(manager.LoadProject(Path("p.umproj")), 1);

  ASSERT_EQ(manager.projectList.projectCount(), 1);
  const ProjectRecord& p = manager.projectList.projects[0];
  const ProjectRecord& q = saved.projects[0];
  EXPECT_EQ(p.videoInfo.width, 640);
  EXPECT_FLOAT_EQ(p.videoInfo.frameRate, 15.0f);
  EXPECT_EQ(p.audioInfo.sampleRate, 44100);
  ASSERT_EQ(p.trackCount(), 3);
  for (int t = 0; t < 3; ++t) {
    const TrackRecord& a = p.tracks[t];
    const TrackRecord& b = q.tracks[t];
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.insertMark, b.insertMark);
    EXPECT_STREQ(a.trackName, b.trackName);
    EXPECT_STREQ(a.effectListId, b.effectListId);
    EXPECT_EQ(a.effectListIndex, b.effectListIndex);
    ASSERT_EQ(a.clipCount(), b.clipCount());
    for (int c = 0; c < a.clipCount(); ++c) ExpectSameClip(a.clips[c], b.clips[c]);
  }
  // The total source length covers the video and audio clips; the duration is the longest track.
  EXPECT_EQ(p.totalSourceLength, 5000 + 3000 + 2000 + 7000);
  EXPECT_EQ(p.duration, 10000);
  // The item lists are emptied by a load; the effect lists are not.
  EXPECT_TRUE(manager.markerList.IsEmpty());
  EXPECT_TRUE(manager.captionList.IsEmpty());
  EXPECT_EQ(manager.effectLists.GetSize(), 1);
}

TEST_F(ProjectFileTest, BlocksFollowTheirClipInFixedOrder) {
  ProjectRecord& p = manager.projectList.projects.emplace_back();
  TrackRecord& t = p.tracks.emplace_back();
  t.kind = kTrackVideo;
  ClipRecord c = MakeClip("/media/a.mp4", 0, 1000);
  c.transition.emplace();
  c.transition->duration = 2000;
  c.videoConfig.emplace();
  c.videoConfig->hue = -7;
  c.streamInfo = VideoInfoBlock(4, 30.0f);
  t.clips.push_back(c);
  ASSERT_EQ(manager.WriteProjectFile(Path("order.umproj")), 1);

  std::vector<uint8_t> f = ReadBytes(Path("order.umproj"));
  ASSERT_EQ(f.size(), 8u + 192 + 188 + 648 + 88 + 64 + 100);
  EXPECT_EQ(f[0], 1);        // projectCount
  EXPECT_EQ(f[8 + 185], 1);  // trackCount
  const size_t track = 8 + 192;
  EXPECT_EQ(f[track + 32], kTrackVideo);
  EXPECT_EQ(f[track + 136], 1);  // clipCount
  const size_t clip = track + 188;
  EXPECT_EQ(f[clip + 616], 1);    // transition present
  EXPECT_EQ(f[clip + 620], 0);    // no overlay
  EXPECT_EQ(f[clip + 624], 1);    // video configuration present
  EXPECT_EQ(f[clip + 628], 0);    // no audio settings
  EXPECT_EQ(f[clip + 636], 100);  // stream-info size
  const size_t transition = clip + 648;
  EXPECT_EQ(f[transition + 48], 0xD0);  // 2000 = 0x07D0
  EXPECT_EQ(f[transition + 49], 0x07);
  const size_t config = transition + 88;
  EXPECT_EQ(f[config + 20], 0xF9);  // hue -7
  const size_t info = config + 64;
  EXPECT_EQ(f[info + 76], 4);  // stream index
}

TEST_F(ProjectFileTest, DecodersAreSharedPerTrackAndSourceAndFramesRebuilt) {
  BuildProject();
  ASSERT_EQ(manager.WriteProjectFile(Path("p.umproj")), 1);
  ASSERT_EQ(manager.LoadProject(Path("p.umproj")), 1);
  const ProjectRecord& p = manager.projectList.projects[0];
  const TrackRecord& video = p.tracks[0];
  const TrackRecord& audio = p.tracks[1];
  // "/media/a.mp4" and "/media/A.MP4" on one track: one reader; the recording (".exe"): a
  // recording decoder with the manager's temporary folder; the audio track: a reader of its own.
  ASSERT_TRUE(video.clips[0].decoder);
  EXPECT_EQ(video.clips[0].decoder, video.clips[1].decoder);
  EXPECT_TRUE(video.clips[2].decoder->IsRecording());
  EXPECT_FALSE(video.clips[0].decoder->IsRecording());
  ASSERT_TRUE(audio.clips[0].decoder);
  EXPECT_NE(audio.clips[0].decoder, video.clips[0].decoder);
  EXPECT_EQ(services.created.size(), 3u);

  // Each decoder is moved to the in-point of its clip; video clips get a first frame of their
  // stream and a 60 x 60 thumbnail; the audio clip gets no pictures.
  auto* shared = static_cast<FakeDecoder*>(video.clips[0].decoder.get());
  EXPECT_EQ(shared->seeks, (std::vector<int64_t>{1000, 1000}));
  EXPECT_EQ(shared->frameStreams, (std::vector<int>{1, 0}));
  ASSERT_TRUE(video.clips[0].frameImage);
  ASSERT_TRUE(video.clips[0].thumbnail);
  EXPECT_EQ(Picture(video.clips[0].thumbnail)->width, 60);
  EXPECT_EQ(Picture(video.clips[0].thumbnail)->height, 60);
  EXPECT_EQ(Picture(video.clips[0].frameImage)->width, 640);
  EXPECT_FALSE(audio.clips[0].frameImage);
  EXPECT_FALSE(audio.clips[0].thumbnail);
  auto* audioDecoder = static_cast<FakeDecoder*>(audio.clips[0].decoder.get());
  EXPECT_TRUE(audioDecoder->frameStreams.empty());
}

// Every reader of a clip's file is made for the picture size the clip recorded, which tells the
// reader whether to give the pictures turned as the file shows them or as a project saved before
// pictures were turned recorded them; clips of one file share a reader only when they recorded the
// same size. The project keeps the sizes it recorded when it is saved again.
TEST_F(ProjectFileTest, ReadersOfAClipAreMadeForThePictureSizeItRecorded) {
  ProjectRecord& p = manager.projectList.projects.emplace_back();
  TrackRecord& t = p.tracks.emplace_back();
  t.kind = kTrackVideo;
  const auto clipRecording = [](int64_t start, int width, int height) {
    ClipRecord c = MakeClip("/media/phone.mov", start, 1000);
    c.streamInfo = VideoInfoBlock(0, 25.0f);
    layout::PutI32(c.streamInfo.data(), VideoStreamInfoLayout::width, width);
    layout::PutI32(c.streamInfo.data(), VideoStreamInfoLayout::height, height);
    return c;
  };
  t.clips.push_back(clipRecording(0, 640, 360));     // saved when the pictures were not turned
  t.clips.push_back(clipRecording(1000, 360, 640));  // added since
  t.clips.push_back(clipRecording(2000, 640, 360));
  ASSERT_EQ(manager.WriteProjectFile(Path("old.umproj")), 1);
  ASSERT_EQ(manager.LoadProject(Path("old.umproj")), 1);
  std::vector<ClipRecord>& clips = manager.projectList.projects[0].tracks[0].clips;
  const RecordedPictureSize lying{640, 360}, upright{360, 640};
  EXPECT_EQ(clips[0].RecordedPicture(), lying);
  EXPECT_EQ(clips[0].decoder, clips[2].decoder);
  EXPECT_NE(clips[0].decoder, clips[1].decoder);
  EXPECT_EQ(static_cast<FakeDecoder*>(clips[0].decoder.get())->recorded, lying);
  EXPECT_EQ(static_cast<FakeDecoder*>(clips[1].decoder.get())->recorded, upright);

  // A frame read through a reader made for the call, and a copy's own reader.
  clips[1].decoder.reset();
  services.created.clear();
  EXPECT_TRUE(manager.GetClipSourceFrame(0, nullptr, 1, 1500));
  ClipRecord copy = clips[0];
  manager.DuplicateClipData(&clips[0], &copy);
  ASSERT_EQ(services.created.size(), 2u);
  EXPECT_EQ(services.created[0]->recorded, upright);
  EXPECT_EQ(services.created[1]->recorded, lying);

  ASSERT_EQ(manager.WriteProjectFile(Path("again.umproj")), 1);
  ASSERT_EQ(manager.LoadProject(Path("again.umproj")), 1);
  const std::vector<ClipRecord>& again = manager.projectList.projects[0].tracks[0].clips;
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0].RecordedPicture(), lying);
  EXPECT_EQ(again[1].RecordedPicture(), upright);
  EXPECT_EQ(again[2].RecordedPicture(), lying);
}

TEST_F(ProjectFileTest, ClearingReleasesSharedDecodersOnceAndEveryPicture) {
  BuildProject();
  ASSERT_EQ(manager.WriteProjectFile(Path("p.umproj")), 1);
  ASSERT_EQ(manager.LoadProject(Path("p.umproj")), 1);
  // A copy of a clip (an undo snapshot, a split) holds the same decoder and pictures; the live
  // project can go first without closing what the copy still uses.
  ClipRecord copy = manager.projectList.projects[0].tracks[0].clips[1];
  auto snapshot = std::make_unique<ProjectList>(manager.projectList);
  manager.undoSnapshots.push_back(std::move(snapshot));
  services.created.clear();
  manager.ClearProject();
  EXPECT_TRUE(manager.undoSnapshots.empty());
  EXPECT_EQ(manager.GetCurrentProject(), nullptr);
  ASSERT_TRUE(copy.decoder);
  EXPECT_EQ(copy.decoder->Seek(0), 1);  // still open
  copy = ClipRecord();
  ExpectAllReleased();
}

TEST_F(ProjectFileTest, MissingSourceKeepsTheClipWithoutPictures) {
  ProjectRecord& p = manager.projectList.projects.emplace_back();
  TrackRecord& t = p.tracks.emplace_back();
  t.kind = kTrackVideo;
  ClipRecord c = MakeClip("/media/missing.mp4", 0, 1000);
  c.streamInfo = VideoInfoBlock(0, 25.0f);
  t.clips.push_back(c);
  ASSERT_EQ(manager.WriteProjectFile(Path("m.umproj")), 1);
  ASSERT_EQ(manager.LoadProject(Path("m.umproj")), 1);
  const ClipRecord& loaded = manager.projectList.projects[0].tracks[0].clips[0];
  EXPECT_TRUE(loaded.decoder);
  EXPECT_FALSE(loaded.frameImage);
  EXPECT_FALSE(loaded.thumbnail);
}

// A still picture's clip has no stream block: its picture is read from its file again, so that a
// reopened project plays and exports it; a picture that is gone leaves the clip without one.
TEST_F(ProjectFileTest, PictureClipsGetTheirPictureBack) {
  ProjectRecord& p = manager.projectList.projects.emplace_back();
  TrackRecord& t = p.tracks.emplace_back();
  t.kind = kTrackVideo;
  for (const char* path : {"/media/still.png", "/media/missing.png"}) {
    ClipRecord c = MakeClip(path, 0, 5000);
    c.mediaKind = kMediaImage;
    t.clips.push_back(c);
  }
  ASSERT_EQ(manager.WriteProjectFile(Path("pictures.umproj")), 1);
  ASSERT_EQ(manager.LoadProject(Path("pictures.umproj")), 1);
  const std::vector<ClipRecord>& clips = manager.projectList.projects[0].tracks[0].clips;
  ASSERT_TRUE(clips[0].frameImage);
  EXPECT_EQ(Picture(clips[0].frameImage)->width, 320);
  EXPECT_EQ(clips[0].pictureImage, clips[0].frameImage);
  ASSERT_TRUE(clips[0].thumbnail);
  EXPECT_EQ(Picture(clips[0].thumbnail)->width, 60);
  EXPECT_FALSE(clips[1].frameImage);
  EXPECT_FALSE(clips[1].thumbnail);
  EXPECT_EQ(services.loadedImages, (std::vector<std::string>{"/media/still.png", "/media/missing.png"}));
}

TEST_F(ProjectFileTest, EmptyProjectListAndEmptyTracks) {
  ASSERT_EQ(manager.WriteProjectFile(Path("empty.umproj")), 1);
  EXPECT_EQ(ReadBytes(Path("empty.umproj")), std::vector<uint8_t>(8, 0));
  ASSERT_EQ(manager.LoadProject(Path("empty.umproj")), 1);
  EXPECT_EQ(manager.projectList.projectCount(), 0);
  EXPECT_EQ(manager.GetCurrentProject(), nullptr);

  ProjectRecord& p = manager.projectList.projects.emplace_back();
  p.tracks.emplace_back().kind = kTrackText;
  ASSERT_EQ(manager.WriteProjectFile(Path("t.umproj")), 1);
  EXPECT_EQ(ReadBytes(Path("t.umproj")).size(), 8u + 192 + 188);
  ASSERT_EQ(manager.LoadProject(Path("t.umproj")), 1);
  EXPECT_EQ(manager.projectList.projects[0].tracks[0].clipCount(), 0);
}

TEST_F(ProjectFileTest, SavingTwiceGivesTheSameBytes) {
  BuildProject();
  manager.projectPath = Path("twice.umproj");
  ASSERT_EQ(manager.SaveProject(), 1);
  const std::vector<uint8_t> first = ReadBytes(manager.projectPath);
  ASSERT_EQ(manager.SaveProject(), 1);
  EXPECT_EQ(ReadBytes(manager.projectPath), first);
  // A load sets the total source length and the duration; from then on saves are stable.
  ASSERT_EQ(manager.LoadProject(manager.projectPath), 1);
  ASSERT_EQ(manager.SaveProject(), 1);
  const std::vector<uint8_t> loaded = ReadBytes(manager.projectPath);
  ASSERT_EQ(manager.LoadProject(manager.projectPath), 1);
  ASSERT_EQ(manager.SaveProject(), 1);
  EXPECT_EQ(ReadBytes(manager.projectPath), loaded);
}

// A save keeps the mode of the project file it replaces (one shared with the group only stays so);
// a new project file gets the usual mode.
TEST_F(ProjectFileTest, SavingKeepsTheModeOfTheFileItReplaces) {
  BuildProject();
  const CString shared = Path("shared.umproj"), fresh = Path("fresh.umproj");
  ASSERT_EQ(manager.WriteProjectFile(shared), 1);
  ASSERT_EQ(::chmod(shared, 0640), 0);
  ASSERT_EQ(manager.WriteProjectFile(shared), 1);
  ASSERT_EQ(manager.WriteProjectFile(fresh), 1);
  struct stat st {};
  ASSERT_EQ(::stat(shared, &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat(fresh, &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// Saves in a process that may write only a few bytes per file (FileSizeLimit): every write is
// checked.
TEST_F(ProjectFileTest, FailedSaveReportsFailureAndKeepsTheOldFile) {
  BuildProject();
  const CString path = Path("keep.umproj");
  ASSERT_EQ(manager.WriteProjectFile(path), 1);
  const std::vector<uint8_t> before = ReadBytes(path);
  ASSERT_GT(before.size(), 2000u);

  // A short write: the save fails, the old file stays whole and no temporary file is left.
  manager.projectList.projects[0].tracks[0].clips.push_back(MakeClip("/media/c.mp4", 10000, 1000));
  {
    FileSizeLimit limit(1024);
    EXPECT_EQ(manager.WriteProjectFile(path), 0);
  }
  EXPECT_EQ(ReadBytes(path), before);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);

  // A path in a folder that does not exist, and a path that is a folder.
  EXPECT_EQ(manager.WriteProjectFile(Path("no-such-folder/p.umproj")), 0);
  std::filesystem::create_directory(dir_ + "/folder.umproj");
  EXPECT_EQ(manager.WriteProjectFile(Path("folder.umproj")), 0);
  // More tracks than the stored count can hold.
  manager.projectList.projects[0].tracks.resize(128);
  EXPECT_EQ(manager.WriteProjectFile(path), 0);
  EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(ProjectFileTest, MissingOrTooShortFileChangesNothing) {
  BuildProject();
  EXPECT_EQ(manager.LoadProject(Path("absent.umproj")), 0);
  WriteBytes(Path("short.umproj"), {1, 0, 0});
  EXPECT_EQ(manager.LoadProject(Path("short.umproj")), 0);
  EXPECT_EQ(manager.projectList.projects[0].trackCount(), 3);
}

// Makes the file `length` bytes long: `head`, then a hole that takes no room on the disk.
void MakeSparse(const CString& path, off_t length, const std::vector<uint8_t>& head) {
  WriteBytes(path, head);
  ASSERT_EQ(::truncate(path, length), 0) << std::strerror(errno);
}

TEST_F(ProjectFileTest, AModelFileIsReadWithinItsLimitAndALongerOneNotAtAll) {
  using modelfile::ReadResult;
  WriteBytes(Path("ten"), std::vector<uint8_t>(10, 7));
  std::filesystem::create_directory(dir_ + "/folder");
  const struct {
    const char* name;
    size_t limit;
    ReadResult result;
    size_t size;
  } cases[] = {
      {"ten", 10, ReadResult::kRead, 10},         {"ten", 100, ReadResult::kRead, 10},
      {"ten", 9, ReadResult::kTooLarge, 0},       {"ten", 0, ReadResult::kTooLarge, 0},
      {"absent", 10, ReadResult::kUnreadable, 0}, {"folder", 10, ReadResult::kUnreadable, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(modelfile::ReadWholeFileWithin(Path(c.name), c.limit, &bytes), c.result) << c.name << " " << c.limit;
    EXPECT_EQ(bytes.size(), c.size) << c.name << " " << c.limit;
  }
}

// A project file or a list longer than any project's (a wrong file picked, a damaged disk) is
// refused unread however long it is: no memory is asked for it, and nothing changes.
TEST_F(ProjectFileTest, FilesLongerThanAnyProjectAreRefusedUnreadAndChangeNothing) {
  BuildProject();
  ASSERT_EQ(manager.WriteProjectFile(Path("good.umproj")), 1);
  const std::vector<uint8_t> project = ReadBytes(Path("good.umproj"));
  const int tracks = manager.projectList.projects[0].trackCount();
  for (off_t length : {off_t(1) << 40, static_cast<off_t>(modelfile::kMaxModelFileBytes) + 1}) {
    SCOPED_TRACE(length);
    // The project file: its records, then nothing to the length.
    MakeSparse(Path("long.umproj"), length, project);
    EXPECT_EQ(CQorProjManager::CheckProjectFile(Path("long.umproj")), ProjectFileProblem::kTooLarge);
    ProjectList loaded;
    EXPECT_EQ(manager.ReadWholeProject(Path("long.umproj"), &loaded), ProjectFileProblem::kTooLarge);
    EXPECT_TRUE(loaded.projects.empty());
    EXPECT_EQ(manager.LoadProject(Path("long.umproj")), 0);
    EXPECT_EQ(manager.projectList.projects[0].trackCount(), tracks);
    // Each list beside a project: a count of one, then nothing to the length.
    for (const char* name : {"long.cap", "long.cot", "long.cse", "long.mrk", "long.tsn", "long.spe", "long.sqz"}) {
      MakeSparse(Path(name), length, {1, 0, 0, 0});
      EXPECT_EQ(CQorProjManager::CheckCompanionList(Path(name)), ProjectFileProblem::kTooLarge) << name;
      EXPECT_FALSE(CQorProjManager::CompanionListWhole(Path(name))) << name;
    }
    // The lists' readers take nothing of them.
    CArray<MarkerRecord> markers;
    manager.LoadMarkerRecords(Path("long.mrk"), &markers);
    EXPECT_EQ(markers.GetSize(), 0);
    CArray<CaptionRecord> captions;
    EXPECT_EQ(manager.LoadCaptionRecords(Path("long.cap"), &captions), 0);
    EXPECT_EQ(captions.GetSize(), 0);
    CArray<CalloutRecord> callouts;
    EXPECT_EQ(manager.LoadCalloutRecords(Path("long.cot"), &callouts), 0);
    EXPECT_EQ(callouts.GetSize(), 0);
    CArray<TransitionRecord> transitions;
    EXPECT_EQ(manager.LoadTransitionList(Path("long.tsn"), &transitions), 0);
    EXPECT_EQ(transitions.GetSize(), 0);
    CArray<CursorRecord> cursors;
    EXPECT_EQ(manager.LoadCursorRecords(Path("long.cse"), Path("cursor.png"), &cursors), 0);
    EXPECT_EQ(cursors.GetSize(), 0);
    CArray<EffectList> effects;
    manager.LoadEffectLists(Path("long.spe"), &effects);
    EXPECT_EQ(effects.GetSize(), 0);
    // Pictures added to a cursor file that cannot be read never replace it.
    EXPECT_EQ(manager.SaveCursorImages(Path("long.cse"), CString(dir_.c_str()), {}), 0);
    EXPECT_EQ(std::filesystem::file_size(std::string(Path("long.cse"))), static_cast<uintmax_t>(length));
  }
}

TEST_F(ProjectFileTest, CheckingAFileTellsWhetherItHoldsAWholeProjectAndChangesNothing) {
  BuildProject();
  ASSERT_EQ(manager.WriteProjectFile(Path("good.umproj")), 1);
  const size_t opened = services.created.size();
  EXPECT_EQ(CQorProjManager::CheckProjectFile(Path("good.umproj")), ProjectFileProblem::kNone);
  EXPECT_EQ(services.created.size(), opened);  // no decoder is opened by a check
  EXPECT_EQ(CQorProjManager::CheckProjectFile(Path("absent.umproj")), ProjectFileProblem::kUnreadable);
  WriteBytes(Path("short.umproj"), {1, 0, 0});
  EXPECT_EQ(CQorProjManager::CheckProjectFile(Path("short.umproj")), ProjectFileProblem::kNotProject);
  WriteBytes(Path("none.umproj"), std::vector<uint8_t>(8, 0));  // a list of no project
  EXPECT_EQ(CQorProjManager::CheckProjectFile(Path("none.umproj")), ProjectFileProblem::kNotProject);
  // An empty project (no tracks) is a project.
  manager.ClearProject();
  manager.projectList.projects.emplace_back();
  ASSERT_EQ(manager.WriteProjectFile(Path("empty.umproj")), 1);
  EXPECT_EQ(CQorProjManager::CheckProjectFile(Path("empty.umproj")), ProjectFileProblem::kNone);
}

TEST_F(ProjectFileTest, AWholeReadLeavesTheOpenProjectAsItIsUntilItIsAdopted) {
  BuildProject();
  ASSERT_EQ(manager.WriteProjectFile(Path("good.umproj")), 1);
  manager.projectList.projects[0].tracks.pop_back();
  const int tracksBefore = manager.projectList.projects[0].trackCount();
  ProjectList loaded;
  EXPECT_EQ(manager.ReadWholeProject(Path("absent.umproj"), &loaded), ProjectFileProblem::kUnreadable);
  WriteBytes(Path("short.umproj"), {1, 0, 0});
  EXPECT_EQ(manager.ReadWholeProject(Path("short.umproj"), &loaded), ProjectFileProblem::kNotProject);
  EXPECT_TRUE(loaded.projects.empty());
  ASSERT_EQ(manager.ReadWholeProject(Path("good.umproj"), &loaded), ProjectFileProblem::kNone);
  ASSERT_EQ(loaded.projectCount(), 1);
  EXPECT_EQ(loaded.projects[0].trackCount(), 3);
  EXPECT_EQ(manager.projectList.projects[0].trackCount(), tracksBefore);  // nothing changed yet
  manager.AdoptProject(std::move(loaded));
  EXPECT_EQ(manager.projectList.projects[0].trackCount(), 3);
  EXPECT_TRUE(manager.undoSnapshots.empty());
}

// A companion list cut inside its records is not whole: its reader would keep the records before
// the cut (the survey reader none), and the next Save would drop the rest.
TEST_F(ProjectFileTest, ACompanionListCutInsideItsRecordsIsNotWhole) {
  CArray<CaptionRecord> captions;
  for (int i = 0; i < 2; ++i) {
    CaptionRecord caption;
    caption.text = "caption text";
    captions.Add(caption);
  }
  CArray<CalloutRecord> callouts;
  callouts.SetSize(2);
  CArray<MarkerRecord> markers;
  for (int i = 0; i < 2; ++i) {
    MarkerRecord marker;
    marker.name = "marker";
    markers.Add(marker);
  }
  CArray<TransitionRecord> transitions;
  transitions.SetSize(2);
  // Two effect lists, each entry with its parameter block.
  CArray<EffectList> effects;
  for (const char* id : {"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE", "BBBBBBBB-BBBB-4CCC-8DDD-EEEEEEEEEEEE"}) {
    EffectList list;
    list.SetId(id);
    for (int i = 0; i < 2; ++i) {
      EffectEntry& entry = list.entries.emplace_back();
      entry.start = i * 1000;
      entry.duration = 1000;
      entry.effectId = 3;
      entry.params.assign(40, static_cast<uint8_t>(i + 1));
    }
    effects.Add(list);
  }
  // Two survey items with a question and an answer each.
  CArray<SurveyItem> surveys;
  for (int i = 0; i < 2; ++i) {
    SurveyItem item;
    auto content = std::make_shared<SurveyContent>();
    content->name.assign(6, 'n');
    SurveyQuestion& question = content->questions.emplace_back();
    question.text.assign(8, 'q');
    question.answers.emplace_back().text.assign(5, 'a');
    item.content = content;
    surveys.Add(item);
  }
  ASSERT_EQ(manager.SaveCaptionRecords(Path("p.cap"), captions), 1);
  ASSERT_EQ(manager.SaveCalloutRecords(Path("p.cot"), callouts), 1);
  ASSERT_EQ(manager.SaveMarkerRecords(Path("p.mrk"), markers), 1);
  ASSERT_EQ(manager.SaveTransitionList(Path("p.tsn"), transitions), 1);
  ASSERT_EQ(manager.SaveEffectLists(Path("p.spe"), &effects), 1);
  ASSERT_EQ(SaveSurveyData(Path("p.sqz"), &surveys), 1);
  for (const char* absent : {"absent.cap", "absent.spe", "absent.sqz"})
    EXPECT_TRUE(CQorProjManager::CompanionListWhole(Path(absent))) << absent;
  // Lists with nothing in them: an empty effect-list file, a survey file that counts no item.
  WriteBytes(Path("empty.spe"), {});
  WriteBytes(Path("empty.sqz"), {0, 0, 0, 0});
  EXPECT_TRUE(CQorProjManager::CompanionListWhole(Path("empty.spe")));
  EXPECT_TRUE(CQorProjManager::CompanionListWhole(Path("empty.sqz")));
  // Counts that no saved list has.
  {
    std::vector<uint8_t> bytes = ReadBytes(Path("p.spe"));
    Put32(bytes, EffectListLayout::count, 0xFFFFFFFFu);
    WriteBytes(Path("negative.spe"), bytes);
    EXPECT_FALSE(CQorProjManager::CompanionListWhole(Path("negative.spe")));
    bytes = ReadBytes(Path("p.sqz"));
    Put32(bytes, 0, 3);
    WriteBytes(Path("more.sqz"), bytes);
    EXPECT_FALSE(CQorProjManager::CompanionListWhole(Path("more.sqz")));
  }
  for (const char* name : {"p.cap", "p.cot", "p.mrk", "p.tsn", "p.spe", "p.sqz"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(CQorProjManager::CompanionListWhole(Path(name)));
    std::vector<uint8_t> bytes = ReadBytes(Path(name));
    ASSERT_GT(bytes.size(), 8u);
    const std::string cutName = std::string("cut") + (name + 1);
    // Cuts inside a record (a marker file has no count: a cut between two markers is a shorter list).
    for (size_t cut : {bytes.size() - 1, bytes.size() / 2 + 1, size_t(6)}) {
      WriteBytes(Path(cutName.c_str()), {bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut)});
      EXPECT_FALSE(CQorProjManager::CompanionListWhole(Path(cutName.c_str()))) << cut;
    }
  }
}

// Damaged files load the records read before the damage, never more than the file holds.
TEST_F(ProjectFileTest, DamagedFilesLoadTheRecordsBeforeTheDamage) {
  BuildProject();
  ASSERT_EQ(manager.WriteProjectFile(Path("good.umproj")), 1);
  const std::vector<uint8_t> good = ReadBytes(Path("good.umproj"));
  const size_t firstClip = 8 + 192 + 188;
  const size_t firstClipEnd = firstClip + 648 + 88 + 64 + 100;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int projects;
    int tracks;
    int videoClips;
  };
  std::vector<Case> cases;
  cases.push_back({"cut inside the first clip's blocks", {good.begin(), good.begin() + firstClipEnd - 10}, 1, 1, 0});
  cases.push_back({"cut after the first clip", {good.begin(), good.begin() + firstClipEnd}, 1, 1, 1});
  cases.push_back({"cut inside a project record", {good.begin(), good.begin() + 100}, 0, 0, 0});
  {
    std::vector<uint8_t> b = good;
    Put32(b, 8 + 192 + 136, 0x7FFFFFFF);  // a huge clip count: the following records are read as clips
    cases.push_back({"huge clip count", b, 1, 1, -1});
  }
  {
    std::vector<uint8_t> b = good;
    Put32(b, 8 + 192 + 136, 0x80000000);  // a negative clip count: the clips are read as tracks
    cases.push_back({"negative clip count", b, 1, -1, 0});
  }
  {
    std::vector<uint8_t> b = good;
    b[0] = 0x7F;  // 127 projects
    cases.push_back({"huge project count", b, 1, 3, 3});
  }
  {
    std::vector<uint8_t> b = good;
    b[0] = 0xFF;  // -1 projects
    cases.push_back({"negative project count", b, 0, 0, 0});
  }
  {
    std::vector<uint8_t> b = good;
    Put32(b, firstClip + 636, 0x7FFFFFF0);  // a stream-info size larger than the file
    cases.push_back({"huge stream-info size", b, 1, 1, 0});
  }
  {
    std::vector<uint8_t> b = good;
    Put32(b, firstClip + 636, 0);  // no stream info: its 100 bytes are read as the next clip
    cases.push_back({"zero stream-info size", b, 1, -1, -1});
  }
  // Times no clip has: the timeline's sums of starts and lengths would overflow.
  for (auto [name, field, value] :
       {std::tuple{"huge timeline length", ClipRecordLayout::timelineLength, INT64_MAX},
        std::tuple{"negative start", ClipRecordLayout::start, int64_t(-5)},
        std::tuple{"huge start", ClipRecordLayout::start, INT64_MAX / 2 + 1},
        std::tuple{"negative source length", ClipRecordLayout::sourceLength, int64_t(-1)}}) {
    std::vector<uint8_t> b = good;
    layout::PutI64(b.data() + firstClip, field, value);
    cases.push_back({name, b, 1, 1, 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path("bad.umproj"), c.bytes);
    // An editor opens none of them: the whole read refuses each and keeps nothing.
    EXPECT_EQ(CQorProjManager::CheckProjectFile(Path("bad.umproj")), ProjectFileProblem::kDamaged);
    ProjectList refused;
    refused.projects.emplace_back();
    EXPECT_EQ(manager.ReadWholeProject(Path("bad.umproj"), &refused), ProjectFileProblem::kDamaged);
    EXPECT_TRUE(refused.projects.empty());
    ASSERT_EQ(manager.LoadProject(Path("bad.umproj")), 1);
    PlayList played;  // what was loaded plays
    manager.BuildPlayList(&played);
    ASSERT_EQ(manager.projectList.projectCount(), c.projects);
    if (c.projects == 0) continue;
    const ProjectRecord& p = manager.projectList.projects[0];
    if (c.tracks >= 0) {
      ASSERT_EQ(p.trackCount(), c.tracks);
    }
    if (c.videoClips >= 0 && p.trackCount() > 0) {
      EXPECT_EQ(p.tracks[0].clipCount(), c.videoClips);
    }
  }
}

TEST_F(ProjectFileTest, CompanionPathsFollowTheProjectFolderAndName) {
  manager.projectFolder = "/home/u/Proj/20240101";
  manager.projectName = "20240101";
  manager.SetCompanionPaths();
  EXPECT_EQ(manager.calloutListPath, CString("/home/u/Proj/20240101/20240101.cot"));
  EXPECT_EQ(manager.captionListPath, CString("/home/u/Proj/20240101/20240101.cap"));
  EXPECT_EQ(manager.effectListPath, CString("/home/u/Proj/20240101/20240101.spe"));
  EXPECT_EQ(manager.cursorListPath, CString("/home/u/Proj/20240101/20240101.cse"));
  EXPECT_EQ(manager.surveyDataPath, CString("/home/u/Proj/20240101/20240101.sqz"));
  EXPECT_EQ(manager.markerListPath, CString("/home/u/Proj/20240101/20240101.mrk"));
  EXPECT_EQ(manager.transitionListPath, CString("/home/u/Proj/20240101/20240101.tsn"));
}

TEST_F(ProjectFileTest, DurationIsTheLongestTrackAndNeverShownBelowTwoMinutes) {
  EXPECT_EQ(manager.UpdateDuration(), 120000);  // no project
  ProjectRecord& p = manager.projectList.projects.emplace_back();
  p.tracks.emplace_back().kind = kTrackVideo;
  p.tracks.emplace_back().kind = kTrackAudio;
  EXPECT_EQ(manager.UpdateDuration(), 120000);
  EXPECT_EQ(p.duration, 0);
  p.tracks[0].clips.push_back(MakeClip("/a.mp4", 0, 100000));
  p.tracks[1].clips.push_back(MakeClip("/b.mp3", 0, 90000));
  p.tracks[1].clips.push_back(MakeClip("/b.mp3", 90000, 40000));
  EXPECT_EQ(manager.UpdateDuration(), 130000);
  EXPECT_EQ(p.duration, 130000);
}

}  // namespace

namespace {

TEST_F(ProjectFileTest, CopiedClipsOwnTheirBlocksAndShareTheirDecoder) {
  ClipRecord a = MakeClip("/media/a.mp4", 0, 1000);
  a.videoConfig.emplace().rotation = 10;
  a.overlay.emplace().maskReference = 1;
  a.audioSettings.emplace().values[0] = 100;
  a.transition.emplace().duration = 1000;
  a.streamInfo = VideoInfoBlock(0, 25.0f);
  a.decoder = services.CreateMediaReader("/media/a.mp4", {});
  a.frameImage = AdoptBitmap(NewPicture(1, 8, 8));

  ClipRecord b = a;  // a split or a duplicate starts as a copy
  EXPECT_NE(a.videoConfig.get(), b.videoConfig.get());
  EXPECT_NE(a.overlay.get(), b.overlay.get());
  EXPECT_NE(a.transition.get(), b.transition.get());
  b.videoConfig->rotation = 20;
  b.streamInfo[76] = 9;
  EXPECT_EQ(a.videoConfig->rotation, 10);
  EXPECT_EQ(a.StreamIndex(), 0);
  EXPECT_EQ(a.decoder, b.decoder);

  // A clip moved to a new array keeps the address of its blocks, which the dialogs and the play
  // list hold.
  ClipVideoConfig* config = a.videoConfig.get();
  std::vector<ClipRecord> array;
  array.push_back(std::move(a));
  array.reserve(100);
  EXPECT_EQ(array[0].videoConfig.get(), config);

  // Deleting one clip never frees what the other still uses.
  array.clear();
  ASSERT_TRUE(b.decoder);
  EXPECT_EQ(b.decoder->Seek(0), 1);
  ASSERT_TRUE(b.frameImage);
  EXPECT_EQ(Picture(b.frameImage)->id, 1);
  b = ClipRecord();
  services.created.clear();
  ExpectAllReleased();
}

}  // namespace
