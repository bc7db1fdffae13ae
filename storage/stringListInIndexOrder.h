#pragma once
// A stored string list read back in the order of its stored indexes.
//
// The back-ends' readStringArray appends the entries of "[base]SS<index>" in whatever order the
// back-end walks its value names (the registry back-end: a hash map's order), so a list that
// belongs together with a list read by index (flags of each entry) would lose the pairing.
// This reader appends them in stored index order instead and gives each entry's index.
#include "storage/CPersistStubStringArray.h"
#include "storage/readWriteSettings.h"

#include <vector>

// Appends the stored entries of `base` to `list` in stored index order, and the stored index
// of each appended entry to `indexes`. Where the back-end cannot list value names, its own list
// read is used (which keeps the index order itself). As the other list reads, it trusts no
// index at or beyond the engine's maximum list length (getMaxArrayItems): such entries are
// left out, and no more than that many entries are appended.
void readStringListInIndexOrder(readWriteSettings& reader, const wchar_t* base, CPersistStubStringArray& list,
                                std::vector<unsigned long>& indexes);
