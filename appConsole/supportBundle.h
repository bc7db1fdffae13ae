#pragma once
// The collect command: one pass that gathers what a support engineer asks for into a new
// folder and a zip of it beside the folder (<folder>.zip):
//   manifest.json          the program's version, the time (UTC), each collector's status and
//                          the files it wrote with their sizes and SHA-256
//   report.html            the page a person reads (supportBundleReport.h)
//   product-key-*.reg      the product key of the current user, the default user profile and
//                          the LocalService account, where they exist
//   hook-log.txt           the hook log file, whole up to the cap, else its last bytes
//   Velotracex64.vxs_x64   a copy of the settings archive file, where present
// The bundle is built in a temporary folder beside the target and renamed into place, so a run
// that fails leaves nothing behind; a collector that fails is recorded and the rest goes on.
#include "appConsole/consoleOutput.h"
#include "appConsole/supportBundleCollectors.h"

#include <string>

struct supportBundleRequest {
    std::wstring output; // the bundle's folder; empty: vx-support-<yyyymmdd-hhmmss> in the current folder
    collectOptions options;
};

// Writes the bundle. Returns the exit code: exitDone when the bundle was written (a warning
// on `err` per failed collector), exitBundleNotWritten (nothing left behind) when it could not be.
// One progress line per collector goes to `err`, the bundle's paths to `out`. Never throws.
int collectSupportBundle(const supportBundleRequest& request, consoleOutput& out, consoleOutput& err);

// The names of the collectors, in the order they run and appear in the manifest.
extern const wchar_t* const kCollectorNames[];
extern const size_t kCollectorCount;
