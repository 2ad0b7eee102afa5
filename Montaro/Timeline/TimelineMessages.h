// The private messages the timeline window handles or sends that no other header of the tree
// names yet, and the record through which the side panels hand a media path to the timeline.
#pragma once

#include <cstdint>

#include "platform/user/WinUser.h"

#include "Montaro/Common/EditorMessages.h"
