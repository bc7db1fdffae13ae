#include <gtest/gtest.h>

#include "storage/CPersistMapStringToUInt.h"
#include "storage/CPersistStringArray.h"
#include "storage/readWriteSettingsToFile.h"

// The file back-end lists no names: the collections write their values into it but load nothing
// back from it.
TEST(PersistCollectionsFileBackEnd, ValuesAreWrittenButNothingIsLoaded)
{
    readWriteSettingsToFile settings; // no file name: nothing is written to disk

    CPersistMapStringToUInt map;
    map.SetAt(L"k", 7);
    map.save(nullptr, &settings, L"m");
    ASSERT_NE(nullptr, settings.findValue(L"[m]S0"));
    ASSERT_NE(nullptr, settings.findValue(L"[m]I0"));
    CPersistMapStringToUInt loadedMap;
    loadedMap.load(&settings, L"m");
    EXPECT_TRUE(loadedMap.IsEmpty());

    CPersistStringArray array;
    array.Add(L"text");
    array.save(nullptr, &settings, L"a");
    ASSERT_NE(nullptr, settings.findValue(L"[a]S0"));
    CPersistStringArray loadedArray;
    loadedArray.load(&settings, L"a");
    loadedArray.load(&settings, FALSE, L"a");
    EXPECT_TRUE(loadedArray.IsEmpty());
}
