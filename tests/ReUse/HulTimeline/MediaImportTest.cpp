// Media import and new projects: the placement rules on probed files, the default project, new
// projects from a file, a recording and a clip, and the release of the decoders at a time.
#include <gtest/gtest.h>

#include "TimelineFixture.h"

using namespace fakes;

namespace {

class MediaImportTest : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    MediaProbe film;
    film.duration = 8000;
    film.formatName = "avi";
    film.videos.resize(1);
    film.videos[0].width = 800;
    film.videos[0].height = 600;
    film.videos[0].frameRate = 20;
    film.audios.resize(1);
    film.audios[0].sampleRate = 22050;
    film.audios[0].bitsPerSample = 16;
    services.media["/m/film.avi"] = film;
    MediaProbe song;
    song.duration = 3000;
    song.audios.resize(1);
    song.audios[0].sampleRate = 48000;
    song.audios[0].bitsPerSample = 16;
    services.media["/m/song.mp3"] = song;
    // A picture with two sound tracks, its default one (stream 2) listed first.
    MediaProbe screen = film;
    screen.audios.resize(2);
    screen.audios[0].streamIndex = 2;
    screen.audios[1] = film.audios[0];
    screen.audios[1].streamIndex = 1;
    services.media["/m/screen.mp4"] = screen;
    MediaProbe recording;
    recording.videos.resize(1);
    recording.videos[0].frameCount = 30;
    recording.videos[0].frameRate = 10;
    services.media["/m/rec.dqz"] = recording;
  }
};

TEST_F(MediaImportTest, DefaultProject) {
  manager.CreateDefaultProject();
  ProjectRecord* project = manager.GetCurrentProject();
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(manager.projectList.projectCount(), 1);
  EXPECT_EQ(project->videoInfo.width, 640);
  EXPECT_EQ(project->videoInfo.height, 480);
  EXPECT_FLOAT_EQ(project->videoInfo.frameRate, 15.0f);
  uint8_t stored[ProjectRecordLayout::kSize];
  EncodeProjectRecord(*project, stored);
  EXPECT_EQ(layout::GetI32(stored, 116), 44100);
  EXPECT_EQ(layout::GetI32(stored, 120), 16);
  EXPECT_EQ(layout::GetI32(stored, 124), 2);
  ASSERT_EQ(project->trackCount(), 2);
  EXPECT_EQ(project->tracks[0].kind, kTrackVideo);
  EXPECT_STREQ(project->tracks[0].trackName, "Track1");
  EXPECT_EQ(project->tracks[1].kind, kTrackAudio);
  EXPECT_STREQ(project->tracks[1].trackName, "Track2");
  for (const TrackRecord& t : project->tracks) {
    EXPECT_EQ(t.clipCount(), 0);
    EXPECT_EQ(std::string(t.trackId, sizeof t.trackId), std::string(sizeof t.trackId, '\0'));
  }
}

