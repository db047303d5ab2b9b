// Feeds any bytes to the SCONFIG.CFG reader as the file's contents.

#include "settings/settingsfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void checkField(const char (&field)[128]) {
    std::size_t length = strnlen(field, sizeof field);
    if (length == sizeof field)
        std::abort(); // not terminated
    if (std::memchr(field, '\n', length) || std::memchr(field, '\r', length) ||
        std::memchr(field, ctrlZ, length))
        std::abort(); // a byte that text mode or the line rule should have taken
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (size == 0 || file == nullptr) {
        if (file)
            std::fclose(file);
        return 0;
    }
    ShellData record;
    std::memset(&record, 0x55, sizeof record);
    TextReader in(file);
    readSettingsFields(in, record);
    std::fclose(file);

    checkField(record.pgpPath);
    checkField(record.workPath);
    checkField(record.savePath);
    checkField(record.d_id);
    if (record.Public_Ring[0] != 0x55)
        std::abort(); // wrote outside the four fields
    return 0;
}
