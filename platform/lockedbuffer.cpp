#include "platform/lockedbuffer.h"

#include <cstring>
#include <new>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

enum class Refusal { None, Unsaid, Said };
Refusal gRefusal = Refusal::None;

std::size_t wholePages(std::size_t size) {
    long page = sysconf(_SC_PAGESIZE);
    std::size_t p = page > 0 ? static_cast<std::size_t>(page) : 4096;
    return (size + p - 1) / p * p;
}

} // namespace

LockedBuffer::LockedBuffer(std::size_t size) : size_(size), mapped_(wholePages(size ? size : 1)) {
    void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    madvise(data_, mapped_, MADV_DONTDUMP);
    // The kernel's mlock itself: a sanitizer's run-time makes the library's
    // call do nothing, which would leave the secret unlocked unnoticed.
    locked_ = syscall(SYS_mlock, data_, mapped_) == 0;
    if (!locked_ && gRefusal == Refusal::None)
        gRefusal = Refusal::Unsaid;
}

LockedBuffer::~LockedBuffer() {
    explicit_bzero(data_, mapped_);
    if (locked_)
        syscall(SYS_munlock, data_, mapped_);
    munmap(data_, mapped_);
}

bool LockedBuffer::refusedOnce() {
    if (gRefusal != Refusal::Unsaid)
        return false;
    gRefusal = Refusal::Said;
    return true;
}
