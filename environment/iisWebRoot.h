#pragma once
// The IIS web root of the machine, the default of the launch settings' web folders.
#include "platform/support/stubString.h"

#include <windows.h>

// The IIS web root: PathWWWRoot of HKEY_LOCAL_MACHINE\Software\Microsoft\InetStp (REG_SZ, or
// REG_EXPAND_SZ with its first environment reference expanded). The key is opened for reading
// only, so asking never creates it. `root` is emptied first; TRUE when it is not empty.
BOOL getIisWebRoot(stubString& root);
