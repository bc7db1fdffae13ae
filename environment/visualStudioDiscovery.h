#pragma once
// Finding the Visual Studio installations of the machine: from the registry (the version keys
// that name their debug help library, and the application capabilities of the 2017 and later
// installations) and, when the registry names none, from the folders below Program Files.
// Only installations with a usable debug help library are added. Missing keys, values,
// folders and files only mean fewer installations; nothing is reported.
#include "environment/visualStudioInfo.h"

#include <vector>

// One row of the program files folder table: a folder below Program Files, the version it
// holds and, from 15.0 on, the sub-folder of an edition ("2017\Community"; empty before).
struct programFilesFolder {
    stubString folderName;
    stubString version;
    stubString subFolder;
};

// The 72 rows, in the order they are looked at.
const std::vector<programFilesFolder>& programFilesFolders();

// Adds the installations that HKEY_LOCAL_MACHINE\Software\[Wow6432Node\]Microsoft names, then
// sorts the whole list by version.
void findInstallationsInRegistry(CStubVector<visualStudioInfo*>& list);
// Adds the installations found below the program files folders (64-bit, then 32-bit), in the
// table's order; the list is not sorted afterwards.
void findInstallationsInProgramFiles(CStubVector<visualStudioInfo*>& list);
// Adds the installation of `version` in `folder` when it has a usable debug help library.
void addInstallationFromFolder(const wchar_t* version, const wchar_t* folder, CStubVector<visualStudioInfo*>& list);
// Ascending by version read as a number (a version that does not read as one counts as 0).
void sortInstallationsByVersion(CStubVector<visualStudioInfo*>& list);
