// Feeds any bytes to the PGPPASSFD reader as the descriptor's contents.

#include "engine/io/secret.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace pgpengine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const int fd = memfd_create("pgppassfd", 0);
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) != ssize_t(size))
        std::abort();
    lseek(fd, 0, SEEK_SET);
    SecretLine line = readSecretLine(fd);
    const size_t consumed = static_cast<size_t>(lseek(fd, 0, SEEK_CUR));

    const size_t end = text.find('\n');
    std::string first = text.substr(0, end);
    if (!first.empty() && first.back() == '\r')
        first.pop_back();
    // Never more than the longest pass phrase, a carriage return and one byte.
    if (consumed > kMaxPassphraseLength + 2)
        std::abort();
    switch (line.kind) {
    case SecretLine::Nothing:
        if (size != 0)
            std::abort();
        break;
    case SecretLine::Line:
        // The first line whole, and nothing after its end consumed.
        if (line.text.view() != first || first.size() > kMaxPassphraseLength)
            std::abort();
        if (consumed != (end == std::string::npos ? size : end + 1))
            std::abort();
        break;
    case SecretLine::TooLong:
        if (first.size() <= kMaxPassphraseLength || !line.text.empty())
            std::abort();
        break;
    }
    return 0;
}
