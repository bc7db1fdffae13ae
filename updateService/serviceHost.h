#pragma once
// serviceHost: the registry update service under the service control manager, and the
// commands that install, start, stop and remove it.
//
// The service runs as its own process under LocalSystem; the control manager starts it with
// the command line "service --name <service> --pipe <pipe>" that install registers. It
// reports running once the pipe is served and stops on the stop and shutdown controls.
// Every command prints one line saying what happened and returns a process exit code
// (0 success).
namespace serviceHost {

// The name under which the service is installed when no other is given.
extern const wchar_t defaultServiceName[];

struct options {
    const wchar_t* serviceName = defaultServiceName;
    const wchar_t* pipeName = nullptr; // the default pipe when null
    bool manualStart = false;          // install: start on demand instead of at boot
};

int install(const options& given);
int uninstall(const options& given); // stops the service first when it runs
int start(const options& given);     // returns when the service runs
int stop(const options& given);      // returns when the service has stopped
// Runs as the service (the process the control manager started). Returns when it has stopped.
int runAsService(const options& given);

} // namespace serviceHost
