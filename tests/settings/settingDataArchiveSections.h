#pragma once
// The general and profiler archive sections of every version, built by hand, byte by byte, from
// the sections' element tables (the version that brought each element), with every value away
// from its default. Nothing here comes from the code under test.
#include "settings/archiveCause.h"

#include <windows.h>

#include <string>

namespace vxtest {

// The symbol settings form of the newest version (0x10002), every value away from its default.
// asStored: as a store writes the values that a load of it leaves (every entry disabled, the
// lookup behaviour 3).
inline void addSymbolSettingsForm(archiveBytes& b, bool asStored)
{
    b.string(L"c:\\filePdb");
    b.dword(0x10002).dword(4);
    for (int i = 0; i < 4; ++i) {
        const std::wstring n = std::to_wstring(i);
        b.byte(asStored ? 0 : 1).string(L"c:\\fileDbg" + n + L"\\symsrv.dll").string(L"c:\\fileStore" + n);
        b.string(L"https://fileSymbols" + n).string(L"c:\\fileBin" + n);
    }
    b.dword(asStored ? 3 : 7);     // symbolServerLookupBehaviour (loads as 3)
    b.string(L"c:\\fileSymchk.exe"); // pathToSymChk
    b.byte(0);                     // collectDbgHelpDebugMessages
    b.byte(1);                     // useSymbolServerProxy
    b.string(L"fileProxy");        // symbolServerProxyName
    b.dword(3128);                 // symbolServerProxyPort
    b.dword(0);                    // allowModifyPDBSearchPath
    b.byte(1).byte(1).byte(0).byte(1).byte(0); // symEnvVarChosen ... symEnvVarSymCachePath
    b.byte(1);                     // debugTwlDbgHelpSymbolReader
    b.dword(1).byte(1).byte(0).byte(1).byte(0).byte(1).byte(0).byte(1); // the flag set
}

// One applicationToMonitorInfo form of version 4 with one child.
inline void addApplicationForm(archiveBytes& b)
{
    b.dword(4).string(L"c:\\fileApp.exe").dword(4).string(L"c:\\fileApp.dll");
    b.dword(2).string(L"fileChild.exe").string(L"fileChild.dll").dword(1); // the default application
    b.dword(1).dword(1);                                                   // list form, one record
    b.dword(2).string(L"fileChild.exe").string(L"fileChild.dll").dword(1);
}

// The general section of `version`, with the elements that files of that version hold.
// asStored: as a store writes what a load of it leaves (the symbol settings as above, the
// disallow flag beyond the names dropped, the first copies of the transfer values written as
// the second).
inline std::string generalSection(DWORD version, bool asStored = false)
{
    archiveBytes b;
    b.dword(version);
    if (version >= 7)
        b.dword(5).byte(0).string(L"fileHost").dword(0x0A0B0C0D).word(4242);
    b.dword(500000).dword(2000).dword(200).dword(300).dword(60).dword(60000); // worker values
    if (asStored) // the object holds one value each: the second copies'
        b.dword(21).dword(22).dword(23).dword(14).byte(1).byte(0).dword(222);
    else
        b.dword(11).dword(12).dword(13).dword(14).byte(0).byte(1).dword(111); // send values, delayed transfer
    b.dword(21).dword(22).dword(23).byte(1).byte(0).dword(222);               // the second copies
    b.dword(6).dword(7).byte(1).dword(11).dword(12).dword(3).dword(2);        // source display, editor
    b.byte(1).byte(0);                                                        // editInNew.., allowDiagnostics
    b.dword(0x00010203).dword(0x00040506).dword(0x00070809).dword(0x000A0B0C); // colours
    b.byte(0).byte(0);                                                        // collectEnabled, feedback..
    addSymbolSettingsForm(b, asStored);
    b.stringList({L"fileUi1.dll", L"fileUi2.dll"});
    if (asStored)
        b.uintList({1, 0});
    else
        b.uintList({1, 0, 1});
    b.stringList({L"fileStub.dll"});
    b.byte(1).qword(0x1111222233334444ull).qword(0x5555666677778888ull).dword(99);
    b.byte(0).byte(1).byte(1).string(L"fileFind");
    if (version >= 3)
        b.uintList({0, 1, 0});
    if (version >= 4) {
        b.dword(1);
        addApplicationForm(b);
    }
    if (version >= 3)
        b.byte(0).byte(0);
    if (version >= 6)
        b.string(L"c:\\fileIisDisk");
    if (version >= 8)
        b.string(L"c:\\fileDisk");
    if (version >= 9)
        b.string(L"c:\\fileWebRoot").string(L"fileIsapi.dll").string(L"fileW3wp.exe").byte(1);
    if (version >= 19)
        b.byte(1).byte(1).byte(1).byte(1);
    if (version >= 16)
        b.string(L"http://file/url").string(L"c:\\fileBrowser.exe");
    if (version >= 17) {
        b.string(L"c:\\fileWds.exe").string(L"c:\\fileWdsBrowser.exe").string(L"c:\\fileSite");
        b.string(L"/fileSite").string(L"http://file:1/").word(1234).dword(0);
    }
    if (version >= 20)
        b.dword(1);
    if (version >= 21)
        b.dword(0);
    if (version >= 23)
        b.dword(4);
    if (version >= 24)
        b.byte(1);
    if (version >= 25) {
        b.dword(1).dword(11);
        for (int set = 0; set < 4; ++set)
            b.dword(1).byte(1).byte(set == 0 ? 0 : 1).byte(1).byte(1).byte(1).byte(1).byte(set == 3 ? 0 : 1);
    }
    return b.bytes();
}

// The profiler section of `version`. The function timing method 2 is replaced by the default
// when it is loaded; asStored writes `storedPerformanceType` in its place.
inline std::string profilerSection(DWORD version, bool asStored = false, DWORD storedPerformanceType = 0)
{
    archiveBytes b;
    b.dword(version);
    for (DWORD colour = 0x101; colour <= 0x107; ++colour)
        b.dword(colour);
    if (version >= 2)
        b.dword(0); // displayExportConfirmationDialog
    b.byte(1).stringList({L"fileCollector"}).uintList({1}).uintList({0}).string(L"c:\\fileCache");
    b.dword(asStored ? storedPerformanceType : 2); // performanceType
    if (version >= 3)
        b.dword(6).byte(0x5A); // performanceTypeLine, the low byte of askedForTimingPreferences
    b.dword(250).dword(1).dword(0xFFFFFFFF).string(L"fileThread").byte(0).byte(1);
    if (version >= 4)
        b.byte(0).byte(1);
    return b.bytes();
}

} // namespace vxtest
