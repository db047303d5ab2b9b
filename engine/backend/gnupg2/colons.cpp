#include "engine/backend/gnupg2/colons.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace pgpengine {
namespace {

std::vector<std::string> splitColons(const std::string& line) {
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
        size_t c = line.find(':', start);
        f.push_back(line.substr(start, c == std::string::npos ? std::string::npos : c - start));
        if (c == std::string::npos)
            break;
        start = c + 1;
    }
    f.resize(std::max<size_t>(f.size(), 20));
    return f;
}

// gpg writes a colon or other special byte in a user id as \xNN.
std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit(s[i + 2]) &&
            std::isxdigit(s[i + 3])) {
            out += static_cast<char>(std::strtol(s.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

KeySignature parseSignature(const std::vector<std::string>& f) {
    KeySignature s;
    s.check = f[1].empty() ? 0 : f[1][0];
    s.keyId = f[4];
    s.created = std::atol(f[5].c_str());
    s.userId = unescape(f[9]);
    s.sigClass = f[10];
    s.revocation = f[0] == "rev";
    return s;
}

} // namespace

std::string userIdAsParsed(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const char* named = c == '\0'   ? "\\0"
                            : c == '\b' ? "\\b"
                            : c == '\n' ? "\\n"
                            : c == '\v' ? "\\v"
                            : c == '\f' ? "\\f"
                            : c == '\r' ? "\\r"
                                        : nullptr;
        if (named)
            out += named;
        else
            out += c;
    }
    return out;
}

std::vector<KeyInfo> parseKeyList(const std::string& colons) {
    std::vector<KeyInfo> keys;
    std::istringstream in(colons);
    std::string line;
    bool inSubkey = false;
    bool fprSeen = false;
    while (std::getline(in, line)) {
        auto f = splitColons(line);
        const std::string& type = f[0];
        if (type == "pub" || type == "sec") {
            KeyInfo k;
            k.secret = type == "sec";
            k.validity = f[1].empty() ? '-' : f[1][0];
            k.bits = std::atoi(f[2].c_str());
            k.algorithm = std::atoi(f[3].c_str());
            k.keyId = f[4];
            k.created = std::atol(f[5].c_str());
            k.ownerTrust = f[8].empty() ? '-' : f[8][0];
            k.capabilities = f[11];
            keys.push_back(k);
            inSubkey = false;
            fprSeen = false;
        } else if (keys.empty()) {
            continue;
        } else if (type == "fpr" && !inSubkey && !fprSeen) {
            keys.back().fingerprint = f[9];
            fprSeen = true;
        } else if (type == "uid") {
            UserIdInfo u;
            u.validity = f[1].empty() ? '-' : f[1][0];
            u.revoked = u.validity == 'r';
            u.text = unescape(f[9]);
            keys.back().userIds.push_back(u);
            inSubkey = false;
        } else if (type == "sub" || type == "ssb") {
            inSubkey = true;
            if (f[11].find('e') != std::string::npos)
                keys.back().hasEncryptionSubkey = true;
        } else if ((type == "sig" || type == "rev") && !inSubkey) {
            if (keys.back().userIds.empty())
                keys.back().directSignatures.push_back(parseSignature(f));
            else
                keys.back().userIds.back().signatures.push_back(parseSignature(f));
        }
    }
    return keys;
}

} // namespace pgpengine
