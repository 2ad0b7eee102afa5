// The MP3 decoder program: "addetemp --decode <mp3 file> <wav file>" decodes the whole MP3 file
// into a 16-bit PCM WAV file at the file's own rate and channel count. Exit status 0 when audio
// was decoded and written; 1 for wrong arguments; 2 when the file holds no MP3 audio or the
// output could not be written (the reason on the standard error stream).
#include <cstdio>
#include <cstring>

#include "MadPlayer/Madplay.h"

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "--decode") != 0) {
    std::fprintf(stderr, "usage: addetemp --decode <mp3 file> <wav file>\n");
    return 1;
  }
  const char* input = argv[2];
  const char* output = argv[3];
  // Quiet, no keyboard, 16 bits; the input stands last, as the player's lists have it.
  const char* list[] = {"addetemp", "-Q", "--no-tty-control", "-b", "16", input};
  MadplayPlayer player;
  MadplaySetup(static_cast<int>(sizeof list / sizeof list[0]), list, &player);
  player.input.fd = 0;
  player.output.mode = PlayerModePlay;
  player.output.command = audio_wave;
  player.output.path = output;
  const char* names[1] = {input};
  const int result = MadplayPlayerRun(&player, 1, names);
  const unsigned frames = player.stats.globalFramecount;
  MadplayPlayerFinish(&player);
  if (result == -1 || frames == 0) {
    std::fprintf(stderr, "addetemp: no MP3 audio could be decoded from %s into %s\n", input, output);
    std::remove(output);
    return 2;
  }
  std::printf("addetemp: %u frames decoded into %s\n", frames, output);
  return 0;
}
