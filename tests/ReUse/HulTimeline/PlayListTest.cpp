// Play lists: the chains of the tracks from the position on, the overlay PlayTracks with their
// copies of the annotation lists, and the recording data read from a recording's file.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include "ReUse/HulTimeline/RecordingPlayReader.h"
#include "RecordingFixture.h"
#include "TimelineFixture.h"

using namespace fakes;

namespace {

// Builds play lists from small projects and inspects them by following nextClip from each entry. A
// track with clips that end after the position gives one chain of PlayTracks sharing a frame
// queue, and the callout, caption, cursor and survey lists follow as overlays when they hold
// something. The tests check that the play works on copies, so that edits made meanwhile do not
// reach it. The recording tests write files into the fixture's folder, check that
// ReadRecordingPlayData stays within damaged files, and check whether a clip's recording data
// comes from its decoder or from its file.
class PlayListTest : public TimelineTest {};

// Gathers the four slots so that one comparison shows them all. Video clips fill slots 0 and 2,
// audio clips 1 and 3, and -1 means that no stream is read.
std::vector<int8_t> Slots(const PlayTrack* p) {
  return {p->streamSlots[0], p->streamSlots[1], p->streamSlots[2], p->streamSlots[3]};
}

// The PlayTracks of a chain, first to last.
std::vector<const PlayTrack*> Chain(const PlayTrack* first) {
  std::vector<const PlayTrack*> out;
  // nextClip owns the following PlayTrack, so the collected pointers are borrowed and hold only
  // while the play list does.
  for (const PlayTrack* p = first; p; p = p->nextClip.get()) out.push_back(p);
  return out;
}

TEST_F(PlayListTest, ChainsStartWithTheClipAtThePosition) {
  MakeProject({kTrackVideo, kTrackMarker, kTrackAudio, kTrackVideo});
  // The clips span 0 to 1000, 1000 to 2000, 2000 to 5000 and 5000 to 7000, so position 2500 falls
  // into the third and the chain has two clips.
  AddClips(0, {1000, 1000, 3000, 2000});
  ClipRecord& third = *manager.GetClip(0, 2);
  third.inPoint = 400;
  for (int j = 0; j < 4; ++j) manager.GetClip(0, j)->cachedFrame = AdoptBitmap(NewPicture(20 + j, 1, 1));
  // The first sound clip ends at 2500, exactly the position. The end of a clip does not belong to
  // it, so the chain starts with the second.
  AddClips(2, {2500, 4000}, kMediaAudio);
  AddClip(2, 6500, 1000, kMediaVideo);  // the sound of a video file
  AddClips(3, {1000});                  // ended before the position
  manager.position = 2500;

  PlayList list;
  ASSERT_EQ(manager.BuildPlayList(&list), 1);
  // The marker track and the track whose clip has ended leave no entry, not an empty one.
  ASSERT_EQ(list.size(), 2u);
  const std::vector<const PlayTrack*> video = Chain(list.entries[0]);
  ASSERT_EQ(video.size(), 2u);
  // The PlayTrack reads its own copy of the clip record.
  ASSERT_NE(video[0]->clipRecord, nullptr);
  EXPECT_NE(video[0]->clipRecord, manager.GetClip(0, 2));
  EXPECT_EQ(video[0]->clipRecord->inPoint, 400);
  EXPECT_EQ(video[0]->clipRecord->start, manager.GetClip(0, 2)->start);
  EXPECT_EQ(video[0]->start, 2000);
  // The first clip is entered at the position, 500 after its start; the clips after it begin at
  // their own start.
  EXPECT_EQ(video[0]->currentTime, 2500);
  EXPECT_EQ(video[0]->itemCursor, -1);
  EXPECT_EQ(video[0]->inPoint, 400);
  EXPECT_EQ(video[0]->previousClip, nullptr);
  EXPECT_EQ(video[1]->currentTime, video[1]->start);
  EXPECT_EQ(video[1]->itemCursor, 0);
  EXPECT_EQ(video[1]->previousClip, video[0]);
  EXPECT_EQ(video[1]->nextClip, nullptr);
  // One queue serves the whole chain, while the audio track further down has a queue of its own.
  EXPECT_EQ(video[0]->frameQueue, video[1]->frameQueue);
  EXPECT_NE(video[0]->frameQueue, nullptr);
  EXPECT_EQ(Slots(video[0]), (std::vector<int8_t>{0, -1, 0, -1}));
  EXPECT_EQ(video[0]->outputVideoInfo.width, 640);
  EXPECT_EQ(video[0]->trackKind, kTrackVideo);
  // The play reads through readers of its own, which the engine opens; the clip's decoder stays
  // the editor's.
  EXPECT_EQ(video[0]->decoder, nullptr);
  EXPECT_EQ(video[0]->videoConfig, video[0]->clipRecord->videoConfig.get());
  EXPECT_STREQ(video[0]->sourcePath, manager.GetClip(0, 2)->sourcePath);
  // Every clip of the track dropped its cached frame.
  for (int j = 0; j < 4; ++j) EXPECT_EQ(manager.GetClip(0, j)->cachedFrame, nullptr);

  const std::vector<const PlayTrack*> audio = Chain(list.entries[1]);
  ASSERT_EQ(audio.size(), 2u);
  EXPECT_EQ(audio[0]->start, 2500);
  EXPECT_EQ(audio[0]->currentTime, 2500);
  EXPECT_EQ(Slots(audio[0]), (std::vector<int8_t>{-1, 0, -1, 0}));
  // The last slot tells the two kinds of source apart: the clip of a sound file reads stream 0,
  // the one taken from a video file reads stream 1.
  EXPECT_EQ(Slots(audio[1]), (std::vector<int8_t>{-1, 0, -1, 1}));
  EXPECT_EQ(audio[0]->outputAudioInfo.sampleRate, 44100);
  EXPECT_NE(audio[0]->frameQueue, video[0]->frameQueue);
}

// A video clip is read from the picture stream its information names, wherever the file keeps it.
TEST_F(PlayListTest, VideoClipsReadThePictureStreamTheirInformationNames) {
  MakeProject({kTrackVideo});
  const struct {
    int32_t stream;  // as the clip's information names it
    int8_t slot;     // the stream read
  } cases[] = {{0, 0}, {1, 1}, {3, 3}, {-1, 0}, {300, 0}};
  // Clips are laid end to end from 0 with the position at 0, so each case yields one PlayTrack and
  // the chain index equals the case index.
  int64_t start = 0;
  for (const auto& c : cases) {
    // The reference is finished with before the next clip is added, as growing the track's clips
    // may move them.
    ClipRecord& clip = AddClip(0, start, 1000);
    start += 1000;
    VideoStreamInfo info{};
    info.streamIndex = c.stream;
    // The index is written into the clip's stored bytes, where the play list takes it from. An
    // index that no slot can hold falls back to stream 0: -1 names no stream, and 300 does not fit
    // an int8_t, where it would wrap to 44.
    EncodeVideoStreamInfo(info, clip.streamInfo.data());
  }
  PlayList list;
  ASSERT_EQ(manager.BuildPlayList(&list), 1);
  ASSERT_EQ(list.size(), 1u);
  const std::vector<const PlayTrack*> video = Chain(list.entries[0]);
  ASSERT_EQ(video.size(), std::size(cases));
  for (size_t k = 0; k < video.size(); ++k)
    EXPECT_EQ(Slots(video[k]), (std::vector<int8_t>{cases[k].slot, -1, cases[k].slot, -1})) << "clip " << k;
}

TEST_F(PlayListTest, PositionAfterEveryClipLeavesOnlyTheOverlays) {
  MakeProject({kTrackVideo, kTrackText});
  AddClips(0, {1000});
  // Exactly the end of the only clip, which is therefore already over.
  manager.position = 1000;
  PlayList list;
  EXPECT_EQ(manager.BuildPlayList(&list), 1);
  // A result of 1 means the list was built, not that it has entries, so callers must allow for an
  // empty one.
  EXPECT_EQ(list.size(), 0u);

  CaptionRecord caption;
  // Lies before the position and still gives an overlay: annotation lists are taken whole, not
  // from the position on.
  caption.start = 200;
  caption.text = "Hello";
  manager.captionList.Add(caption);
  MarkerRecord marker;
  manager.markerList.Add(marker);
  EXPECT_EQ(manager.BuildPlayList(&list), 1);
  // The marker adds nothing, since markers are not played.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.entries[0]->trackKind, kTrackText);
}

TEST_F(PlayListTest, OverlaysHoldCopiesInAFixedOrder) {
  MakeProject({kTrackVideo});
  for (int64_t start : {100, 200}) {
    CaptionRecord caption;
    caption.start = start;
    manager.captionList.Add(caption);
    CalloutRecord callout;
    callout.start = start;
    manager.calloutList.Add(callout);
    CursorRecord cursor;
    cursor.start = start;
    manager.cursorList.Add(cursor);
    SurveyRecord survey;
    survey.start = start;
    manager.surveyList.Add(survey);
  }
  PlayList list;
  ASSERT_EQ(manager.BuildPlayList(&list), 1);
  ASSERT_EQ(list.size(), 4u);
  // The order comes from the builder and not from the order of adding: captions are added first
  // above but play second.
  const int8_t order[] = {kTrackCallout, kTrackText, kTrackCursor, kTrackSurvey};
  for (size_t i = 0; i < 4; ++i) {
    const PlayTrack* p = list.entries[i];
    EXPECT_EQ(p->trackKind, order[i]);
    EXPECT_EQ(p->start, 0);
    EXPECT_EQ(p->currentTime, 0);
    EXPECT_EQ(p->itemCursor, 0);
    // Overlays read no media stream; their data hangs on the frame queue instead.
    EXPECT_EQ(Slots(p), (std::vector<int8_t>{-1, -1, -1, -1}));
    ASSERT_NE(p->frameQueue, nullptr);
    ASSERT_NE(p->frameQueue->overlayList, nullptr);
  }
  // Edits of the lists during the play never reach the copies.
  manager.captionList.RemoveAll();
  manager.calloutList[0].start = 999;
  EXPECT_EQ(list.entries[1]->frameQueue->overlayList->captions.GetSize(), 2);
  // Still 100 although the manager's callout now starts at 999.
  EXPECT_EQ(list.entries[0]->frameQueue->overlayList->callouts[0].start, 100);
  EXPECT_EQ(list.entries[2]->frameQueue->overlayList->cursors.GetSize(), 2);
  EXPECT_EQ(list.entries[3]->frameQueue->overlayList->surveys.GetSize(), 2);

  TrackRecord marker;
  marker.kind = kTrackMarker;
  // A kind that is not played gives null from both builders, as does an overlay kind whose list is
  // empty, so the caller has to check before adding the result.
  EXPECT_EQ(manager.BuildOverlayPlayTrack(&marker), nullptr);
  EXPECT_EQ(manager.BuildPlayTrack(&marker), nullptr);
  marker.kind = kTrackText;
  EXPECT_EQ(manager.BuildOverlayPlayTrack(&marker), nullptr);  // the caption list is empty now
}

TEST_F(PlayListTest, MissingFrameRateBecomesFifteen) {
  MakeProject({kTrackVideo});
  // NaN is false in every comparison, so a plain test for a rate of zero or less would let it
  // through.
  for (float rate : {0.0f, -3.0f, std::nanf("")}) {
    manager.GetCurrentProject()->videoInfo.frameRate = rate;
    PlayList list;
    EXPECT_EQ(manager.BuildPlayList(&list), 1);
    // The corrected rate is written back to the project itself and not only to the PlayTracks.
    EXPECT_FLOAT_EQ(manager.GetCurrentProject()->videoInfo.frameRate, 15.0f);
  }
  manager.ClearProject();
  PlayList list;
  // Without a current project, or without a list to fill, the result is 0.
  EXPECT_EQ(manager.BuildPlayList(&list), 0);
  EXPECT_EQ(manager.BuildPlayList(nullptr), 0);
}

// An image clip stretched on the timeline plays the span the timeline shows, so the clips after it
// start when the timeline says they do.
TEST_F(PlayListTest, StretchedImagePlaysItsTimelineLength) {
  MakeProject({kTrackVideo});
  AddClip(0, 0, 5000, kMediaImage);
  AddClip(0, 5000, 2000);
  // Stretching the image from 5000 to 9000 also moves the clip behind it from 5000 to 9000.
  ASSERT_EQ(manager.SetImageClipEnd(0, 0, 9000), 1);
  manager.position = 7000;  // inside the stretched part of the image
  PlayList list;
  manager.BuildPlayList(&list);
  const std::vector<const PlayTrack*> chain = Chain(list.entries[0]);
  ASSERT_EQ(chain.size(), 2u);
  // length follows the timeline and sourceLength stays at 5000. Judged by its source length the
  // image would be over at 5000, and the chain for position 7000 would start with the wrong clip.
  EXPECT_EQ(chain[0]->length, 9000);
  EXPECT_EQ(chain[0]->sourceLength, 5000);
  EXPECT_EQ(chain[0]->currentTime, 7000);
  EXPECT_EQ(chain[1]->start, 9000);
  EXPECT_EQ(chain[0]->start + chain[0]->length, chain[1]->start);
}

TEST_F(PlayListTest, TracksPlayACopyOfTheirEffectList) {
  MakeProject({kTrackVideo, kTrackVideo});
  AddClips(0, {1000, 1000});
  AddClips(1, {1000});
  EffectList effects;
  effects.SetId("00000001-0000-0000-0000-000000000002");
  effects.entries.resize(2);
  manager.effectLists.Add(effects);
  // A track refers to its effect list by identifier, not by pointer or index, so both sides need
  // the same string.
  manager.GetTrack(0)->SetEffectListId(effects.id);
  PlayList list;
  manager.BuildPlayList(&list);
  const std::vector<const PlayTrack*> chain = Chain(list.entries[0]);
  ASSERT_NE(chain[0]->effectList, nullptr);
  // The copy is made once for the track and shared by all PlayTracks of its chain.
  EXPECT_EQ(chain[0]->effectList, chain[1]->effectList);
  EXPECT_EQ(chain[0]->effectList->count(), 2);
  manager.effectLists.RemoveAll();  // the play keeps its copy
  EXPECT_EQ(chain[0]->effectList->count(), 2);
  // The second track names no effect list and gets null, not an empty list.
  EXPECT_EQ(list.entries[1]->effectList, nullptr);
}

// ---- Recordings ----

int HandleIdOf(const BitmapHandleRef& h) { return HandleId(h.get()); }

TEST_F(PlayListTest, RecordingDataReadFromTheFile) {
  const CString path = Path("rec.dqz");
  WriteBytes(path, MakeRecording({}));
  RecordingPlayData data;
  ASSERT_TRUE(ReadRecordingPlayData(&services, path, CString(dir_.c_str()), &data));
  // The data begins right after the head, which takes 1996 bytes.
  EXPECT_EQ(data.dataOffset, 1996);
  EXPECT_EQ(data.videoInfo.width, 320);
  EXPECT_EQ(data.videoInfo.frameCount, 3);
  EXPECT_EQ(data.audioInfo.sampleRate, 44100);
  ASSERT_NE(data.frameOffsets, nullptr);
  // The offsets start at 0 and not at 1996, so they are relative and cannot be used as positions
  // in the file.
  EXPECT_EQ(*data.frameOffsets, (std::vector<int32_t>{0, 13, 26}));
  ASSERT_NE(data.windowSettings, nullptr);
  EXPECT_EQ(data.windowSettings->size(), 136u);
  EXPECT_STREQ(reinterpret_cast<const char*>(data.windowSettings->data()), "Recording");
  EXPECT_NE(data.windowPicture, nullptr);
  EXPECT_NE(data.overlayGraphic, nullptr);
  ASSERT_NE(data.settingsBlock84, nullptr);
  EXPECT_EQ((*data.settingsBlock84)[76], 0x5A);
  ASSERT_NE(data.cursorTrack, nullptr);
  ASSERT_EQ(data.cursorTrack->imagesA.size(), 1u);
  EXPECT_EQ(HandleIdOf(data.cursorTrack->imagesA[0]), 42);
  ASSERT_EQ(data.cursorTrack->records.size(), 2u);
  EXPECT_EQ(HandleIdOf(data.cursorTrack->records[0].cursorImage), 7);
  // A record without an image is kept with a null handle, so its time is not lost.
  EXPECT_EQ(data.cursorTrack->records[1].cursorImage, nullptr);
  EXPECT_EQ(data.cursorTrack->records[1].start, 1000);
  ASSERT_EQ(data.cursorTrack->imagesB.size(), 1u);  // the image that cannot be decoded is skipped
  EXPECT_EQ(HandleIdOf(data.cursorTrack->imagesB[0]), 9);
  // The temporary picture files are gone.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) files += entry.is_regular_file();
  // The one file left is the recording. Pictures pass through temporary files in the folder given
  // to the reader, which has to delete them again.
  EXPECT_EQ(files, 1);
}

// Counts and sizes in a damaged recording never reach past its end.
TEST_F(PlayListTest, RecordingCountsAreCappedByTheFile) {
  // The largest size_t can never be a real record count, so it can mark the cases that are checked
  // against the file size alone.
  constexpr size_t kAny = std::numeric_limits<size_t>::max();
  struct Case {
    const char* name;
    RecordingOptions options;
    size_t frames;
    bool picture;
    size_t cursorRecords;  // kAny: only as many as the file holds
  } cases[] = {
      {"huge frame count", {-1, 0x7FFFFFFF, 5, 5, 2, false, false}, 0, true, 0},
      {"negative frame count", {-1, -5, 5, 5, 2, true, true}, 0, true, kAny},
      {"picture larger than the file", {-1, 3, 5, 0x7FFFFFF0, 2, true, true}, 3, false, 2},
      {"negative picture size", {-1, 3, 0, -20, 2, true, true}, 3, false, 2},
      {"huge cursor record count", {-1, 3, 5, 5, 0x7FFFFFFF, true, false}, 3, true, kAny},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CString path = Path("damaged.dqv");
    WriteBytes(path, MakeRecording(c.options));
    RecordingPlayData data;
    // Damage behind the head does not fail the read; it only leaves parts out or shortens them.
    ASSERT_TRUE(ReadRecordingPlayData(&services, path, CString(dir_.c_str()), &data));
    const int64_t fileSize = static_cast<int64_t>(ReadBytes(path).size());
    ASSERT_NE(data.frameOffsets, nullptr);
    // Each offset takes four bytes in the file, so a claimed count of 0x7FFFFFFF must be cut to
    // what the file can hold before memory is reserved for it.
    EXPECT_LE(static_cast<int64_t>(data.frameOffsets->size()) * 4, fileSize);
    // A zero in the table means that no exact count is expected, and only the bound above applies.
    if (c.frames) {
      EXPECT_EQ(data.frameOffsets->size(), c.frames);
    }
    // A bad picture size costs only the picture: the frame offsets and both cursor records of
    // those cases are still found.
    EXPECT_EQ(data.windowPicture != nullptr, c.picture);
    // The blocks of fixed size keep their full length in every case, so readers can address their
    // fields without checking the size first.
    EXPECT_EQ(data.windowSettings->size(), 136u);
    EXPECT_EQ(data.textOverlay->size(), 1144u);
    EXPECT_EQ(data.settingsBlock84->size(), 84u);
    // A cursor record takes 96 bytes in the file, which bounds their number in the same way.
    EXPECT_LE(static_cast<int64_t>(data.cursorTrack->records.size()) * 96, fileSize);
    if (c.cursorRecords != kAny) {
      EXPECT_EQ(data.cursorTrack->records.size(), c.cursorRecords);
    }
  }
  // A file cut inside its head, or a head that is not plain, gives nothing.
  std::vector<uint8_t> cut = MakeRecording({});
  cut.resize(3);
  WriteBytes(Path("cut.dqz"), cut);
  RecordingPlayData data;
  EXPECT_FALSE(ReadRecordingPlayData(&services, Path("cut.dqz"), CString(dir_.c_str()), &data));
  RecordingOptions enciphered;
  enciphered.flag = 0;
  WriteBytes(Path("enc.dqz"), MakeRecording(enciphered));
  EXPECT_FALSE(ReadRecordingPlayData(&services, Path("enc.dqz"), CString(dir_.c_str()), &data));
  EXPECT_FALSE(ReadRecordingPlayData(&services, Path("none.dqz"), CString(dir_.c_str()), &data));
  cut = MakeRecording({});
  cut.resize(100);
  WriteBytes(Path("head.dqz"), cut);
  EXPECT_FALSE(ReadRecordingPlayData(&services, Path("head.dqz"), CString(dir_.c_str()), &data));
  // A whole head without the rest reads as a recording without frames.
  cut.resize(1996);
  WriteBytes(Path("head.dqz"), cut);
  EXPECT_TRUE(ReadRecordingPlayData(&services, Path("head.dqz"), CString(dir_.c_str()), &data));
  // The list is empty but not null, unlike the picture, which is null when there is none.
  EXPECT_TRUE(data.frameOffsets->empty());
  EXPECT_EQ(data.windowPicture, nullptr);
}

TEST_F(PlayListTest, RecordingClipsTakeTheirDataFromTheDecoderOrTheFile) {
  const CString path = Path("rec.dqz");
  WriteBytes(path, MakeRecording({}));
  MakeProject({kTrackVideo});
  ClipRecord& withDecoder = AddClip(0, 0, 1000, kMediaVideo, path);
  // This mark makes the play list look for recording data; the path's extension is not enough for
  // the clips built here.
  withDecoder.ownFormat = 1;
  auto handed = std::make_shared<RecordingPlayData>();
  handed->dataOffset = 1996;
  // Two offsets here against three in the file, so the count shows which source was used.
  handed->frameOffsets = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{0, 1});
  static_cast<FakeDecoder*>(withDecoder.decoder.get())->playData = handed;
  ClipRecord& withoutDecoder = AddClip(0, 1000, 1000, kMediaVideo, path);
  withoutDecoder.ownFormat = 1;
  // With no decoder to ask, the data has to be read from the file at the clip's path.
  withoutDecoder.decoder.reset();
  ClipRecord& plain = AddClip(0, 2000, 1000, kMediaVideo, Path("enc.dqv"));
  plain.ownFormat = 1;
  plain.decoder.reset();
  RecordingOptions enciphered;
  enciphered.flag = 5;
  // Written after the clip is added but before the play list is built, which is when the file is
  // read.
  WriteBytes(Path("enc.dqv"), MakeRecording(enciphered));

