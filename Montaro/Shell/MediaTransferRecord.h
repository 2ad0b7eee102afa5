// MediaTransferRecord: the record through which the side panels hand a media path to the timeline
// or the media library. The main window owns the one instance and gives its address to every child;
// a panel fills it and sends UM_ADD_MEDIA_TO_TIMELINE to the timeline, which takes the path.
#pragma once

#include "Montaro/Common/EditorMessages.h"
