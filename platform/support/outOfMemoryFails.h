#pragma once
// outOfMemoryFails: the one failure boundary of the public reads and writes (the rule is
// stated with the settings reader/writer, storage/readWriteSettings.h): an operation that runs
// out of memory gives its failure result instead of an exception. Only std::bad_alloc is
// caught. Any other exception is a fault of ours and passes on to the caller: a quiet false
// would hide it.
//
//     return outOfMemoryFails(false, [&] { return readItems(base, values); });
//
// The operation's own result is returned when it runs whole. What it changed before memory
// ran out stays changed: the operation keeps its own promise about that (a failed read leaves
// its target unchanged, and so on).
#include <new>
#include <utility>

template <typename Result, typename Operation> Result outOfMemoryFails(Result failure, Operation&& operation)
{
    try {
        return std::forward<Operation>(operation)();
    } catch (const std::bad_alloc&) {
        return failure;
    }
}
