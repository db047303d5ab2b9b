#ifndef TESTS_UNIT_PLATFORM_LOCKEDMEMORY_H
#define TESTS_UNIT_PLATFORM_LOCKEDMEMORY_H

// What the kernel says of locked memory, for the tests that check where
// pass phrases are held: the engine's, Velum's and the locked buffers' own.
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

// The kilobytes of `pid`'s memory locked in RAM (VmLck); -1 when unknown.
inline long lockedKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmLck:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Whether locking a page leaves VmLck as it was, asked of the kernel as the
// programs ask it (they bypass the library's mlock, which a sanitizer's
// runtime turns into a no-op that reports success).
inline bool memoryLocksAreIgnored() {
    const size_t size = static_cast<size_t>(getpagesize());
    void* page = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return false;
    const long before = lockedKilobytes(getpid());
    const bool ignored = syscall(SYS_mlock, page, size) == 0 && lockedKilobytes(getpid()) == before;
    syscall(SYS_munlock, page, size);
    munmap(page, size);
    return ignored;
}

#endif
