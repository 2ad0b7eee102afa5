// MP3 files through the MPEG audio player library: the frame-exact operations of the MP3 player
// (the byte of the frame holding a time, the total time, bytes per second, a range of frames read
// and cut into a new file with the leading tags), and a whole decoding with the file's ID3 tags,
// its Xing/LAME information frame and the tags met in the stream, through the silent output module
// with a filter chain picked by the first input byte (resampling, channel selection, gain).
#include <cstdlib>
#include <string>
#include <vector>

#include "MadPlayer/AudioOutput.h"
#include "MadPlayer/Madplay.h"
#include "ReUse/Audio/MadPlay/Mp3MadPlayer.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  const CString path = fuzz::WriteScratchFile("input.mp3", data + 1, size - 1);

  CMp3MadPlayer::GetMp3ByteOffset(path, 0.5);
  CMp3MadPlayer::GetMp3TotalSeconds(path);
  CMp3MadPlayer::GetMp3BytesPerSecond(path);
  char* range = nullptr;
  if (CMp3MadPlayer::ReadMp3Range(path, 0.0, 1.0, &range) > 0) delete[] range;
  CMp3MadPlayer::CutMp3ToFile(path, 0.2, 0.0, fuzz::ScratchPath("cut.mp3"));

  std::vector<const char*> argv = {"progfile", "-Q", "--no-tty-control"};
  if (choice & 0x01) argv.insert(argv.end(), {"-R", "22050"});
  if (choice & 0x02) argv.push_back("--downsample");
  if (choice & 0x04) argv.push_back(choice & 0x08 ? "-m" : "-2");
  if (choice & 0x10) argv.insert(argv.end(), {"-a", "-6"});
  if (choice & 0x20) argv.push_back("-G");
  if (choice & 0x40) argv.insert(argv.end(), {"-s", "0:0:0.5"});
  if (choice & 0x80) argv.push_back("-i");
  const std::string input(path.GetString());
  argv.push_back(input.c_str());
  MadplayPlayer player;
  MadplaySetup(static_cast<int>(argv.size()), argv.data(), &player);
  player.input.fd = 0;
  player.output.mode = PlayerModePlay;
  // The silent output module in place of the sound device (which plays in real time).
  const char* output = "null:";
  player.output.command = SelectAudioOutput(&output);
  player.output.path = output;
  const char* names[1] = {input.c_str()};
  MadplayPlayerRun(&player, 1, names);
  MadplayPlayerFinish(&player);
  return 0;
}
