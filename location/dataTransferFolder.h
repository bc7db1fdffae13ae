#pragma once
// The data transfer folder: the product folder's "DiskDataTransfer" subfolder, the default of
// SettingData::diskDirectory.
#include "platform/support/stubString.h"

// The folder's path, worked out once per process (a thread that asks during the first
// computation waits for it); the folder itself is created again on every call (failures are
// ignored). Empty when there is no application-data folder, or when the path would not fit in
// the 260-character buffer that the path is kept in.
stubString getDataTransferFolder();

// Forgets the path worked out, so that the next call works it out again (for tests that
// point the application-data folder elsewhere).
void forgetDataTransferFolder();
