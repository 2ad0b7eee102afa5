// Drives the window layer in tests (headless screen): mouse and keyboard input at window
// coordinates, pumping until nothing is left to do, and reading or saving the pixels of any window.
//
// Input times come from the driver's own clock, which starts at GetTickCount and moves only by
// AdvanceTime, so that double clicks and their time limit do not depend on the machine's speed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/WinUser.h"

namespace user {

class TestDriver {
 public:
  TestDriver();

  // The points are client coordinates of `hwnd`, or screen coordinates when `hwnd` is null.
  void MouseMove(HWND hwnd, POINT p);
  void MouseDown(HWND hwnd, POINT p, UINT button = WM_LBUTTONDOWN);
  void MouseUp(HWND hwnd, POINT p, UINT button = WM_LBUTTONDOWN);
  // Move, down and up at one point.
  void Click(HWND hwnd, POINT p, UINT button = WM_LBUTTONDOWN);
  void DoubleClick(HWND hwnd, POINT p, UINT button = WM_LBUTTONDOWN);
  void Wheel(HWND hwnd, POINT p, int delta);
  // A point of `hwnd` in screen coordinates.
  static POINT ToScreen(HWND hwnd, POINT p);

  void KeyDown(UINT vk);
  void KeyUp(UINT vk);
  // Down and up, with the characters the key types on a US keyboard in the current shift state.
  void Press(UINT vk);
  // Types text: characters of the US keyboard as key presses (with Shift where needed), others
  // as characters without a key.
  void Type(const std::string& text);

  void AdvanceTime(DWORD ms) { now_ += ms; }
  DWORD Now() const { return now_; }

  // Runs the calling thread's messages (sent, posted, input, paint, due timers) until its queue is
  // empty and no window needs painting, and the queues of other threads that own windows are
  // empty too. False when that did not happen within `limitMs`.
  bool PumpUntilIdle(int limitMs = 5000);

  // The pixels of a window (its whole window rectangle, or only its client area), cut from its
  // top-level window's backing store: xRGB, rows top-down. Empty for an invalid window. Called from
  // another thread than the window's, the owner thread makes the copy between two of its messages
  // (it paints without the window lock), so a picture is never read while it is being painted.
  static std::vector<uint32_t> ReadPixels(HWND hwnd, bool clientOnly, int* width, int* height);
  // Saves them as a PNG file (written beside the target, then renamed over it).
  static bool SavePng(HWND hwnd, bool clientOnly, const std::string& path);

 private:
  DWORD now_;
};

}  // namespace user
