#include "engine/io/secret.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pgpengine {
namespace {

#if defined(__x86_64__)
#define VECTOR_REGISTERS_0_15                                                                      \
    "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",       \
        "xmm11", "xmm12", "xmm13", "xmm14", "xmm15"

__attribute__((target("sse2"))) void clearSseRegisters() {
    asm volatile("pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\t"
                 "pxor %%xmm3, %%xmm3\n\tpxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\t"
                 "pxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\tpxor %%xmm8, %%xmm8\n\t"
                 "pxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
                 "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\t"
                 "pxor %%xmm15, %%xmm15" ::
                     : VECTOR_REGISTERS_0_15);
}

// vzeroall empties the whole of registers 0-15, also where they are 512 bits wide.
__attribute__((target("avx"))) void clearAvxRegisters() {
    asm volatile("vzeroall" ::: VECTOR_REGISTERS_0_15);
}

// Registers 16-31, which the C library's AVX-512 string functions use.
__attribute__((target("avx512f"))) void clearAvx512UpperRegisters() {
    asm volatile("vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
                 "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
                 "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
                 "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
                 "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
                 "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
                 "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
                 "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31" ::
                     : "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23",
                       "xmm24", "xmm25", "xmm26", "xmm27", "xmm28", "xmm29", "xmm30", "xmm31");
}
#endif

// The C library copies and compares strings in the vector registers, where
// a pass phrase stays until something else overwrites it. Whatever saves the
// register file to memory (the dynamic linker binding a symbol on first call,
// the kernel delivering a signal) would leave a copy of it there.
void clearVectorRegisters() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f"))
        clearAvx512UpperRegisters();
    if (__builtin_cpu_supports("avx"))
        clearAvxRegisters();
    else
        clearSseRegisters();
#endif
}

// The bytes a SecretText maps: whole pages, at least kMaxPassphraseLength.
std::size_t mappedSize() {
    static const std::size_t size = [] {
        long page = sysconf(_SC_PAGESIZE);
        std::size_t p = page > 0 ? static_cast<std::size_t>(page) : 4096;
        return (kMaxPassphraseLength + p - 1) / p * p;
    }();
    return size;
}

// mlock and munlock as the kernel has them: a sanitizer's run-time makes
// the library's calls do nothing, which would leave a pass phrase unlocked
// in exactly the builds that test it.
bool lockPages(void* p, std::size_t size) {
    return syscall(SYS_mlock, p, size) == 0;
}
void unlockPages(void* p, std::size_t size) {
    syscall(SYS_munlock, p, size);
}

void warnUnlockedOnce() {
    static bool warned = false;
    if (warned)
        return;
    warned = true;
    fputs("pgp: Warning: the pass phrase cannot be locked in memory (RLIMIT_MEMLOCK is too "
          "low): it may be written to swap.\n",
          stderr);
}

// One byte of `fd`; false at its end or on an error.
bool readByte(int fd, char& c) {
    for (;;) {
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        return n == 1;
    }
}

} // namespace

SecretLine readSecretLine(int fd) {
    SecretLine line;
    bool any = false;
    bool carriageReturn = false; // held back: only a line end may follow it
    char c;
    while (readByte(fd, c)) {
        any = true;
        if (c == '\n')
            break;
        if (carriageReturn && !line.text.push_back('\r')) {
            line.kind = SecretLine::TooLong;
            line.text.clear();
            return line;
        }
        carriageReturn = c == '\r';
        if (!carriageReturn && !line.text.push_back(c)) {
            line.kind = SecretLine::TooLong;
            line.text.clear();
            return line;
        }
    }
    // A carriage return before the end belongs to the line end.
    line.kind = any ? SecretLine::Line : SecretLine::Nothing;
    return line;
}

SecretText::SecretText(std::string_view text) {
    for (char c : text.substr(0, kMaxPassphraseLength))
        push_back(c);
}

SecretText::SecretText(const SecretText& other) : SecretText(other.view()) {}

SecretText& SecretText::operator=(const SecretText& other) {
    if (this != &other) {
        clear();
        for (char c : other.view())
            push_back(c);
    }
    return *this;
}

SecretText::SecretText(SecretText&& other) noexcept
    : pages_(other.pages_), size_(other.size_), locked_(other.locked_) {
    other.pages_ = nullptr;
    other.size_ = 0;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        clear();
        pages_ = other.pages_;
        size_ = other.size_;
        locked_ = other.locked_;
        other.pages_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

SecretText::~SecretText() {
    clear();
}

bool SecretText::map() {
    guardSecrets();
    void* p =
        mmap(nullptr, mappedSize(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    pages_ = static_cast<char*>(p);
    madvise(pages_, mappedSize(), MADV_DONTDUMP);
    locked_ = lockPages(pages_, mappedSize());
    if (!locked_)
        warnUnlockedOnce();
    return true;
}

bool SecretText::push_back(char c) {
    if (size_ >= kMaxPassphraseLength || (!pages_ && !map()))
        return false;
    pages_[size_++] = c;
    return true;
}

void SecretText::pop_back() {
    if (size_ > 0)
        pages_[--size_] = '\0';
}

void SecretText::clear() {
    if (!pages_)
        return;
    explicit_bzero(pages_, mappedSize());
    if (locked_)
        unlockPages(pages_, mappedSize());
    munmap(pages_, mappedSize());
    pages_ = nullptr;
    size_ = 0;
    locked_ = false;
    clearVectorRegisters();
}

void wipe(SecretText& text) {
    text.clear();
}

void wipe(std::optional<SecretText>& text) {
    text.reset();
}

void wipe(std::string& text) {
    // Filling up to the capacity reaches every byte the buffer ever held
    // without reallocating it.
    text.assign(text.capacity(), '\0');
    explicit_bzero(text.data(), text.size());
    text.clear();
    clearVectorRegisters();
}

void wipe(std::optional<std::string>& text) {
    if (text)
        wipe(*text);
    text.reset();
}

void guardSecrets() {
    static bool guarded = false;
    if (guarded)
        return;
    guarded = true;
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    struct rlimit none;
    if (getrlimit(RLIMIT_CORE, &none) == 0) {
        none.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &none);
    }
}

std::optional<SecretText> takeFromEnvironment(const char* name, bool* tooLong) {
    char* value = getenv(name);
    if (!value)
        return std::nullopt;
    guardSecrets();
    std::size_t length = std::strlen(value);
    if (tooLong)
        *tooLong = length > kMaxPassphraseLength;
    std::optional<SecretText> taken(std::in_place, std::string_view(value, length));
    explicit_bzero(value, length);
    unsetenv(name);
    clearVectorRegisters();
    return taken;
}

} // namespace pgpengine
