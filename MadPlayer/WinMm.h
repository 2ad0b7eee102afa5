// The waveOut interface and the events that the sound-device output is written against.
#pragma once

#include "MadPlayer/WinMmLocal.h"
#include "platform/base/Handle.h"
#include "platform/base/Sync.h"

using namespace winmm_local;  // NOLINT: the output module reads as it would against winmm
