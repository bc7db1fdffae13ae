#pragma once
// The Visual Studio installations of the machine: one record per installation and the
// process-wide list that owns them, sorted by version. Discovery fills the list on first use;
// the application empties it at exit, before the support heap goes.
#include "containers/CVector.h"
#include "platform/support/CNexorStubObject.h"
#include "platform/support/stubString.h"

#include <windows.h>

class visualStudioInfo : public CNexorStubObject {
public:
    visualStudioInfo() = default;
    // Copies every field.
    visualStudioInfo(const visualStudioInfo& other);
    visualStudioInfo& operator=(const visualStudioInfo&) = delete;

    // Sets debugHelpFolder from installFolder: the folder before "\Tools" followed by "\IDE"
    // (and, with testWindow, by the test tools' folder "\CommonExtensions\Microsoft\TestWindow\VsTest");
    // without "\Tools", the folder of the first devenv.exe found below installFolder, or empty.
    void deriveDebugHelpFolder(BOOL testWindow);
    // When debugHelpFolder contains "\Common", installFolder becomes the text before it.
    void deriveInstallFolder();
    // The product version of debugHelpFolder\dbgHelp.dll (every translation, the last text
    // found wins) into debugHelpVersion. TRUE when one was found; otherwise the field stays.
    BOOL readDebugHelpVersion();
    // TRUE when the folder (or its x64, remote debugger or debugger package sub-folder) holds a
    // dbgHelp.dll that is a valid x64 or x86 image. The record is not changed.
    BOOL isUsableDebugHelp() const;
    // TRUE when a dbgHelp.dll of this image kind (getImageKind) lies in debugHelpFolder, in its
    // remote debugger sub-folders, in the same folder outside "Program Files (x86)", or below
    // one of them; a copy found by the search below moves debugHelpFolder to its folder.
    BOOL hasDebugHelpOfKind(int kind);
    // Refreshes symbolCacheDir, symbolPath and symbolPathState from the installation's settings
    // file in the user's profile (empty when none is read).
    void readSymbolSettings();
    // "Visual Studio <version>", " (<year>)" when the year is known, then descriptionSuffix.
    stubString getDisplayName() const;

    const stubString& getVersion() const { return version; }
    const stubString& getInstallFolder() const { return installFolder; }
    const stubString& getDebugHelpFolder() const { return debugHelpFolder; }
    const stubString& getDebugHelpVersion() const { return debugHelpVersion; }
    const stubString& getDescriptionSuffix() const { return descriptionSuffix; }
    const stubString& getSymbolCacheDir() const { return symbolCacheDir; }
    const stubString& getSymbolPath() const { return symbolPath; }
    const stubString& getSymbolPathState() const { return symbolPathState; }
    void setVersion(const wchar_t* text) { version = text; }
    void setInstallFolder(const wchar_t* text) { installFolder = text; }
    void setDebugHelpFolder(const wchar_t* text) { debugHelpFolder = text; }
    void setDebugHelpVersion(const wchar_t* text) { debugHelpVersion = text; }
    void setDescriptionSuffix(const wchar_t* text) { descriptionSuffix = text; }

    stubString version;           // for example "14.0"
    stubString installFolder;     // the installation's folder
    stubString debugHelpFolder;   // the folder holding the installation's dbgHelp.dll
    stubString debugHelpVersion;  // product version text of that dbgHelp.dll
    stubString descriptionSuffix; // appended to the display name
    stubString symbolCacheDir;    // symbol settings from the installation's settings file
    stubString symbolPath;
    stubString symbolPathState;
};

// The release year of a Visual Studio version text ("14.0" is 2015); 0 for any text that is
// not exactly one of the known versions.
int getVersionYear(const wchar_t* version);

// The kind of executable image in a file: 16 for a DOS-style header (relocation table offset
// below 64 that is non-zero, or a new header not at 64), else 32 or 64 by the optional header's
// magic (0x10B, 0x20B). 0 for anything else, for a file that cannot be read whole, and for a
// file too short for the fields it needs.
int getImageKind(const wchar_t* path);
// The same test on bytes in memory.
int getImageKindOfBytes(const unsigned char* data, size_t bytes);

// The symbol settings of a settings file's text: the text between
// <PropertyValue name="NAME"> and the next </PropertyValue>, empty when either is missing.
stubString readSettingsProperty(const stubString& text, const wchar_t* name);

// The process-wide list; it owns its entries.
CStubVector<visualStudioInfo*>& visualStudioInstallations();

// Destroys and frees every entry and releases the list's pointer array; an empty list is left
// as it is.
void emptyVisualStudioInstallations();
