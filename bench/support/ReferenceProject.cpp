/*
 * Describes one edit twice, as a project for the engine and as a command line for the ffmpeg
 * program, over the same generated media. MakeMedia has the tool render the clips and draws the
 * caption picture itself; the Media it returns feeds both BuildProject and ToolCommand. These two
 * repeat the same timing, crossfade and caption place in their own terms, so a change to one needs
 * the matching change in the other. RunTool starts the tool as a child process, waits for it and
 * reports its resource use.
 */
#include "bench/support/ReferenceProject.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Montaro/Annotation/CaptionStyleFields.h"
#include "Montaro/App/EngineServices.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "bench/support/ProductionRun.h"
#include "platform/gdiplus/gdiplus.h"

namespace refproject {

namespace {
constexpr const char* kCaptionText = "Reference caption over the whole project";
constexpr int kCrossFadeIndex = 42;  // "CrossFade" in the transition table (code 43)

std::string Num(int64_t v) { return std::to_string(v); }

// The caption as the tool overlays it: white text with a dark outline box, on a clear picture.
bool WriteCaptionPicture(const Media& m) {
  auto* b = new Gdiplus::Bitmap(m.captionWidth, m.captionHeight, Gdiplus::PixelFormat32bppARGB);
  {
    // The inner block ends the Graphics object before the bitmap it draws on is locked and
    // deleted.
    Gdiplus::Graphics g(b);
    g.Clear(Gdiplus::Color(0, 0, 0, 0));
    Gdiplus::SolidBrush back(Gdiplus::Color(96, 0, 0, 0));
    g.FillRectangle(&back, 0, 0, m.captionWidth, m.captionHeight);
    Gdiplus::FontFamily family(L"DejaVu Sans");
    Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(m.captionHeight) / 2, Gdiplus::FontStyleBold,
                       Gdiplus::UnitPixel);
    Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    // Widens the text char by char, which is right only while the caption stays plain ASCII.
    std::wstring text(kCaptionText, kCaptionText + std::strlen(kCaptionText));
    g.DrawString(
        text.c_str(), -1, &font,
        Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(m.captionWidth), static_cast<Gdiplus::REAL>(m.captionHeight)),
        &format, &white);
  }
  Gdiplus::BitmapData data{};
  Gdiplus::Rect all(0, 0, m.captionWidth, m.captionHeight);
  bool ok = false;
  if (b->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &data) == Gdiplus::Ok) {
    std::ofstream out(m.caption, std::ios::binary);
    // Rows are written one at a time without any stride padding, because the raw video input in
    // ToolCommand expects exactly width * 4 bytes per row. In memory a 32bppARGB pixel lies as
    // blue, green, red, alpha, which is the "bgra" named there.
    for (int y = 0; y < m.captionHeight; ++y)
      out.write(static_cast<const char*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                static_cast<std::streamsize>(m.captionWidth) * 4);
    ok = static_cast<bool>(out);
    b->UnlockBits(&data);
  }
  delete b;
  return ok;
}
}  // namespace

