// Seams of the multimedia module that are not part of the Windows surface: how window callbacks
// reach the window module, and an observation point on what the devices play.
#pragma once

#include "platform/mm/MmSystem.h"

// Posts a message to a window's queue; the window module installs its PostMessage here, so that
// devices opened with CALLBACK_WINDOW can notify windows. Until one is installed such opens fail
// with MMSYSERR_NOTSUPPORTED.
typedef BOOL (*MmWindowMessagePoster)(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
void mmSetWindowMessagePoster(MmWindowMessagePoster poster);

// Sees every block of samples that a waveOut device hands to the sound system, in the device's
// own format after volume, on the sound system's thread. Null removes it. For diagnostics and
// tests; the monitor must not call back into waveOut.
typedef void (*MmOutputMonitor)(HWAVEOUT device, const BYTE* samples, DWORD bytes, void* user);
void mmSetOutputMonitor(MmOutputMonitor monitor, void* user);
