#include "engine/packets/armor.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>

namespace pgpengine {
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

const uint32_t kCrc24Init = 0xB704CE;

// CRC-24 four bytes at a step ("slicing"): the register is kept in the top
// 24 bits of a 32-bit word, and table k holds what a byte value gives when k
// more bytes follow it, so that a message of any size is checked at the
// speed it is read.
struct Crc24Tables {
    uint32_t t[4][256];
    Crc24Tables() {
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t crc = b << 16;
            for (int i = 0; i < 8; ++i) {
                crc <<= 1;
                if (crc & 0x1000000)
                    crc ^= 0x1864CFB;
            }
            t[0][b] = (crc & 0xFFFFFF) << 8;
        }
        for (int k = 1; k < 4; ++k)
            for (int b = 0; b < 256; ++b)
                t[k][b] = (t[k - 1][b] << 8) ^ t[0][t[k - 1][b] >> 24];
    }
};
const Crc24Tables kCrc24;

uint32_t crc24Update(uint32_t crc, const char* data, size_t n) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    uint32_t c = crc << 8;
    for (; n >= 4; n -= 4, p += 4) {
        c ^= (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        c = kCrc24.t[3][c >> 24] ^ kCrc24.t[2][(c >> 16) & 0xFF] ^ kCrc24.t[1][(c >> 8) & 0xFF] ^
            kCrc24.t[0][c & 0xFF];
    }
    for (; n > 0; --n, ++p)
        c = (c << 8) ^ kCrc24.t[0][(c >> 24) ^ *p];
    return (c >> 8) & 0xFFFFFF;
}

uint32_t crc24(const std::string& data) {
    return crc24Update(kCrc24Init, data.data(), data.size());
}

// Appends the radix-64 of `n` bytes at `data` to `out`.
void appendBase64(const char* data, size_t n, std::string& out) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 2 < n; i += 3) {
        uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        for (int s = 18; s >= 0; s -= 6)
            out += kAlphabet[(v >> s) & 63];
    }
    if (i < n) {
        uint32_t v = p[i] << 16;
        if (i + 1 < n)
            v |= p[i + 1] << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
}

std::string base64Encode(const std::string& data) {
    std::string out;
    appendBase64(data.data(), data.size(), out);
    return out;
}

void trimInPlace(std::string& s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
}

std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// Radix-64 digits of every byte: 0..63, kSkip for blanks, kPad for '=',
// kBad for the rest.
enum : signed char { kSkip = -1, kPad = -2, kBad = -3 };

struct DigitTable {
    signed char value[256];
    DigitTable() {
        for (auto& v : value)
            v = kBad;
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
        for (unsigned char c : {'\n', '\r', ' ', '\t'})
            value[c] = kSkip;
        value[static_cast<unsigned char>('=')] = kPad;
    }
};
const DigitTable kDigits;

// Decodes radix-64 a piece at a time; padding ends the data.
class Base64 {
public:
    // Appends what `text` decodes to; false on a character outside radix-64.
    bool feed(const char* text, size_t n, std::string& out) {
        size_t i = 0;
        while (i < n && !ended_) {
            if (bits_ == 0)
                i = feedQuads(text, i, n, out);
            if (i == n)
                break;
            signed char v = kDigits.value[static_cast<unsigned char>(text[i++])];
            if (v == kPad) {
                ended_ = true;
            } else if (v == kBad) {
                return false;
            } else if (v != kSkip) {
                acc_ = (acc_ << 6) | static_cast<uint32_t>(v);
                bits_ += 6;
                if (bits_ >= 8) {
                    bits_ -= 8;
                    out += static_cast<char>((acc_ >> bits_) & 0xFF);
                }
            }
        }
        return true;
    }
    bool ended() const { return ended_; }

private:
    // Four digits at a time while they are all digits (the body of every
    // line): three bytes each; the position of the first one that is not.
    static size_t feedQuads(const char* text, size_t i, size_t n, std::string& out) {
        const size_t start = out.size();
        out.resize(start + (n - i) / 4 * 3);
        char* w = &out[0] + start;
        for (; i + 4 <= n; i += 4) {
            const signed char a = kDigits.value[static_cast<unsigned char>(text[i])];
            const signed char b = kDigits.value[static_cast<unsigned char>(text[i + 1])];
            const signed char c = kDigits.value[static_cast<unsigned char>(text[i + 2])];
            const signed char d = kDigits.value[static_cast<unsigned char>(text[i + 3])];
            if ((a | b | c | d) < 0)
                break;
            const uint32_t v = (static_cast<uint32_t>(a) << 18) | (static_cast<uint32_t>(b) << 12) |
                               (static_cast<uint32_t>(c) << 6) | static_cast<uint32_t>(d);
            *w++ = static_cast<char>(v >> 16);
            *w++ = static_cast<char>(v >> 8);
            *w++ = static_cast<char>(v);
        }
        out.resize(static_cast<size_t>(w - out.data()));
        return i;
    }