bool RunTool(const std::string& program, const std::vector<std::string>& words, size_t* peakRss, double* cpuSeconds) {
  std::vector<std::string> all{program, "-nostats"};
  all.insert(all.end(), words.begin(), words.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, which must stay unchanged until execv has used
  // them.
  for (auto& w : all) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The child gets /dev/null for its input and both outputs, so the tool can neither read keys
    // from the terminal nor print into the bench's report.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and the code 127 makes RunTool return false.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
  // Linux gives ru_maxrss in kilobytes. Both figures are filled in even when the tool ended with
  // an error.
  if (peakRss) *peakRss = static_cast<size_t>(usage.ru_maxrss) * 1024;
  if (cpuSeconds)
    *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // A tool ended by a signal counts as failed, as does any exit code but 0.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Media MakeMedia(const std::string& program, const std::string& folder, const Options& o) {
  Media m;
  m.options = o;
  m.folder = folder;
  std::filesystem::create_directories(folder);
  m.clipA = folder + "/clip-a.mp4";
  m.clipB = folder + "/clip-b.mp4";
  m.caption = folder + "/caption.bgra";
  m.sample = folder + "/sample.mp4";
  // Eight tenths of the width and 12 percent of the height, each rounded down to an even number:
  // 1920x1080 gives 1536 by 128 (129 before rounding). BuildProject and ToolCommand place the
  // caption by the same shares.
  m.captionWidth = o.width * 8 / 10 / 2 * 2;
  m.captionHeight = o.height * 12 / 100 / 2 * 2;
  const std::string size = Num(o.width) + "x" + Num(o.height);
  // Each source one second longer than its half of the project.
  const std::string seconds = Num(o.lengthMs / 2000 + 1);
  auto clip = [&](const std::string& pattern, int tone, const std::string& path) {
    return RunTool(program,
                   {"-y",
                    "-f",
                    "lavfi",
                    "-i",
                    pattern + "=size=" + size + ":rate=" + Num(o.frameRate) + ":duration=" + seconds,
                    "-f",
                    "lavfi",
                    "-i",
                    "sine=frequency=" + Num(tone) + ":sample_rate=" + Num(o.sampleRate) + ":duration=" + seconds,
                    "-ac",
                    "2",
                    "-c:v",
                    "libx264",
                    "-preset",
                    "veryfast",
                    "-pix_fmt",
                    "yuv420p",
                    "-c:a",
                    "aac",
                    "-b:a",
                    "128k",
                    path});
  };
  // The first step to fail skips the rest and leaves ok false. The small sample clip has a fixed
  // size and length, whatever the options say.
  m.ok =
      clip("testsrc2", 440, m.clipA) && clip("testsrc", 660, m.clipB) && WriteCaptionPicture(m) &&
      RunTool(program, {"-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                        "sine=frequency=500:sample_rate=44100:duration=2", "-c:v", "mpeg4", "-c:a", "aac", m.sample});
  return m;
}

Fixture::Fixture(const std::string& name, bool dummySound) : folder(name) {
  // Set before the services are installed, since SDL picks its audio driver from this variable
  // when audio starts. The last 0 keeps a value already present in the environment.
  if (dummySound) setenv("SDL_AUDIODRIVER", "dummy", 0);
  InitFFmpeg(MONTARO_PROGRAM_DIR);
  InstallEngineServices();
  media = MakeMedia(Tool(), folder.Path(), Options{});
}

std::string Fixture::Tool() { return std::string(MONTARO_PROGRAM_DIR) + "/ffmpeg"; }

void BuildProject(CQorProjManager* pm, const Media& m) {
  const Options& o = m.options;
  const int64_t half = o.lengthMs / 2;
  ProjectRecord& project = benchrun::AddProject(pm, o.lengthMs, static_cast<float>(o.frameRate));
  project.videoInfo.width = o.width;
  project.videoInfo.height = o.height;
  project.audioInfo.sampleRate = o.sampleRate;
  project.audioInfo.channels = 2;
  TrackRecord video, audio;
  video.kind = kTrackVideo;
  audio.kind = kTrackAudio;
  const std::string* sources[] = {&m.clipA, &m.clipB};
  for (int i = 0; i < 2; ++i) {
    ClipRecord clip;
    // With a length of 60000 ms the clips start at 0 and 30000, and each runs 30000.
    clip.start = i * half;
    clip.timelineLength = clip.sourceLength = half;
    clip.inPoint = 0;
    clip.mediaKind = kMediaVideo;
    clip.SetSourcePath(sources[i]->c_str());
    // Copied before the transition is added, so the sound clip shares the times and the source
    // path but carries no transition of its own.
    ClipRecord sound = clip;
    if (i == 0) {
      TransitionRecord t;
      std::strncpy(t.transitionName, "CrossFade", sizeof t.transitionName - 1);
      t.duration = 1000;
      // The fade ends where the first clip ends: for a clip of 30000 ms it starts at 29000, the
      // same moment as fadeAt in ToolCommand.
      t.start = clip.start + clip.timelineLength - t.duration;
      t.transitionIndex = kCrossFadeIndex;
      clip.transition.emplace(t);
    }
    // The stream facts an import finds: the picture stream on the video track, the sound (the
    // file's second stream) on the audio track.
    VideoStreamInfo v{};
    v.width = o.width;
    v.height = o.height;
    v.frameRate = static_cast<float>(o.frameRate);
    clip.streamInfo.resize(VideoStreamInfoLayout::kSize);
    EncodeVideoStreamInfo(v, clip.streamInfo.data());
    AudioStreamInfo a{};
    a.sampleRate = o.sampleRate;
    a.channels = 2;
    a.bitsPerSample = 16;
    a.streamIndex = 1;
    sound.streamInfo.resize(AudioStreamInfoLayout::kSize);
    EncodeAudioStreamInfo(a, sound.streamInfo.data());
    audio.clips.push_back(sound);
    video.clips.push_back(clip);
  }
  // push_back copies the track, so the clips have to be in it by now.
  project.tracks.push_back(video);
  project.tracks.push_back(audio);

  CaptionRecord c;
  c.start = 0;
  c.duration = o.lengthMs;
  c.text = kCaptionText;
  LOGFONT font{};
  // A negative lfHeight asks for the height of the characters and not of the whole cell; a picture
  // height of 1080 gives -54.
  font.lfHeight = -o.height * 5 / 100;
  font.lfWeight = 700;
  std::strncpy(font.lfFaceName, "DejaVu Sans", sizeof font.lfFaceName - 1);
  captionfields::SetFont(c, font);
  // Left, top, width and height in percent of the picture. They match the 8/10 and 12/100 in
  // MakeMedia and the centred overlay at 82/100 of the height in ToolCommand.
  c.position = StoredRectF{10, 82, 80, 12};
  captionfields::SetTextColor(c, RGB(255, 255, 255));
  captionfields::SetOutlineColor(c, RGB(0, 0, 0));
  pm->captionList.Add(c);
}

std::vector<std::string> ToolCommand(const Media& m, const std::string& output,
                                     const std::vector<std::string>& encoderWords) {
  const Options& o = m.options;
  const std::string half = Num(o.lengthMs / 2000);
  // The fade lasts one second and ends with the first half. For 60000 ms it starts at 29, and the
  // second clip, 31 seconds long, then runs to 60, which is why MakeMedia makes the sources a
  // second longer than a half.
  const std::string fadeAt = Num(o.lengthMs / 2000 - 1);
  const std::string captionTop = Num(o.height * 82 / 100);
  const std::string graph = "[0:v]trim=duration=" + half + ",setpts=PTS-STARTPTS[a];[1:v]setpts=PTS-STARTPTS[b];" +
                            "[a][b]xfade=transition=fade:duration=1:offset=" + fadeAt + "[x];" +
                            "[x][2:v]overlay=(W-w)/2:" + captionTop + ":format=auto,format=yuv420p[v];" +
                            "[0:a]atrim=duration=" + half + "[sa];[sa][1:a]acrossfade=d=1[s]";
  // The order of the inputs fixes the numbers used in the graph: 0 and 1 are the clips, 2 is the
  // caption. Raw video has no header, so its pixel format and size must be given before its -i.
  // The caption is a single frame, which the overlay filter goes on repeating after that input has
  // ended.
  std::vector<std::string> words{"-y",
                                 "-i",
                                 m.clipA,
                                 "-i",
                                 m.clipB,
                                 "-f",
                                 "rawvideo",
                                 "-pixel_format",
                                 "bgra",
                                 "-video_size",
                                 Num(m.captionWidth) + "x" + Num(m.captionHeight),
                                 "-i",
                                 m.caption,
                                 "-filter_complex",
                                 graph,
                                 "-map",
                                 "[v]",
                                 "-map",
                                 "[s]",
                                 "-c:v",
                                 "libx264"};
  // The caller's words stand after the codec and before the output path, so ffmpeg applies them to
  // the output.
  words.insert(words.end(), encoderWords.begin(), encoderWords.end());
  words.insert(words.end(), {"-c:a", "aac", "-t", Num(o.lengthMs / 1000), output});
  return words;
}

}  // namespace refproject
