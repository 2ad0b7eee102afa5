// The production driver's helper road: the composed frames go over a channel of named shared
// memory (HelperChannel.h) to an outside helper program, which makes the output.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "ReUse/Guid.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/HelperChannel.h"
#include "ReUse/ProcessManager.h"

using helperchannel::CommandBlock;

namespace {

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
  encoder.tempFolder = tempFolder;
  encoder.mp3Folder = tempFolder;
  if (encoder.StartAudio(s->sampleRate, s->channels, 0, 128) != 0) {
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
    CloseHandle(pi.hProcess);
    if (!TryUntil(h.startWaitMs, h.startStepMs,
                  [&] { return CProcessManager::IsProcessRunning(h.program) != FALSE; })) {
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
  helper_ = HelperConnection();
}

void CAVProducer::SendHelperPicture(PendingPicture* picture) {
  const int32_t header[helperchannel::kFrameHeaderInts] = {
      1, static_cast<int32_t>(picture->bytes), 0, picture->stride, picture->width, picture->height, -1, 0, 0};
  bool taken = false;
  {
    std::lock_guard<std::mutex> hold(helperLock_);
    taken = HelperExchange(helperchannel::kFrame, {{header, sizeof header}, {picture->pixels.get(), picture->bytes}});
  }
  ReturnPictureBuffer(picture);
  if (!taken) Fail("The helper did not take a picture.");
}

bool CAVProducer::EndHelper(int command) {
  std::lock_guard<std::mutex> hold(helperLock_);
  if (!helper_.lock) return true;
  const bool ended = HelperExchange(command) != 0;
  CloseHelperConnection();
  return ended;
}
