#pragma once
// The Visual Studio installations of the machine: one record per installation and the
// process-wide list that owns them, sorted by version. Discovery fills the list on first use;
// the application empties it at exit, before the support heap goes.
#include "containers/CVector.h"
#include "platform/support/CNexorStubObject.h"
#include "platform/support/stubString.h"

class visualStudioInfo : public CNexorStubObject {
public:
    stubString version;           // for example "14.0"
    stubString installFolder;     // the installation's folder
    stubString debugHelpFolder;   // the folder holding the installation's dbgHelp.dll
    stubString debugHelpVersion;  // product version text of that dbgHelp.dll
    stubString descriptionSuffix; // appended to the display name
    stubString symbolCacheDir;    // symbol settings from the installation's settings file
    stubString symbolPath;
    stubString symbolPathState;
};

// The process-wide list; it owns its entries.
CStubVector<visualStudioInfo*>& visualStudioInstallations();

// Destroys and frees every entry and releases the list's pointer array; an empty list is left
// as it is.
void emptyVisualStudioInstallations();
