#pragma once
// Saves ended at random moments: the test program starts itself again as a child that saves
// two alternating contents to one file in a loop, and ends it with TerminateProcess at random
// moments, one child per end. After each end the test looks at the file.
//
// The child is this program started with the test's own argument, the file's path and the
// names of two events: "started" (set just before the first save) and "saved" (set after every
// save that returned true; it stays set across children). In the child the test's global
// environment calls runSavesUntilEnded before any test runs; the parent calls
// endSavesAtRandomMoments from its test.
#include <windows.h>

#include <functional>
#include <string>

namespace vxtest {

// In the child (the program started with `argument`): saves save(0), save(1), save(2) … to the
// path until the process is ended; never returns. Does nothing when the program was not started
// with `argument`. save(n, path) writes the content n % 2 and returns the save's result.
void runSavesUntilEnded(const wchar_t* argument, const std::function<bool(unsigned int, const std::wstring&)>& save);

// In the parent: `ends` times, starts the child on `path`, waits until it began saving, waits a
// random time of up to `longestWaitMicroseconds` and ends it (once a quarter of the ends saw no
// save return, the next child first waits for its first save). After each end, check(end,
// savedBefore) is called; savedBefore says whether any child's save had returned true before.
// False (with `problem` saying why) when a child could not be started or did not begin.
bool endSavesAtRandomMoments(const wchar_t* argument, const std::wstring& path, int ends,
                             unsigned int longestWaitMicroseconds,
                             const std::function<void(int end, bool savedBefore)>& check, std::string& problem);

} // namespace vxtest