    uint32_t acc_ = 0;
    int bits_ = 0;
    bool ended_ = false;
};

bool isBeginLine(const std::string& line) {
    const std::string begin = "-----BEGIN PGP ";
    return line.size() >= begin.size() + 5 && line.compare(0, begin.size(), begin) == 0 &&
           line.compare(line.size() - 5, 5, "-----") == 0;
}

} // namespace

std::optional<std::string> base64Decode(const std::string& text) {
    std::string out;
    Base64 decoder;
    if (!decoder.feed(text.data(), text.size(), out))
        return std::nullopt;
    return out;
}

// The body of one block: lines up to the checksum line or the END line.
class ArmorReader::Decoder : public ByteSource {
public:
    explicit Decoder(LineReader& lines) : lines_(lines) {}
    bool cutOff() const { return cutOff_; }
    size_t read(char* buf, size_t n) override {
        while (pending_.size() - used_ < n && !ended_)
            decodeLine();
        size_t got = std::min(n, pending_.size() - used_);
        std::memcpy(buf, pending_.data() + used_, got);
        used_ += got;
        if (used_ == pending_.size()) {
            pending_.clear();
            used_ = 0;
        }
        return got;
    }

private:
    void decodeLine() {
        std::string& line = line_; // one buffer for every line
        if (!lines_.next(line)) {
            // The text ends before the block's checksum or END line.
            cutOff_ = true;
            fail();
            ended_ = true;
            return;
        }
        trimInPlace(line);
        if (!line.empty() && line[0] == '=') {
            checkSum(line.substr(1));
            ended_ = true;
            return;
        }
        // After the padding only the checksum line may come.
        if (line.rfind("-----END PGP ", 0) == 0 || base64_.ended()) {
            ended_ = true;
            return;
        }
        if (used_ > 0) {
            pending_.erase(0, used_);
            used_ = 0;
        }
        size_t before = pending_.size();
        if (!base64_.feed(line.data(), line.size(), pending_)) {
            fail();
            ended_ = true;
        }
        crc_ = crc24Update(crc_, pending_.data() + before, pending_.size() - before);
    }

    // The "=XXXX" line: the CRC-24 of the decoded bytes. A block without
    // one is read as it stands.
    void checkSum(const std::string& digits) {
        std::string sum;
        Base64 decoder;
        if (!decoder.feed(digits.data(), digits.size(), sum) || sum.size() != 3) {
            fail();
            return;
        }
        uint32_t given = (static_cast<uint32_t>(static_cast<unsigned char>(sum[0])) << 16) |
                         (static_cast<uint32_t>(static_cast<unsigned char>(sum[1])) << 8) |
                         static_cast<unsigned char>(sum[2]);
        if (given != crc_)
            fail();
    }

    LineReader& lines_;
    Base64 base64_;
    std::string line_;
    std::string pending_;
    size_t used_ = 0;
    bool ended_ = false;
    bool cutOff_ = false;
    uint32_t crc_ = kCrc24Init;
};

