#pragma once
// The road between the option boxes and the product key, which the dialog and the console
// companion both travel: every save builds a fresh MemoryData (flag 0), uses its two option
// records (and the general settings flag behind "Track DllMain hook") and discards it; every
// load reads the same records and flag into a hookOptionRecords, which holds them as a fresh
// MemoryData does. The callers open and close the product key themselves (mode 0 to load, 1 to save) and
// report a key that cannot be opened with kRegistryErrorText.
//
// Box states are in the order of kHookOptionBoxes (hookOptionBoxes.h), 0 or 1.
#include "options/fhiDebugData.h"
#include "options/profilerHookDebugData.h"

#include <windows.h>

#include <cstddef>

class MemoryData;

// What a load shows, without a whole settings object: the two option records and the general
// settings flag behind "Track DllMain hook", with the defaults that a fresh MemoryData (flag 0)
// gives them, except the hook information record's log path, which a load always replaces (with
// the stored text, or empty when there is none) and which starts empty here. The dialog's open
// and the console's commands load into it: a MemoryData would compute the product folder for
// that default (loading shell32 and creating the folder) and the rest of the settings model,
// none of which a load shows.
struct hookOptionRecords {
    hookOptionRecords();

    _fhiDebugData fhiDebugData;
    _profilerHookDebugData phdd;
    int debugDllMainHook;
};

// The dialog's registry error: a product key that cannot be opened for a save.
extern const wchar_t kRegistryErrorText[];
extern const wchar_t kRegistryErrorCaption[];

// The log file text is stored in 260-character path fields: at most this many characters of
// it are kept, then NULs to the end of the field.
constexpr size_t kLogPathMaxChars = 259;

// Copies `length` characters of `text` into `field` (`fieldChars` characters) by the rule
// above: at most fieldChars - 1 characters, then NULs to the end of the field.
void copyLogPath(wchar_t* field, size_t fieldChars, const wchar_t* text, size_t length);

// The Reset button's log file text: the default hook log file in the product folder (created
// on the way); empty when there is no application-data folder. An open shows it only when the
// product key cannot be opened, and asks for it only then.
const wchar_t* defaultHookLogPath();

// Loading: reads the function hook information debug options, then the profiler hook tracing
// options and then "debugDllMainHook" from the open `productKey` into `settings`. Results are
// ignored (a missing value leaves its field as it was; a missing log path leaves it empty).
void readHookOptions(HKEY productKey, MemoryData& settings);
void readHookOptions(HKEY productKey, hookOptionRecords& records);
// The box states and the log file text that a load shows: every box from its field, the text
// from the hook information record's log path.
void hookOptionStatesFromSettings(const MemoryData& settings, UINT* states);
void hookOptionStatesFromSettings(const hookOptionRecords& records, UINT* states);
const wchar_t* hookLogFileFromSettings(const MemoryData& settings);
const wchar_t* hookLogFileFromSettings(const hookOptionRecords& records);

// Saving: copies the log file text into both records' paths (the path rule above) and every
// box into its field; "Validate FHI" also stands for the hook's heap validation, which has no
// box of its own.
void copyHookOptionsToSettings(const UINT* states, const wchar_t* logText, size_t logLength, MemoryData& settings);
// Writes both records with both option groups selected, then "debugDllMainHook", to the open
// `productKey`, with the user-interface log file as the writer's diagnostics log. A value that
// fails to be written does not stop the save and is not reported.
void writeHookOptions(HKEY productKey, MemoryData& settings);
