#include "diagnostics/processLocks.h"

stubCriticalSection driveTypeCacheLock;
stubCriticalSection lookupCacheLock;
