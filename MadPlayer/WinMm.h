// The waveOut interface and the events that the sound-device output is written against.
#pragma once

#include "MadPlayer/WinMmLocal.h"

using namespace winmm_local;  // NOLINT: the output module reads as it would against winmm