// Which descriptions of a file land on which current track.
TEST_F(MediaImportTest, PlacementFollowsTheCurrentTrack) {
  struct Case {
    const char* path;
    int currentTrack;
    Spans video, audio;
  } cases[] = {
      {"/m/picture.png", 0, {{2000, 5000}}, {}},
      {"/m/picture.png", 1, {}, {}},
      {"/m/film.avi", 0, {{2000, 8000}}, {}},
      {"/m/film.avi", 1, {}, {{2000, 8000}}},
      {"/m/song.mp3", 0, {}, {}},
      {"/m/song.mp3", 1, {}, {{2000, 3000}}},
      {"/m/unknown.mp4", 0, {}, {}},
      {"/m/rec.dqz", 0, {{2000, 3000}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " on track " + std::to_string(c.currentTrack));
    manager.CreateDefaultProject();
    manager.currentTrack = c.currentTrack;
    manager.position = 2000;
    manager.ImportMediaFile(1, c.path);
    EXPECT_EQ(Layout(0), c.video);
    EXPECT_EQ(Layout(1), c.audio);
    // Only kind 1 of the transfer record imports.
    manager.ImportMediaFile(2, c.path);
    EXPECT_EQ(Layout(0), c.video);
    EXPECT_EQ(Layout(1), c.audio);
  }
}

// A file with several sound tracks gives one sound clip, of its default track, where its picture
// goes: the other tracks would sound over it (and each placed at the same time would push the
// one before on).
TEST_F(MediaImportTest, AFileWithSeveralSoundTracksGivesOneClipOfItsDefaultTrack) {
  manager.CreateDefaultProject();
  manager.position = 2000;
  manager.currentTrack = 0;
  manager.ImportMediaFile(1, "/m/screen.mp4");
  manager.currentTrack = 1;
  manager.ImportMediaFile(1, "/m/screen.mp4");
  EXPECT_EQ(Layout(0), (Spans{{2000, 8000}}));
  EXPECT_EQ(Layout(1), (Spans{{2000, 8000}}));
  const ClipRecord* sound = manager.GetClip(1, 0);
  ASSERT_NE(sound, nullptr);
  ASSERT_EQ(sound->streamInfo.size(), AudioStreamInfoLayout::kSize);
  EXPECT_EQ(DecodeAudioStreamInfo(sound->streamInfo.data()).streamIndex, 2);
  EXPECT_EQ(manager.GetDuration(), 8000);
}

TEST_F(MediaImportTest, PlacedVideoClip) {
  manager.CreateDefaultProject();
  manager.InsertTrack(1, kTrackVideo, manager.GetCurrentProject());
  manager.currentTrack = 0;
  manager.ImportMediaFile(1, "/m/film.avi");
  const ClipRecord& clip = *manager.GetClip(0, 0);
  EXPECT_EQ(clip.mediaKind, kMediaVideo);
  EXPECT_EQ(clip.ownFormat, 0);
  EXPECT_STREQ(clip.sourcePath, "/m/film.avi");
  EXPECT_EQ(clip.streamInfoSize(), 100);
  ASSERT_NE(clip.decoder, nullptr);
  EXPECT_EQ(static_cast<FakeDecoder*>(clip.decoder.get())->path, "/m/film.avi");
  ASSERT_NE(clip.frameImage, nullptr);
  ASSERT_NE(clip.thumbnail, nullptr);
  EXPECT_EQ(Picture(clip.thumbnail)->width, 60);
  ASSERT_TRUE(clip.videoConfig);
  EXPECT_EQ(clip.videoConfig->placement, (StoredRectF{0, 0, 0, 0}));
  EXPECT_FALSE(clip.overlay);
  EXPECT_FALSE(clip.audioSettings);
  // The default project keeps its own video description.
  EXPECT_EQ(manager.GetCurrentProject()->videoInfo.width, 640);
  EXPECT_EQ(manager.GetCurrentProject()->duration, 8000);

  // On a later video track: a picture-in-picture clip with the first motion and mask.
  manager.currentTrack = 1;
  manager.ImportMediaFile(1, "/m/film.avi");
  const ClipRecord& pip = *manager.GetClip(1, 0);
  EXPECT_EQ(pip.videoConfig->placement, (StoredRectF{20, 20, 60, 60}));
  ASSERT_TRUE(pip.overlay);
  EXPECT_STREQ(pip.overlay->motionName, "Motion0");
  EXPECT_STREQ(pip.overlay->maskName, "Mask0");
  EXPECT_EQ(pip.overlay->maskReference, 0);

  // A project without video size takes the first video clip's stream description.
  manager.GetCurrentProject()->videoInfo.width = 0;
  manager.currentTrack = 0;
  manager.ImportMediaFile(1, "/m/film.avi");
  EXPECT_EQ(manager.GetCurrentProject()->videoInfo.width, 800);
  EXPECT_EQ(manager.GetCurrentProject()->videoInfo.height, 600);
}

TEST_F(MediaImportTest, PlacedImageAndAudioClips) {
  manager.CreateDefaultProject();
  manager.ImportMediaFile(1, "/m/picture.png");
  const ClipRecord& image = *manager.GetClip(0, 0);
  EXPECT_EQ(image.mediaKind, kMediaImage);
  EXPECT_EQ(image.sourceLength, 5000);
  EXPECT_EQ(image.timelineLength, 5000);
  EXPECT_EQ(image.decoder, nullptr);
  ASSERT_NE(image.frameImage, nullptr);
  EXPECT_EQ(image.pictureImage, image.frameImage);
  EXPECT_NE(image.thumbnail, nullptr);
  // A picture that does not load leaves the clip without pictures; it is placed all the same.
  manager.ImportMediaFile(1, "/m/missing.png");
  EXPECT_EQ(manager.GetClipCount(0), 2);
  EXPECT_EQ(manager.GetClip(0, 0)->frameImage, nullptr);

  manager.currentTrack = 1;
  manager.GetCurrentProject()->audioInfo.bitsPerSample = 0;
  manager.ImportMediaFile(1, "/m/song.mp3");
  const ClipRecord& audio = *manager.GetClip(1, 0);
  EXPECT_EQ(audio.mediaKind, kMediaAudio);
  EXPECT_EQ(audio.audioPart, 1);
  EXPECT_EQ(audio.decoder, nullptr);
  EXPECT_EQ(audio.streamInfoSize(), 68);
  ASSERT_TRUE(audio.audioSettings);
  EXPECT_EQ(audio.audioSettings->values[0], 100);
  EXPECT_EQ(audio.audioSettings->values[1], 100);
  EXPECT_EQ(audio.audioSettings->values[2], 0);
  EXPECT_EQ(audio.audioSettings->values[3], 0);
  EXPECT_EQ(manager.GetCurrentProject()->audioInfo.sampleRate, 48000);
  // With bits per sample set, the project keeps its audio description.
  manager.ImportMediaFile(1, "/m/film.avi");
  EXPECT_EQ(manager.GetCurrentProject()->audioInfo.sampleRate, 48000);
}

TEST_F(MediaImportTest, PlacementTime) {
  MakeProject({kTrackVideo});
  AddClips(0, {1000, 2000});
  AddClip(0, 5000, 0);
  ProjectRecord* project = manager.GetCurrentProject();
  struct Case {
    int64_t t;
    int keepTime;
    int64_t result;
  } cases[] = {{500, 1, 500}, {500, 0, 1000}, {1000, 0, 3000}, {4000, 0, 4000}, {5000, 1, -1}, {5000, 0, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(manager.FindPlacementTime(c.t, 0, project, c.keepTime), c.result) << c.t << " " << c.keepTime;
  }
  EXPECT_EQ(manager.FindPlacementTime(0, 1, project, 1), -1);

  // A clip placed inside another takes that clip's place, and the clips from there on follow it.
  manager.position = 1500;
  manager.ImportMediaFile(1, "/m/picture.png");
  EXPECT_EQ(Layout(0), (Spans{{0, 1000}, {1000, 5000}, {6000, 2000}, {8000, 0}}));
  // A placement where the track holds a clip without span goes to the start.
  manager.position = 8000;
  manager.ImportMediaFile(1, "/m/picture.png");
  EXPECT_EQ(Layout(0), (Spans{{0, 5000}, {5000, 1000}, {6000, 5000}, {11000, 2000}, {13000, 0}}));
}

TEST_F(MediaImportTest, OwnRecordingsGetARecordingDecoderAtTheirFirstFrame) {
  manager.CreateDefaultProject();
  manager.ImportMediaFile(1, "/m/rec.dqz");
  const ClipRecord& clip = *manager.GetClip(0, 0);
  EXPECT_EQ(clip.ownFormat, 1);
  ASSERT_NE(clip.decoder, nullptr);
  EXPECT_TRUE(clip.decoder->IsRecording());
  EXPECT_EQ(services.recordingTempFolders.back(), dir_);
  EXPECT_EQ(static_cast<FakeDecoder*>(clip.decoder.get())->seeks.front(), 0);
}

TEST_F(MediaImportTest, LastPlacedClipIsFoundAgainAfterLaterEdits) {
  manager.CreateDefaultProject();
  manager.ImportMediaFile(1, "/m/film.avi");
  EXPECT_EQ(manager.lastPlacedClip.track, 0);
  EXPECT_EQ(manager.lastPlacedClip.time, 8000 - 50);  // one frame before the end at 20 per second
  manager.MoveClip(0, 0, 0, 0, 1);                    // a copy in front moves the placed clip
  EXPECT_EQ(manager.ReloadLastPlacedFrame(), 1);
  EXPECT_EQ(manager.GetClip(0, 1)->pictureImage, nullptr);  // the copy now stands at the remembered place
  manager.lastPlacedClip.start = 8000;
  EXPECT_EQ(manager.ReloadLastPlacedFrame(), 1);
  EXPECT_NE(manager.GetClip(0, 1)->pictureImage, nullptr);

  ClipRecord* clip = manager.GetClip(0, 1);
  clip->timelineLength = 2000;
  clip->inPoint = 1000;
  manager.RefreshClipEndFrame(clip);
  EXPECT_EQ(static_cast<FakeDecoder*>(clip->decoder.get())->seeks.back(), 3000);
  clip->timelineLength = 8000;
  manager.RefreshClipEndFrame(clip);
  EXPECT_EQ(static_cast<FakeDecoder*>(clip->decoder.get())->seeks.back(), 9000 - 150);
  manager.ClearProject();
  EXPECT_EQ(manager.ReloadLastPlacedFrame(), 1);
}

TEST_F(MediaImportTest, NewProjectFromAFileCarriesItsVideoAndItsSound) {
  manager.currentTrack = 1;
  EXPECT_EQ(manager.NewProjectFromFile("/m/film.avi"), 1);
  EXPECT_EQ(Layout(0), (Spans{{0, 8000}}));
  EXPECT_EQ(Layout(1), (Spans{{0, 8000}}));
  EXPECT_FLOAT_EQ(manager.GetCurrentProject()->videoInfo.frameRate, 20.0f);
  EXPECT_EQ(manager.currentTrack, 1);
  // Nothing to take back: the history starts with the new project.
  EXPECT_EQ(manager.Undo(), 0);

  EXPECT_EQ(manager.NewProjectFromFile("/m/unknown.mp4"), 0);
  ASSERT_NE(manager.GetCurrentProject(), nullptr);
  EXPECT_EQ(manager.GetCurrentProject()->trackCount(), 2);
  EXPECT_TRUE(Layout(0).empty());
}

// A photo becomes a still of the default length, as when it is added to the timeline: not a video
// of its one frame, whatever the extension it is named with.
TEST_F(MediaImportTest, NewProjectFromAPhotoIsAStillOfTheDefaultLength) {
  MediaProbe frame;  // what the media libraries make of a picture file: one frame of video
  frame.duration = 40;
  frame.videos.resize(1);
  frame.videos[0].frameRate = 25;
  const std::string colour = "color=c=0xE02020:size=80x60";
  const struct {
    const char* name;
    std::vector<std::string> options;
  } photos[] = {
      {"photo.jpeg", {"-pix_fmt", "yuvj420p"}},
      {"photo.png", {}},
      {"PHOTO.JPG", {"-pix_fmt", "yuvj420p"}},
      {"photo.webp", {"-c:v", "libwebp"}},
      {"scan.tif", {}},
      // A photo under a video's name, and one without any.
      {"photo.mp4", {"-f", "image2", "-c:v", "mjpeg", "-pix_fmt", "yuvj420p"}},
      {"IMG_0002", {"-f", "image2", "-c:v", "png"}},
  };
  for (const auto& photo : photos) {
    SCOPED_TRACE(photo.name);
    std::vector<std::string> options{"-frames:v", "1"};
    options.insert(options.end(), photo.options.begin(), photo.options.end());
    const std::string path = MakeFile(photo.name, {colour}, options);
    ASSERT_FALSE(path.empty());
    services.media[path] = frame;
    EXPECT_EQ(manager.NewProjectFromFile(path.c_str()), 1);
    ASSERT_EQ(manager.GetClipCount(0), 1);
    const ClipRecord& still = *manager.GetClip(0, 0);
    EXPECT_EQ(still.mediaKind, kMediaImage);
    EXPECT_EQ(Layout(0), (Spans{{0, 5000}}));
    EXPECT_TRUE(Layout(1).empty());
    EXPECT_NE(still.frameImage, nullptr);
  }
}

// A video whose pictures nothing here decodes (a codec of another program) is not taken for its
// sound: nothing of it is placed, on either kind of track, and no new project is made of it.
TEST_F(MediaImportTest, AVideoWhosePicturesCannotBeDecodedIsNotPlaced) {
  const std::string path =
      MakeFile("screen recorder.avi", {"testsrc=size=64x48:rate=10:duration=1", "sine=frequency=440:duration=1"},
               {"-c:v", "mpeg4", "-tag:v", "XXXX", "-strict", "-1", "-c:a", "pcm_s16le"});
  ASSERT_FALSE(path.empty());
  services.media[path] = services.media["/m/film.avi"];  // what the libraries list of its streams
  const ProbedMedia probed = manager.ProbeMediaFile(path.c_str());
  EXPECT_FALSE(probed.readable);
  EXPECT_TRUE(probed.descriptions.empty());
  for (int track : {0, 1}) {
    manager.CreateDefaultProject();
    manager.currentTrack = track;
    manager.ImportMediaFile(1, path.c_str());
    EXPECT_TRUE(Layout(0).empty());
    EXPECT_TRUE(Layout(1).empty());
  }
  EXPECT_EQ(manager.NewProjectFromFile(path.c_str()), 0);
}

// One look into a file gives what every placement of an import needs: the picture on a video
// track, the sound on an audio track.
TEST_F(MediaImportTest, OneLookServesEveryPlacementOfAnImport) {
  const ProbedMedia probed = manager.ProbeMediaFile("/m/film.avi");
  EXPECT_TRUE(probed.readable);
  EXPECT_EQ(probed.kind, kMediaVideo);
  ASSERT_EQ(probed.descriptions.size(), 2u);
  services.media.clear();  // the file is not looked into again
  manager.CreateDefaultProject();
  for (int track : {0, 1}) {
    manager.currentTrack = track;
    manager.ImportMediaFile(1, "/m/film.avi", CString(), CString(), &probed);
  }
  EXPECT_EQ(Layout(0), (Spans{{0, 8000}}));
  EXPECT_EQ(Layout(1), (Spans{{0, 8000}}));
}

TEST_F(MediaImportTest, NewProjectFromARecordingReadsItsSurveys) {
  services.surveyStarts = {1000, 2000};
  EXPECT_EQ(manager.NewProjectFromRecording("/m/rec.dqz"), 1);
  ProjectRecord* project = manager.GetCurrentProject();
  ASSERT_EQ(project->trackCount(), 3);
  EXPECT_EQ(project->tracks[2].kind, kTrackSurvey);
  EXPECT_EQ(Layout(0), (Spans{{0, 3000}}));
  EXPECT_EQ(manager.surveyList.GetSize(), 2);
  EXPECT_EQ(services.surveyCalls, (std::vector<std::string>{"load /m/rec.dqz 4096"}));
}

// The clip belongs to the project being replaced: the new project is made from a copy of it.
TEST_F(MediaImportTest, NewProjectFromAClipOfTheOldProject) {
  manager.CreateDefaultProject();
  manager.ImportMediaFile(1, "/m/film.avi");
  ClipRecord* old = manager.GetClip(0, 0);
  old->inPoint = 1000;
  old->sourceLength = 4000;
  EXPECT_EQ(manager.NewProjectFromClip(old, CString(), CString()), 1);
  EXPECT_EQ(Layout(0), (Spans{{0, 4000}}));
  EXPECT_EQ(Sources(0), (Spans{{1000, 4000}}));
  EXPECT_EQ(Layout(1), (Spans{{0, 8000}}));  // the file's second stream is its sound

  // A file with one stream takes its sound from the audio file when that exists.
  MediaProbe silent = services.media["/m/film.avi"];
  silent.audios.clear();
  services.media["/m/silent.avi"] = silent;
  const CString audioPath = Path("voice.mp3");
  WriteBytes(audioPath, {1, 2, 3});
  services.media[audioPath.GetString()] = services.media["/m/song.mp3"];
  manager.position = 4000;
  manager.ImportMediaFile(1, "/m/silent.avi");
  manager.position = 0;
  EXPECT_EQ(manager.NewProjectFromClip(manager.GetClip(0, 1), audioPath, CString()), 1);
  EXPECT_EQ(Layout(0), (Spans{{0, 8000}}));
  EXPECT_EQ(Layout(1), (Spans{{0, 3000}}));
  EXPECT_EQ(manager.NewProjectFromClip(manager.GetClip(0, 0), Path("none.mp3"), CString()), 1);
  EXPECT_TRUE(Layout(1).empty());

  manager.ClearProject();
  services.created.clear();
  ExpectAllReleased();
}

TEST_F(MediaImportTest, ReleasingTheDecodersAtATime) {
  MakeProject({kTrackVideo, kTrackVideo, kTrackAudio});
  AddClips(0, {1000, 1000});
  AddClips(1, {5000});
  AddClips(2, {5000});
  manager.GetClip(0, 1)->cachedFrame = AdoptBitmap(NewPicture(4, 1, 1));
  // The second clip shares its decoder with the first, as clips of one file do after a load.
  manager.GetClip(0, 1)->decoder = manager.GetClip(0, 0)->decoder;
  auto* shared = static_cast<FakeDecoder*>(manager.GetClip(0, 0)->decoder.get());

  manager.ReleaseClipDecodersAt(9000);
  for (int t = 0; t < 3; ++t) EXPECT_NE(manager.GetClip(t, 0)->decoder, nullptr);

  manager.ReleaseClipDecodersAt(1500);
  EXPECT_EQ(manager.GetClip(0, 1)->decoder, nullptr);
  EXPECT_EQ(manager.GetClip(0, 1)->cachedFrame, nullptr);
  EXPECT_EQ(manager.GetClip(1, 0)->decoder, nullptr);
  EXPECT_NE(manager.GetClip(2, 0)->decoder, nullptr);  // audio tracks keep theirs
  EXPECT_TRUE(shared->opened);                         // the first clip still decodes with it
  EXPECT_EQ(manager.GetClip(0, 0)->decoder.get(), shared);
}

TEST_F(MediaImportTest, UndoTakesAnImportBackToTheNewProject) {
  manager.CreateDefaultProject();
  manager.ImportMediaFile(1, "/m/film.avi");
  manager.PushUndo();
  EXPECT_EQ(manager.Undo(), 1);
  EXPECT_TRUE(Layout(0).empty());
  EXPECT_EQ(manager.GetDuration(), 0);
  EXPECT_EQ(manager.Redo(), 1);
  EXPECT_EQ(Layout(0), (Spans{{0, 8000}}));
  EXPECT_NE(manager.GetClip(0, 0)->decoder, nullptr);
  EXPECT_EQ(manager.GetDuration(), 8000);
}

}  // namespace
