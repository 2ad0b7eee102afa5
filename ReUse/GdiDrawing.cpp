#include "ReUse/GdiDrawing.h"
