// The production driver's helper road: the composed frames go over a channel of named shared
// memory (HelperChannel.h) to an outside helper program, which makes the output.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ReUse/FileManager.h"
#include "ReUse/Guid.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/HelperChannel.h"
#include "ReUse/ProcessManager.h"

using helperchannel::CommandBlock;

namespace {

constexpr size_t kFrameHeaderBytes = helperchannel::kFrameHeaderInts * sizeof(int32_t);
// How long a helper that is ended is waited for (it is killed: it goes at once).
constexpr DWORD kHelperEndWaitMs = 30000;

// Asks `done` every `stepMs` until it holds or `limitMs` have passed; whether it held.
bool TryUntil(int limitMs, int stepMs, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(limitMs, 0));
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Sleep(static_cast<DWORD>(std::max(stepMs, 1)));
  }
}

// A program name that stays inside the tool folder.
bool IsPlainFileName(const CString& name) {
  return !name.IsEmpty() && name.Find('/') < 0 && name != "." && name != "..";
}

// A name of a named object: one '/' at its start and no other.
bool IsChannelName(const CString& name) {
  return name.GetLength() > 1 && name.GetLength() < NAME_MAX && name[0] == '/' && name.Find('/', 1) < 0;
}

// Shared memory of `bytes` made anew under `name` (one an earlier run left is replaced) and mapped;
// null when it cannot be made.
uint8_t* MakeShared(const char* name, size_t bytes) {
  shm_unlink(name);
  const int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return nullptr;
  void* view = ftruncate(fd, static_cast<off_t>(bytes)) == 0
                   ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                   : MAP_FAILED;
  close(fd);
  if (view == MAP_FAILED) {
    shm_unlink(name);
    return nullptr;
  }
  return static_cast<uint8_t*>(view);
}

// The settings as the helper reads them: each field at the offset it has with pointers of 4 bytes,
// the pointers (which mean nothing to another process) written as 0.
void SettingsForHelper(const OutputSettings& s, uint8_t (&out)[helperchannel::kSettingsBytes]) {
  const auto* from = reinterpret_cast<const uint8_t*>(&s);
  std::memset(out, 0, sizeof out);
  // Up to the end of the title the offsets are the same; the two text pointers follow.
  constexpr size_t kTexts = offsetof(OutputSettings, title) + sizeof(OutputSettings::title);
  std::memcpy(out, from, kTexts);
  constexpr size_t kFlags = (kTexts + 3) / 4 * 4 + 2 * 4;
  constexpr size_t kFlagsBytes = offsetof(OutputSettings, createImage) + sizeof(OutputSettings::createImage) -
                                 offsetof(OutputSettings, makePersonal);
  std::memcpy(out + kFlags, from + offsetof(OutputSettings, makePersonal), kFlagsBytes);
  // The picture's pointer, then its path.
  constexpr size_t kImagePath = kFlags + kFlagsBytes + 4;
  static_assert(kImagePath + sizeof(OutputSettings::profileImagePath) == helperchannel::kSettingsBytes);
  std::memcpy(out + kImagePath, from + offsetof(OutputSettings, profileImagePath),
              sizeof(OutputSettings::profileImagePath));
}

}  // namespace

int CAVProducer::StartProductionWithHelper(const OutputSettings* s) {
  return StartPlayInto(s, &CAVProducer::OnHelperFrame);
}

int CAVProducer::OnHelperFrame(int64_t t, CProjPlayer*, void* user, Gdiplus::Bitmap* frame) {
  auto* self = static_cast<CAVProducer*>(user);
  return self ? self->FrameArrived(t, frame, true) : 1;
}

bool CAVProducer::HelperConnected() const {
  std::lock_guard<std::mutex> hold(helperLock_);
  return helper_.lock != nullptr;
}

int CAVProducer::PrepareHelperOutput(const OutputSettings* s) {
  {
    std::lock_guard<std::mutex> hold(helperLock_);
    if (!ConnectHelper(s)) return 0;
    uint8_t settings[helperchannel::kSettingsBytes];
    SettingsForHelper(*s, settings);
    if (!HelperExchange(helperchannel::kSettings, {{settings, sizeof settings}})) {
      CloseHelperConnection();
      Fail("The helper did not answer.");
      return 0;
    }
  }
  // The sound goes to the helper with the frames, as the play mixes it.
  if (!OpenHelperSound()) {
    Fail("The sound of the output could not be started.");
    EndHelper(helperchannel::kCancel);
    return 0;
  }
  return 1;
}

