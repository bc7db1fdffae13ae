#pragma once
// Process-wide locks of the system utilities, created before the program starts and destroyed
// at exit. (The log writer's lock and its name-map locks live with the log writer.)
#include "diagnostics/stubCriticalSection.h"

// Guards the cache of drive types.
extern stubCriticalSection driveTypeCacheLock;
// Guards the two cached string-to-number maps.
extern stubCriticalSection lookupCacheLock;
