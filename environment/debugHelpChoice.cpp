#include "environment/debugHelpChoice.h"

#include "environment/discoveryFolders.h"
#include "environment/folderSearch.h"
#include "environment/visualStudioDiscovery.h"
#include "platform/support/outOfMemoryFails.h"

#include <memory>
#include <new>

const wchar_t kDebugHelp612Warning[] = L" (not recommended - problems with dbgHelp 6.12)";

namespace {

// The running program's folder with its final separator; empty when the program's path is not
// known (or has no separator).
stubString programFolder()
{
    const stubString file = discoveryFolders::getProgramFile();
    int last = file.ReverseFind(L'\\');
    if (last < 0)
        last = file.ReverseFind(L'/');
    return last < 0 ? stubString() : file.Left(last + 1);
}

void fillInstallations(const wchar_t* prefix, const wchar_t* product)
{
    CStubVector<visualStudioInfo*>& list = visualStudioInstallations();
    if (list.GetCount() != 0)
        return;
    findInstallationsInRegistry(list);
    if (list.GetCount() == 0)
        findInstallationsInProgramFiles(list);
    addSuppliedDebugHelpCopies(prefix, product, list);
}

void addCopies(const wchar_t* prefix, const wchar_t* product, CStubVector<visualStudioInfo*>& list)
{
    const stubString supplier = getSupplierText(prefix, product);
    const stubString programFolderPath = programFolder();
    unsigned int i = 0;
    while (i < list.GetCount()) {
        visualStudioInfo* entry = list.GetAt(i);
        entry->readSymbolSettings();
        // An entry without a debug help folder leaves the list; it goes once its copy is made.
        std::unique_ptr<visualStudioInfo> removed;
        if (entry->debugHelpFolder.IsEmpty()) {
            list.RemoveAt(i);
            removed.reset(entry);
        }
        // Without the program's own folder there is nothing shipped to look for: the name alone
        // would be looked up in the current folder, which is not the product's.
        const stubString shippedFolder = programFolderPath + L"dbgHelp\\vs" + entry->version;
        if (!programFolderPath.IsEmpty() && folderSearch::fileExists(shippedFolder + L"\\dbgHelp.dll")) {
            std::unique_ptr<visualStudioInfo> copy(new (std::nothrow) visualStudioInfo(*entry));
            if (copy) {
                copy->debugHelpFolder = shippedFolder;
                copy->readDebugHelpVersion();
                copy->descriptionSuffix = supplier;
                if (copy->isUsableDebugHelp() && list.InsertAt(i, copy.get()) == vectorSuccess) {
                    copy.release();
                    ++i;
                }
            }
        }
        if (removed)
            continue;
        ++i;
        if (entry->version.Compare(L"10.0") == 0 && entry->debugHelpVersion.Find(L"6.12.") >= 0)
            entry->descriptionSuffix = kDebugHelp612Warning;
    }
}

} // namespace

stubString getSupplierText(const wchar_t* prefix, const wchar_t* product)
{
    if (prefix == nullptr || product == nullptr)
        return stubString();
    stubString text = L" (Supplied by ";
    text += prefix;
    text += L" ";
    text += product;
    text += L")";
    return text;
}

void addSuppliedDebugHelpCopies(const wchar_t* prefix, const wchar_t* product, CStubVector<visualStudioInfo*>& list)
{
    outOfMemoryFails(false, [&] {
        addCopies(prefix, product, list);
        return true;
    });
}

void chooseDebugHelpLibrary(const wchar_t* prefix, const wchar_t* product, stubString& folder, stubString& description)
{
    const bool chosen = outOfMemoryFails(false, [&] {
        fillInstallations(prefix, product);
        folder.Empty();
        description.Empty();
        const CStubVector<visualStudioInfo*>& list = visualStudioInstallations();
        const unsigned int count = list.GetCount();
        if (count == 0)
            return true;
        const visualStudioInfo* chosen = list.GetAt(count - 1);
        const visualStudioInfo* before = count > 1 ? list.GetAt(count - 2) : nullptr;
        if (before != nullptr && before->version.Compare(chosen->version) == 0 &&
            chosen->descriptionSuffix.Find(L"Supplied by ") < 0 && before->descriptionSuffix.Find(L"Supplied by ") >= 0)
            chosen = before;
        folder = chosen->debugHelpFolder;
        description = chosen->getDisplayName();
        return true;
    });
    if (!chosen) {
        folder.Empty();
        description.Empty();
    }
}

UINT getVisualStudioInstallationCount(const wchar_t* prefix, const wchar_t* product)
{
    outOfMemoryFails(false, [&] {
        fillInstallations(prefix, product);
        return true;
    });
    return visualStudioInstallations().GetCount();
}