int CAVProducer::ConnectHelper(const OutputSettings* s) {
  CloseHelperConnection();
  const HelperSettings& h = helperSettings;
  if (!IsPlainFileName(h.program) || toolFolder.IsEmpty() || !IsChannelName(h.lockName) ||
      !IsChannelName(h.blockName)) {
    Fail("The helper could not be started.");
    return 0;
  }
  if (!CProcessManager::IsProcessRunning(h.program)) {
    // The tool folder's own program, started by its path: no shell, no arguments.
    PROCESS_INFORMATION pi{};
    if (!CreateProcess({std::string(toolFolder + "/" + h.program)}, toolFolder, {}, 0, nullptr, &pi)) {
      Fail("The helper could not be started.");
      return 0;
    }
    CloseHandle(pi.hThread);
    // Kept until the channel closes: a helper of this run that does not see it through is ended.
    helper_.process = pi.hProcess;
    if (!TryUntil(h.startWaitMs, h.startStepMs,
                  [&] { return CProcessManager::IsProcessRunning(h.program) != FALSE; })) {
      CloseHelperConnection();
      Fail("The helper could not be started.");
      return 0;
    }
  }
  // The channel is made anew: what an earlier run left (a lock still taken) holds nothing up.
  sem_unlink(h.lockName);
  sem_t* lock = sem_open(h.lockName, O_CREAT | O_EXCL, 0600, 1);
  if (lock != SEM_FAILED) {
    helper_.lock = lock;
    helper_.lockName = h.lockName;
  }
  if ((helper_.commandView = MakeShared(h.blockName, helperchannel::kBlockBytes)) != nullptr)
    helper_.blockName = h.blockName;
  const CString dataName = CString("/") + CGuid::NewGuidText();
  const size_t dataBytes = static_cast<size_t>(helperchannel::DataBlockBytes(s->width, s->height));
  if ((helper_.dataView = MakeShared(dataName, dataBytes)) != nullptr) {
    helper_.dataBytes = dataBytes;
    std::snprintf(helper_.dataName, sizeof helper_.dataName, "%s", dataName.GetString());
  }
  if (!helper_.lock || !helper_.commandView || !helper_.dataView) {
    CloseHelperConnection();
    Fail("The channel to the helper could not be made.");
    return 0;
  }
  helper_.answering = true;
  if (!HelperExchange(helperchannel::kAnnounce)) {
    CloseHelperConnection();
    Fail("The helper did not answer.");
    return 0;
  }
  return 1;
}

int CAVProducer::PostHelperCommand(int command, std::initializer_list<HelperBytes> parts) {
  if (!helper_.lock || !helper_.answering) return 0;
  size_t total = 0;
  for (const HelperBytes& part : parts) total += part.size;
  if (total > helper_.dataBytes || total > INT_MAX) return 0;
  auto* block = reinterpret_cast<CommandBlock*>(helper_.commandView);
  const bool posted = TryUntil(helperSettings.slotWaitMs, helperSettings.slotStepMs, [&] {
    if (sem_trywait(helper_.lock) != 0) return false;
    const bool free = block->command == helperchannel::kFree;
    if (free) {
      size_t at = 0;
      for (const HelperBytes& part : parts) {
        if (part.size > 0) std::memcpy(helper_.dataView + at, part.data, part.size);
        at += part.size;
      }
      block->dataBytes = static_cast<int32_t>(total);
      if (command == helperchannel::kAnnounce) {
        block->blockBytes = static_cast<int64_t>(helper_.dataBytes);
        std::memcpy(block->blockName, helper_.dataName, sizeof block->blockName);
      }
      block->command = command;
    }
    sem_post(helper_.lock);
    return free;
  });
  // A helper that keeps the slot is not asked again.
  if (!posted) helper_.answering = false;
  return posted ? 1 : 0;
}

int CAVProducer::WaitHelperReply() {
  if (!helper_.lock || !helper_.answering) return 0;
  auto* block = reinterpret_cast<CommandBlock*>(helper_.commandView);
  const bool replied = TryUntil(helperSettings.replyWaitMs, helperSettings.replyStepMs, [&] {
    if (sem_trywait(helper_.lock) != 0) return false;
    const bool reply = block->command == helperchannel::kReply;
    if (reply) {
      block->command = helperchannel::kFree;
      block->dataBytes = 0;
    }
    sem_post(helper_.lock);
    return reply;
  });
  if (!replied) helper_.answering = false;
  return replied ? 1 : 0;
}

int CAVProducer::HelperExchange(int command, std::initializer_list<HelperBytes> parts) {
  return PostHelperCommand(command, parts) && WaitHelperReply() ? 1 : 0;
}

void CAVProducer::CloseHelperConnection() {
  if (helper_.dataView) munmap(helper_.dataView, helper_.dataBytes);
  if (helper_.dataName[0]) shm_unlink(helper_.dataName);
  if (helper_.commandView) munmap(helper_.commandView, helperchannel::kBlockBytes);
  if (!helper_.blockName.IsEmpty()) shm_unlink(helper_.blockName);
  if (helper_.lock) sem_close(helper_.lock);
  if (!helper_.lockName.IsEmpty()) sem_unlink(helper_.lockName);
  if (helper_.process) {
    // A helper this run started that did not answer the end of its work may be stuck: it is ended
    // (and gone from the process list once this returns), so the next run starts one afresh rather
    // than finding it running.
    if (!helper_.released && TerminateProcess(helper_.process, 1))
      WaitForSingleObject(helper_.process, kHelperEndWaitMs);
    CloseHandle(helper_.process);
  }
  helper_ = HelperConnection();
}

