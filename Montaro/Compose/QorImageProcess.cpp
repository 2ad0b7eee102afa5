#include "Montaro/Compose/QorImageProcess.h"

int CQorImageProcess::JitterColours(void* /*reserved*/, RECT* /*rect*/, int /*amount*/) { return 1; }
