/*
 * Runs the MP3 player for one file or one buffer, as playback or as a query. Each entry parses its
 * argument list into a player record, sets the mode and output on top of that, and reduces the
 * outcome to a status, an offset or a time. The file entries keep the record on the stack and
 * finish it after one run; the buffer entry keeps a heap record between calls until
 * MadplayFreeBufferPlayer. Offsets and the output file pass through globals, so entries must not
 * overlap.
 */
#include "MadPlayer/Madplay.h"

#include <unistd.h>

#include <cstdlib>

namespace {

// The status byte of a run.
int Status(int result) { return result == -1 ? 4 : 0; }

// Runs the player over one element of the parsed list and frees its filters.
int RunOne(MadplayPlayer* player, const char* file, bool withTags) {
  // The run takes a list of names, so the single file is wrapped in one.
  const char* names[1] = {file};
  const int result = withTags ? MadplayPlayerRun(player, 1, names) : MadplayPlayerRunNoTags(player, 1, names);
  // Finishing also follows a failed run. Statistics are read from the record after this, as
  // MadplayGetTotalTime does.
  MadplayPlayerFinish(player);
  return result;
}

int PlayEntry(int argc, const char** argv, bool withTags) {
  MadplayPlayer player;
  if (!MadplaySetup(argc, argv, &player)) return 4;
  player.input.fd = 0;
  player.output.mode = PlayerModePlay;
  player.output.command = SelectAudioOutput(nullptr);
  // With fewer than two elements the last one would be the program name, not a file.
  if (argc < 2) return 4;
  return Status(RunOne(&player, argv[argc - 1], withTags));
}

int32_t FindByteOffset(int fd, int argc, const char** argv) {
  // The run reports its answer through this global, so it is reset first; otherwise a failed run
  // would return the offset of an earlier call.
  g_madplayByteOffset = -1;
  MadplayPlayer player;
  const bool accepted = MadplaySetup(argc, argv, &player) != 0;
  player.input.fd = fd;
  player.output.mode = PlayerModeByteOffset;
  player.output.command = nullptr;
  if (argc < 2 || !accepted) {
    // No run takes place on this path, so the descriptor is closed here to keep the promise that
    // it is closed at the end.
    if (fd > 0) close(fd);
    return g_madplayByteOffset;
  }
  RunOne(&player, argv[argc - 1], true);
  return g_madplayByteOffset;
}

// Modes 3 to 5: the run writes into the "-o" file. `fileIndex` is the element of the input, or -1
// for the last one.
int OutputFileEntry(int argc, const char** argv, PlayerMode mode, const char* openMode, int fileIndex,
                    bool defaultOutput) {
  MadplayPlayer player;
  const bool accepted = MadplaySetup(argc, argv, &player) != 0;
  player.input.fd = 0;

  // An output file still open from earlier is closed before its pointer is replaced, even when the
  // list is then refused.
  if (g_madplayOutFile != nullptr) {
    std::fclose(g_madplayOutFile);
    g_madplayOutFile = nullptr;
  }
  if (!accepted) return 4;
  if (player.output.path == nullptr) return 0;
  g_madplayOutFile = std::fopen(player.output.path, openMode);
  if (g_madplayOutFile == nullptr) return 0;

  player.output.mode = mode;
  if (defaultOutput) player.output.command = SelectAudioOutput(nullptr);

  const int index = fileIndex >= 0 ? fileIndex : argc - 1;
  int result = -1;
  // The result stays -1, status 4, when the index falls outside the list: index 7 needs at least 8
  // elements, and element 0 is never taken as input.
  if (index >= 1 && index < argc) result = RunOne(&player, argv[index], true);

  std::fclose(g_madplayOutFile);
  g_madplayOutFile = nullptr;
  return Status(result);
}

}  // namespace

int MadplayPlay(int argc, const char** argv) { return PlayEntry(argc, argv, true); }

int MadplayPlayFileNoTags(int argc, const char** argv) { return PlayEntry(argc, argv, false); }

int MadplayPlayBuffer(int argc, const char** argv, MadplayPlayer** kept, const unsigned char* data, uint32_t length) {
  int status = 0;
  if (*kept == nullptr) {
    // The record must outlive this call, so it lives on the heap; it is published in *kept only
    // once the list is accepted, and a refused list leaves *kept null for another try.
    auto* player = static_cast<MadplayPlayer*>(std::calloc(1, sizeof(MadplayPlayer)));
    if (player == nullptr) return 255;
    if (!MadplaySetup(argc, argv, player)) {
      MadplayPlayerFinish(player);
      std::free(player);
      return 4;
    }
    *kept = player;
    player->input.fd = 0;
    player->output.mode = PlayerModePlay;
    player->output.command = SelectAudioOutput(nullptr);
    if (MadplayStartBufferPlayer(player, 0, nullptr) == -1) status = 4;
  }
  MadplayPlayer* player = *kept;
  // The buffer player only reads its input.
  player->input.data = const_cast<unsigned char*>(data);
  // A null buffer counts as empty whatever length comes with it.
  player->input.length = data != nullptr ? length : 0;
  MadplayPlayBufferStep(player);
  // Cleared so that the kept player holds no pointer to memory the caller may reuse or free.
  player->input.data = nullptr;
  player->input.length = 0;
  return status;
}

void MadplayFreeBufferPlayer(MadplayPlayer** kept) {
  if (kept == nullptr || *kept == nullptr) return;
  // The release works on the record, so it comes before the free. Nulling the pointer afterwards
  // makes a second call do nothing.
  MadplayReleaseBufferPlayer(*kept);
  std::free(*kept);
  *kept = nullptr;
}

int32_t MadplayFindByteOffset(int argc, const char** argv) { return FindByteOffset(0, argc, argv); }

int32_t MadplayFindByteOffsetEx(int fd, int argc, const char** argv) { return FindByteOffset(fd, argc, argv); }

int MadplayCopyRangeToFile(int argc, const char** argv) {
  // Opened in binary mode so that bytes are written without newline translation.
  return OutputFileEntry(argc, argv, PlayerModeCopyTags, "wb", 7, true);
}

int MadplayModeScan4(int argc, const char** argv) {
  return OutputFileEntry(argc, argv, PlayerModeScan4, "w", -1, false);
}

int MadplayModeScan5(int argc, const char** argv) {
  return OutputFileEntry(argc, argv, PlayerModeScan5, "w", -1, false);
}

int MadplayGetTotalTime(int argc, const char** argv) {
  MadplayPlayer player;
  const bool accepted = MadplaySetup(argc, argv, &player) != 0;
  player.input.fd = 0;
  player.output.mode = PlayerModeTotalTime;
  player.output.command = nullptr;
  if (argc < 2 || !accepted) return 0;
  RunOne(&player, argv[1], true);
  // Only whole seconds are kept: 59.9 seconds gives 59.
  return static_cast<int>(player.stats.globalTimer.seconds);
}
