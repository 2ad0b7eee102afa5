// Everything of the platform base in one include.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/base/CString.h"
#include "platform/base/Collections.h"
#include "platform/base/Geometry.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/Guid.h"
#include "platform/base/Time.h"
