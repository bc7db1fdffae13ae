#pragma once
// The hook diagnostic option boxes: every box of the hook diagnostics dialog once, with the
// dialog's label, the registry value name it is stored under, the settings field it shows, and
// what Select All and Deselect All do to it. The dialog and the console companion both work
// from this one table, so that the two can never disagree about a box.
//
// A box state is 0 (unchecked) or 1 (checked). Box states are kept by the caller: the dialog's
// check boxes, the console's array in table order.
#include <windows.h>

#include <cstddef>

#include "options/fhiDebugData.h"
#include "options/profilerHookDebugData.h"

class MemoryData;
struct hookOptionRecords;
class SettingData;

// What Select All and Deselect All (and Reset, which deselects) do to a box.
enum class selectAllRule {
    follow,      // checked by Select All, cleared by Deselect All
    notSelected, // cleared by Deselect All; Select All leaves it unchecked
    cleared,     // cleared by both
    kept,        // neither touches it
};

// Where a box lies on the dialog.
enum class boxSection {
    hooking,   // under "Affects hooking speed"
    execution, // under "Affects execution speed once hooking is complete"
    lower,     // below the rule
};

// The settings field that a box shows: a switch of the function hook information debug options,
// of the profiler hook tracing options, or a general settings flag. Exactly one member is set.
struct boxField {
    int _fhiDebugData::*fhi;
    int _profilerHookDebugData::*phi;
    int SettingData::*general;

    int& of(MemoryData& settings) const;
    int of(const MemoryData& settings) const;
    int of(const hookOptionRecords& records) const;
};

struct hookOptionBox {
    int id;                   // control id on the dialog template
    const wchar_t* label;     // the box's text on the dialog template, exactly
    const wchar_t* valueName; // the registry value the box is stored under
    boxField field;
    selectAllRule all;
    boxSection section;
};

constexpr size_t kHookOptionBoxCount = 26;

// Every option box once, in the dialog's layout order (section by section, column by column).
extern const hookOptionBox kHookOptionBoxes[kHookOptionBoxCount];

// The texts of the two section headings on the dialog.
extern const wchar_t kHookingSectionTitle[];
extern const wchar_t kExecutionSectionTitle[];

// The box stored under `valueName` (compared without regard to case, as the registry does),
// or null when no box is.
const hookOptionBox* findHookOptionBoxByValueName(const wchar_t* valueName);
// The box with the control id `id`, or null.
const hookOptionBox* findHookOptionBoxById(int id);
// The position of `box` in kHookOptionBoxes.
size_t hookOptionBoxIndex(const hookOptionBox& box);

// setAllOptionBoxes(state): TRUE when the box is set, with its new state in `result`;
// FALSE when the box is left as it is.
BOOL boxStateAfterSetAll(const hookOptionBox& box, UINT state, UINT& result);
// Select All, after setAllOptionBoxes(1): TRUE when the box is cleared again (`result` 0).
BOOL boxClearedAfterSelectAll(const hookOptionBox& box, UINT& result);

// The same three buttons on box states kept in table order (`states` has kHookOptionBoxCount
// entries). Reset also sets the log file text; see hookOptionsRoad.h.
void setAllHookOptionStates(UINT* states, UINT state);
void selectAllHookOptionStates(UINT* states);
void deselectAllHookOptionStates(UINT* states);
