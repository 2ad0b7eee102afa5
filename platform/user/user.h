// Everything of the window layer in one include.
#pragma once

#include "platform/user/WinUser.h"