  PlayList list;
  manager.BuildPlayList(&list);
  const std::vector<const PlayTrack*> chain = Chain(list.entries[0]);
  ASSERT_EQ(chain.size(), 3u);
  for (const PlayTrack* p : chain) {
    EXPECT_EQ(p->ownFormat, 1);
    EXPECT_EQ(p->recordingFrame, -1);
  }
  // Compares pointers: the offsets are shared and not copied.
  EXPECT_EQ(chain[0]->frameOffsets, handed->frameOffsets);  // shared with the decoder
  ASSERT_NE(chain[1]->frameOffsets, nullptr);
  EXPECT_EQ(chain[1]->frameOffsets->size(), 3u);
  EXPECT_EQ(chain[1]->recordingVideoInfo.width, 320);
  EXPECT_NE(chain[1]->cursorTrack, nullptr);
  // The clip stays in the chain as a recording, so code that plays it must allow for null offsets.
  EXPECT_EQ(chain[2]->frameOffsets, nullptr);  // no plain head: no recording data
  EXPECT_EQ(chain[2]->dataOffset, 0);
}

// Each PlayTrack owns the next one, so plain destruction would nest one call for each clip and
// could exhaust the stack at 50000. The release has to take the chain apart in a loop.
TEST_F(PlayListTest, LongChainsAreReleased) {
  MakeProject({kTrackVideo});
  TrackRecord* track = manager.GetTrack(0);
  for (int i = 0; i < 50000; ++i) {
    ClipRecord clip;
    // Clips of length 1 without gaps from 0 on, so at position 0 every one of them is in the
    // chain.
    clip.start = i;
    clip.timelineLength = 1;
    track->clips.push_back(std::move(clip));
  }
  PlayList list;
  manager.BuildPlayList(&list);
  EXPECT_EQ(Chain(list.entries[0]).size(), 50000u);
  list.Clear();
  EXPECT_EQ(list.size(), 0u);
}

}  // namespace
