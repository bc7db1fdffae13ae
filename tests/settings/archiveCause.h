#pragma once
// What an archive operation raised: the cause of its CArchiveException, or -1 when it raised
// none; for the tests that expect a load to end in a given cause.
#include "settings/archiveBytes.h"

namespace vxtest {

template <class Operation> int archiveCause(Operation operation)
{
    try {
        operation();
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return -1;
}

// loadArchive over the bytes; the cause of the CArchiveException that load(CArchive&) raised,
// -1 when none.
template <class Load> int loadCause(const ArchiveScratchFile& scratch, const std::string& bytes, Load load)
{
    return archiveCause([&] { loadArchive(scratch, bytes, load); });
}

} // namespace vxtest
