// The exports of the player library that the wrapper forwards, as lists that both the wrapper and
// the library expand, so the names, arguments and results stay the same on both sides.
#pragma once

#include <cstdint>

// Handle only, no result (besides "Pause", "Resume" and "TogglePause").
#define KESTRUM_HANDLE_CALLS_EXCEPT_PAUSE(X) \
  X(ToggleAudioDisplay) X(StepToNextFrame) X(FlushQueue) X(UpdateScreenPosition)

// The formatter breaks the two long lists one name per line, then differently again: left as written.
// clang-format off
// Boolean properties: Get<Name> (handle) -> byte, Set<Name> (byte, handle).
#define KESTRUM_BOOL_PROPERTIES(X)                                                                          \
  X(DisableAudio) X(DisableVideo) X(DisableDisplay) X(AudioHook) X(Mute) X(UseAudioPosition) X(VerticalFlip) \
  X(VideoHook) X(Is_full_screen) X(Fast) X(Genpts) X(HijackWndProc) X(HijackCursor) X(AutoAdjustFrameRate)   \
  X(CheckIOEOF) X(CheckIOERR) X(NegativeOneAsEOF) X(Deinterlace) X(EnableAdjustment)

// Boolean getters alone.
#define KESTRUM_BOOL_GETTERS(X) X(Paused) X(Seeking)

// 32-bit properties: Get<Name> (handle) -> int32, Set<Name> (int32, handle).
#define KESTRUM_INT_PROPERTIES(X)                                                                              \
  X(ForceFormat) X(ScreenWidth) X(ScreenHeight) X(AudioStreamIndex) X(VideoStreamIndex) X(SubtitleStreamIndex) \
  X(AudioDriver) X(BackColor) X(WaveColor) X(RepeatType) X(ShowMode) X(VideoDriver) X(VideoFilters)            \
  X(VideoHookBitsPixel) X(Wanted_audio_stream) X(Wanted_video_stream) X(Wanted_subtitle_stream)                \
  X(Seek_by_bytes) X(Workaround_bugs) X(Decoder_reorder_pts) X(Framedrop) X(Infinite_buffer)                   \
  X(Audio_codec_name) X(Video_codec_name) X(Subtitle_codec_name) X(Rdftspeed) X(Lowres) X(Skip_loop_filter)    \
  X(Skip_frame) X(Skip_idct) X(Idct_algo) X(Error_concealment) X(Av_sync_type) X(ForceFrameRate) X(Brightness) \
  X(Contrast) X(Saturation) X(Hue) X(ReadTimeout)
// clang-format on

// 32-bit getters alone.
#define KESTRUM_INT_GETTERS(X) \
  X(FrameWidth) X(FrameHeight) X(FileName) X(LastErrMsg) X(ScreenHandle) X(FileHandle) X(PlayState) X(QueueSize)

// Two 32-bit values and the handle, no result.
#define KESTRUM_PAIR_CALLS(X) \
  X(CurrentPTS) X(GetPlayTime) X(SetPlayTime) X(GetStartTime) X(SetStartTime) X(Set_start_time)

// Callbacks handed to "StartPlay".
typedef void (*PlayerProgressProc)(int64_t duration, int64_t position, void* owner);  // microseconds
typedef void (*PlayerEventProc)(int32_t code, void* owner);
// The event codes that end playback: the file has ended, or playback was stopped.
constexpr int32_t kPlayerEventEnded = 5;
constexpr int32_t kPlayerEventStopped = 4;
// What "GetLastErrMsg" answers after a play that ended with an error (it ends with the event
// kPlayerEventEnded all the same): the file could not be opened, or it holds nothing that can be
// decoded (a stream the decoders cannot go on from ends the play there). 0 for no error.
constexpr int32_t kPlayerErrorOpen = 1;
constexpr int32_t kPlayerErrorDecode = 2;
// The play states of "GetPlayState".
constexpr int32_t kPlayStateIdle = 0;
constexpr int32_t kPlayStatePlaying = 1;
constexpr int32_t kPlayStatePaused = 2;
constexpr int32_t kPlayStateEnded = 3;

// The lookup the host hands over: an FFmpeg (or SDL) export's address by name.
typedef void* (*PlayerProcLookup)(const char* name);

// The library's file name in the program folder.
constexpr const char* kPlayerLibraryName = "Kestrum.so";
