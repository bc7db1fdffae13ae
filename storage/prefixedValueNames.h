#pragma once
// prefixedValueNames: the one walk over the stored value names that begin with a prefix, for
// the collections and list readers that find their entries by name (CPersistStringArray,
// CPersistMapStringToUInt, the registry back-end's unsigned arrays, string lists read in
// index order).
//
// The names are listed once, with enumValueNames into a name map (block size 10), and walked
// in the map's iteration order, which shows in the order of what a reader appends. Only the
// registry back-end lists names; the file back-end and the registry copy list none
// (listed() false).
#include "containers/hashMap.h"
#include "platform/support/stubString.h"
#include "storage/readWriteSettings.h"
#include "storage/valueName.h"

class prefixedValueNames {
public:
    // Lists the names that begin with prefix (nothing when the prefix could not be made).
    prefixedValueNames(readWriteSettings& settings, const valueName& prefix);
    prefixedValueNames(const prefixedValueNames&) = delete;
    prefixedValueNames& operator=(const prefixedValueNames&) = delete;

    // Whether the reader listed its names, every one of them kept.
    bool listed() const { return listed_; }
    unsigned int count() const { return names_.GetCount(); }

    // visit(const stubString& name) for every name.
    template <typename Visit> void forEach(Visit visit) const
    {
        for (HASHMAP_POSITION position = names_.GetStartPosition(); position != nullptr;) {
            const stubString* name = nullptr;
            const stubString* same = nullptr;
            names_.GetNextAssoc(position, name, same);
            visit(*name);
        }
    }
    // visit(const stubString& name, unsigned int index) for every name that is the prefix and
    // an index (valueName::indexAfter); other names are passed over.
    template <typename Visit> void forEachIndexed(Visit visit) const
    {
        forEach([&](const stubString& name) {
            unsigned int index = 0;
            if (valueName::indexAfter(name, prefix_, index))
                visit(name, index);
        });
    }

private:
    const valueName& prefix_; // the caller's, which outlives the walk
    readWriteSettings::valueNameMap names_{10};
    bool listed_ = false;
};