void CAVProducer::SendHelperPicture(PendingPicture* picture, int64_t position) {
  bool taken = false;
  {
    std::lock_guard<std::mutex> hold(helperLock_);
    // The frame's sound: what follows the sound sent before, up to the end of the frame's time, as
    // far as it has been mixed (the rest follows with the next frames).
    std::vector<uint8_t> sound;
    const size_t used = kFrameHeaderBytes + picture->bytes;
    TakeHelperSound(static_cast<double>(position - player.playStart), true,
                    helper_.dataBytes > used ? helper_.dataBytes - used : 0, &sound);
    const int32_t header[helperchannel::kFrameHeaderInts] = {
        1,  static_cast<int32_t>(picture->bytes), 0, picture->stride, picture->width, picture->height,
        -1, static_cast<int32_t>(sound.size()),   0};
    taken = HelperExchange(
        helperchannel::kFrame,
        {{header, sizeof header}, {picture->pixels.get(), picture->bytes}, {sound.data(), sound.size()}});
  }
  ReturnPictureBuffer(picture);
  if (!taken) Fail("The helper did not take a picture.");
}

bool CAVProducer::FinishHelper() {
  // The sound after the last picture, in frames without a picture, as much at a time as the data
  // block holds.
  bool taken = true;
  for (;;) {
    std::lock_guard<std::mutex> hold(helperLock_);
    if (!helper_.lock) break;
    std::vector<uint8_t> sound;
    TakeHelperSound(0, false, helper_.dataBytes > kFrameHeaderBytes ? helper_.dataBytes - kFrameHeaderBytes : 0,
                    &sound);
    if (sound.empty()) break;
    const int32_t header[helperchannel::kFrameHeaderInts] = {0, 0, 0, 0, 0, 0, -1, static_cast<int32_t>(sound.size()),
                                                             0};
    if (!HelperExchange(helperchannel::kFrame, {{header, sizeof header}, {sound.data(), sound.size()}})) {
      taken = false;
      break;
    }
  }
  // Told the end even after a refused frame: a helper that has stopped answering is ended there.
  const bool ended = EndHelper(helperchannel::kFinish);
  return taken && ended;
}

int CAVProducer::OpenHelperSound() {
  CloseHelperSound();
  std::lock_guard<std::mutex> hold(helperSoundLock_);
  HelperSound& h = helperSound_;
  // The sound as the play mixes it: 16-bit samples at the play's rate and channel count.
  const AudioStreamInfo& format = player.engine.playRange.outputAudioInfo;
  h.rate = format.sampleRate > 0 ? format.sampleRate : 44100;
  h.frameBytes = (format.channels > 0 ? format.channels : 2) * 2;
  const float frameRate = player.engine.playRange.outputVideoInfo.frameRate;
  h.frameStepMs = 1000.0 / (frameRate >= 0.0001f ? frameRate : 15.0f);
  h.path = NewFileIn(tempFolder, ".pcm");
  h.file = open(h.path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (h.file < 0) {
    h.path.Empty();
    return 0;
  }
  return 1;
}

bool CAVProducer::KeepHelperSound(const uint8_t* pcm, int bytes) {
  std::lock_guard<std::mutex> hold(helperSoundLock_);
  HelperSound& h = helperSound_;
  if (h.file < 0 || bytes <= 0) return false;
  if (!CFileManager::WriteAt(h.file, pcm, static_cast<size_t>(bytes), static_cast<off_t>(h.kept))) return false;
  h.kept += bytes;
  return true;
}

void CAVProducer::TakeHelperSound(double frameMs, bool toFrameEnd, size_t most, std::vector<uint8_t>* sound) {
  sound->clear();
  std::lock_guard<std::mutex> hold(helperSoundLock_);
  HelperSound& h = helperSound_;
  int64_t end = h.kept;
  if (toFrameEnd) {
    const double endMs = std::max(frameMs + h.frameStepMs, 0.0);
    end = std::min(end, static_cast<int64_t>(std::llround(endMs * h.rate / 1000.0)) * h.frameBytes);
  }
  // Whole sample frames only, so that each piece starts on one.
  int64_t count = std::min<int64_t>(end - h.sent, static_cast<int64_t>(std::min<size_t>(most, INT32_MAX)));
  count -= count % h.frameBytes;
  if (h.file < 0 || count <= 0) return;
  sound->resize(static_cast<size_t>(count));
  const ssize_t got = CFileManager::ReadAt(h.file, sound->data(), sound->size(), static_cast<off_t>(h.sent));
  sound->resize(got > 0 ? static_cast<size_t>(got) : 0);
  h.sent += static_cast<int64_t>(sound->size());
}

void CAVProducer::CloseHelperSound() {
  std::lock_guard<std::mutex> hold(helperSoundLock_);
  HelperSound& h = helperSound_;
  if (h.file >= 0) close(h.file);
  if (!h.path.IsEmpty()) DeleteFileA(h.path);
  h = HelperSound();
}

bool CAVProducer::EndHelper(int command) {
  CloseHelperSound();
  std::lock_guard<std::mutex> hold(helperLock_);
  if (!helper_.lock) return true;
  const bool ended = HelperExchange(command) != 0;
  helper_.released = ended;
  CloseHelperConnection();
  return ended;
}
