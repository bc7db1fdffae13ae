#include "platform/serviceHelper/profileCopyRoute.h"

#include "platform/serviceHelper/updateServiceProtocol.h"
#include "platform/support/uniqueHandle.h"

#include <atomic>

namespace {

INIT_ONCE administratorQuestion = INIT_ONCE_STATIC_INIT;
BOOL systemAnswer = FALSE; // written once, under administratorQuestion
std::atomic<int> answerForProcess{-1};
std::atomic<const wchar_t*> pipeForProcess{nullptr};

BOOL CALLBACK askOnce(PINIT_ONCE, PVOID, PVOID*)
{
    systemAnswer = profileCopyRoute::askShell(L"shell32.dll", "IsUserAnAdmin");
    return TRUE;
}

} // namespace

BOOL profileCopyRoute::askShell(const wchar_t* library, const char* function)
{
    HMODULE module = GetModuleHandleW(library);
    uniqueModule loaded;
    if (module == nullptr) {
        loaded.reset(LoadLibraryW(library));
        module = loaded.get();
    }
    if (module == nullptr)
        return FALSE;
    typedef BOOL(WINAPI * isUserAnAdminFunction)();
    const isUserAnAdminFunction ask =
        reinterpret_cast<isUserAnAdminFunction>(reinterpret_cast<void*>(GetProcAddress(module, function)));
    return ask == nullptr ? TRUE : (ask() ? TRUE : FALSE);
}

BOOL profileCopyRoute::isUserAnAdministrator()
{
    const int set = answerForProcess.load();
    if (set == TRUE || set == FALSE)
        return set;
    InitOnceExecuteOnce(&administratorQuestion, askOnce, nullptr, nullptr);
    return systemAnswer;
}

const wchar_t* profileCopyRoute::getServicePipeName()
{
    const wchar_t* set = pipeForProcess.load();
    return set != nullptr ? set : updateServiceProtocol::defaultPipeName;
}

void profileCopyRoute::setAdministratorAnswerForProcess(int answer)
{
    answerForProcess.store(answer == TRUE || answer == FALSE ? answer : -1);
}

void profileCopyRoute::setServicePipeNameForProcess(const wchar_t* pipeName)
{
    pipeForProcess.store(pipeName);
}
