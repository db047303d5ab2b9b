#ifndef PLATFORM_LOCKEDBUFFER_H
#define PLATFORM_LOCKEDBUFFER_H

#include <cstddef>

// Memory for secrets: pages of its own, locked so that they are never
// written to swap (as GnuPG's secure memory is), left out of core dumps,
// zeroed from the start, overwritten and given back when the buffer goes.
// Its size is fixed: what it holds never moves, so no copy is left behind.
// Where the system refuses the lock (RLIMIT_MEMLOCK) the memory is still
// given, and refusedOnce() tells the program, once, to say so.
class LockedBuffer {
public:
    explicit LockedBuffer(std::size_t size);
    ~LockedBuffer();
    LockedBuffer(const LockedBuffer&) = delete;
    LockedBuffer& operator=(const LockedBuffer&) = delete;

    char* data() { return data_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Whether its pages are locked in memory.
    bool locked() const { return locked_; }

    // True the first time it is asked after some buffer's lock was refused,
    // false ever after: where that is said once for the whole program.
    static bool refusedOnce();

private:
    char* data_ = nullptr;
    std::size_t size_;
    std::size_t mapped_ = 0;
    bool locked_ = false;
};

#endif
