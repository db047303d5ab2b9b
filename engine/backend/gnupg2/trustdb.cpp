#include "engine/backend/gnupg2/trustdb.h"

#include "engine/io/files.h"

namespace pgpengine {
namespace {

// Every record is this long; the first is the version record.
const size_t kRecordSize = 40;
const int kVersionRecord = 1;
const int kTrustRecord = 12;
const unsigned char kDisabledFlag = 0x80;

// The record types of version 3 of the database: unused, version, hash
// table, hash list, trust, validity and free.
bool knownRecordType(int type) {
    return type == 0 || type == kVersionRecord || type == 10 || type == 11 ||
           type == kTrustRecord || type == 13 || type == 254;
}

std::string upperHex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace

std::optional<std::set<std::string>> disabledKeys(const std::string& trustdb) {
    if (!exists(trustdb))
        return std::set<std::string>{};
    auto data = readFile(trustdb);
    return data ? disabledKeysIn(*data) : std::nullopt;
}

std::optional<std::set<std::string>> disabledKeysIn(const std::string& data) {
    if (data.size() < kRecordSize || data.size() % kRecordSize != 0 ||
        data.compare(0, 5, "\x01gpg\x03", 5) != 0)
        return std::nullopt;
    std::set<std::string> disabled;
    for (size_t at = 0; at < data.size(); at += kRecordSize) {
        const int type = static_cast<unsigned char>(data[at]);
        if (!knownRecordType(type) || (type == kVersionRecord) != (at == 0))
            return std::nullopt;
        const auto ownerTrust = static_cast<unsigned char>(data[at + 22]);
        if (type == kTrustRecord && (ownerTrust & kDisabledFlag))
            disabled.insert(upperHex(data.substr(at + 2, 20)));
    }
    return disabled;
}

} // namespace pgpengine
