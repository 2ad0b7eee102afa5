// The waveOut interface and the events that the sound-device output is written against.
#pragma once

#include "platform/base/Handle.h"
#include "platform/base/Sync.h"
#include "platform/mm/MmSystem.h"
