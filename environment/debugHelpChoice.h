#pragma once
// The choice of a debug help library (dbgHelp.dll) among the Visual Studio installations of
// the machine and the copies the product ships below its own folder (dbgHelp\vs<version>\):
// the newest version's library, the shipped copy before the installation's own.
//
// The process-wide installation list is filled by the first question that finds it empty:
// from the registry, else from the program files folders, then the shipped copies are added
// (so the supplier texts of the copies are those of the first question that filled it). An
// empty result is not remembered: every later question looks again.
#include "environment/visualStudioInfo.h"

// " (Supplied by <prefix> <product>)"; empty when either is null.
stubString getSupplierText(const wchar_t* prefix, const wchar_t* product);
// The text appended to a Visual Studio 10.0 whose debug help library is a 6.12 version.
extern const wchar_t kDebugHelp612Warning[];

// The chosen library's folder and the installation's display name (both empty when there is
// no installation).
void chooseDebugHelpLibrary(const wchar_t* prefix, const wchar_t* product, stubString& folder, stubString& description);
// How many entries the list holds (filling it first when it is empty).
UINT getVisualStudioInstallationCount(const wchar_t* prefix, const wchar_t* product);
// Reads every entry's symbol settings, drops the entries without a debug help folder and puts
// a usable shipped copy of each version directly in front of the entry it was made from.
void addSuppliedDebugHelpCopies(const wchar_t* prefix, const wchar_t* product, CStubVector<visualStudioInfo*>& list);