ArmorReader::ArmorReader(ByteSource& text) : lines_(text) {}
ArmorReader::~ArmorReader() = default;

bool ArmorReader::find(const std::string& label) {
    decoder_.reset();
    std::string line;
    while (lines_.next(line)) {
        trimInPlace(line);
        if (!isBeginLine(line))
            continue;
        const size_t prefix = std::string("-----BEGIN PGP ").size();
        label_ = line.substr(prefix, line.size() - prefix - 5);
        if (!label.empty() && label_ != label)
            continue;
        if (label_ != "SIGNED MESSAGE") {
            // Header lines end at the first empty line.
            while (lines_.next(line) && !trimRight(line).empty()) {
            }
        }
        decoder_ = std::make_unique<Decoder>(lines_);
        return true;
    }
    return false;
}

bool ArmorReader::cutOff() const {
    return decoder_ && decoder_->cutOff();
}

ByteSource& ArmorReader::data() {
    static const std::string none;
    static StringSource nothing(none);
    if (!decoder_ || label_ == "SIGNED MESSAGE")
        return nothing;
    return *decoder_;
}

std::optional<ArmorBlock> findArmor(const std::string& text, const std::string& label) {
    StringSource in(text);
    ArmorReader reader(in);
    if (!reader.find(label))
        return std::nullopt;
    ArmorBlock block;
    block.label = reader.label();
    if (block.label == "SIGNED MESSAGE")
        return block;
    block.data = readUpTo(reader.data(), text.size());
    if (reader.data().failed())
        return std::nullopt;
    return block;
}

std::optional<std::string> findArmorInFile(const std::string& path, const std::string& label,
                                           size_t maxBytes) {
    FileSource in(path);
    ArmorReader reader(in);
    if (!in.isOpen() || !reader.find(label))
        return std::nullopt;
    std::string data = readUpTo(reader.data(), maxBytes + 1);
    if (reader.data().failed() || data.size() > maxBytes)
        return std::nullopt;
    return data;
}

bool armorStream(ByteSource& data, const std::string& label,
                 const std::function<bool(const std::string&)>& sink) {
    if (!sink("-----BEGIN PGP " + label + "-----\n\n"))
        return false;
    // 48 bytes make one line of 64 characters: a piece of whole lines
    // encodes as the same lines the whole data would.
    const size_t kLineBytes = 48;
    std::string piece(kLineBytes * 1024, '\0'), text;
    uint32_t crc = kCrc24Init;
    for (;;) {
        size_t have = 0;
        while (have < piece.size())
            if (size_t got = data.read(&piece[have], piece.size() - have))
                have += got;
            else
                break;
        if (have == 0)
            break;
        crc = crc24Update(crc, piece.data(), have);
        // The buffers are reused: nothing is allocated piece by piece.
        text.clear();
        for (size_t i = 0; i < have; i += kLineBytes) {
            appendBase64(piece.data() + i, std::min(kLineBytes, have - i), text);
            text.push_back('\n');
        }
        if (!sink(text))
            return false;
        if (have < piece.size())
            break;
    }
    if (data.failed())
        return false;
    std::string crcBytes = {static_cast<char>(crc >> 16), static_cast<char>(crc >> 8),
                            static_cast<char>(crc)};
    return sink("=" + base64Encode(crcBytes) + "\n-----END PGP " + label + "-----\n");
}

std::string armor(const std::string& data, const std::string& label) {
    std::string encoded = base64Encode(data);
    std::string out = "-----BEGIN PGP " + label + "-----\n\n";
    for (size_t i = 0; i < encoded.size(); i += 64)
        out += encoded.substr(i, 64) + "\n";
    uint32_t crc = crc24(data);
    std::string crcBytes = {static_cast<char>(crc >> 16), static_cast<char>(crc >> 8),
                            static_cast<char>(crc)};
    out += "=" + base64Encode(crcBytes) + "\n";
    out += "-----END PGP " + label + "-----\n";
    return out;
}

} // namespace pgpengine
