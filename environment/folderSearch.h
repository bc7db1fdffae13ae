#pragma once
// File system questions of the development environment discovery: whether a file or a folder
// exists, and a depth-first search for a file below a folder. The search does not enter
// reparse points (junctions and symbolic links, which can lead back above the start or to
// another volume) and goes at most maxSearchDepth folders deep, so it always ends.
#include "platform/support/stubString.h"

#include <windows.h>

#include <functional>

class folderSearch {
public:
    // How many folders below the start the search enters at most.
    static const int maxSearchDepth = 24;

    // TRUE when path names an existing file (not a folder).
    static BOOL fileExists(const wchar_t* path);
    // TRUE when path names an existing folder.
    static BOOL folderExists(const wchar_t* path);

    // The full path of the first file below `folder` (its own files included) that `accept`
    // takes, visiting the entries of each folder in the order the file system lists them and
    // entering each sub-folder when it is met ("." and ".." skipped). `accept` gets the full
    // path and the file's name. TRUE with `found` set when one was accepted; otherwise `found`
    // is left as it was.
    static BOOL findFile(const stubString& folder,
                         const std::function<bool(const stubString& path, const wchar_t* name)>& accept,
                         stubString& found);

    // The folder part of a path: the text before its last '\' (the path itself without one).
    static stubString folderOf(const stubString& path);
};
