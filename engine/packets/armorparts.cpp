#include "engine/packets/armorparts.h"

#include "engine/packets/source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pgpengine {
namespace {

const std::string kBegin = "-----BEGIN PGP ";
const std::string kEnd = "-----END PGP ";
const std::string kDashes = "-----";

struct Line {
    std::string text; // without its line end
    size_t start = 0; // offset of the line in the text
    size_t next = 0;  // offset of the line after it
};

std::vector<Line> linesOf(const std::string& text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl;
        Line l;
        l.text = text.substr(pos, end - pos);
        while (!l.text.empty() &&
               (l.text.back() == '\r' || l.text.back() == ' ' || l.text.back() == '\t'))
            l.text.pop_back();
        l.start = pos;
        l.next = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(l);
        pos = l.next;
    }
    return lines;
}

// The label of an armour BEGIN or END line ("MESSAGE", "MESSAGE, PART 01/02").
std::optional<std::string> labelOf(const std::string& line, const std::string& prefix) {
    if (line.size() < prefix.size() + kDashes.size() ||
        line.compare(0, prefix.size(), prefix) != 0 ||
        line.compare(line.size() - kDashes.size(), kDashes.size(), kDashes) != 0)
        return std::nullopt;
    return line.substr(prefix.size(), line.size() - prefix.size() - kDashes.size());
}

// "MESSAGE, PART 02/03" -> MESSAGE, 2, 3.
bool partLabel(const std::string& label, std::string& base, int& number, int& total) {
    auto comma = label.find(", PART ");
    if (comma == std::string::npos)
        return false;
    base = label.substr(0, comma);
    return std::sscanf(label.c_str() + comma + 7, "%d/%d", &number, &total) == 2 && number >= 1 &&
           total >= number;
}

std::string partName(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// One armour block taken to pieces.
struct Pieces {
    std::string label;
    std::vector<std::string> headers;
    std::vector<std::string> body; // radix-64 lines
    std::string checksum;          // the "=XXXX" line, when there is one
};

std::optional<Pieces> piecesOf(const std::string& block) {
    std::vector<Line> lines = linesOf(block);
    size_t i = 0;
    while (i < lines.size() && !labelOf(lines[i].text, kBegin))
        ++i;
    if (i == lines.size())
        return std::nullopt;
    Pieces p;
    p.label = *labelOf(lines[i].text, kBegin);
    for (++i; i < lines.size() && !lines[i].text.empty(); ++i)
        p.headers.push_back(lines[i].text);
    for (++i; i < lines.size(); ++i) {
        const std::string& t = lines[i].text;
        if (labelOf(t, kEnd))
            return p;
        if (!t.empty() && t[0] == '=')
            p.checksum = t;
        else if (!t.empty())
            p.body.push_back(t);
    }
    return std::nullopt; // no END line
}

} // namespace

std::vector<std::string> splitArmor(const std::string& block, int lines) {
    auto p = lines > 0 ? piecesOf(block) : std::nullopt;
    if (!p || p->label == "SIGNED MESSAGE" || p->body.size() <= static_cast<size_t>(lines))
        return {block};
    size_t total = (p->body.size() + lines - 1) / lines;
    std::vector<std::string> parts;
    for (size_t n = 0; n < total; ++n) {
        std::string label = p->label + ", PART " + partName(static_cast<int>(n + 1)) + "/" +
                            partName(static_cast<int>(total));
        std::string part = kBegin + label + kDashes + "\n";
        if (n == 0)
            for (const auto& h : p->headers)
                part += h + "\n";
        part += "\n";
        for (size_t k = n * lines; k < (n + 1) * lines && k < p->body.size(); ++k)
            part += p->body[k] + "\n";
        if (n + 1 == total && !p->checksum.empty())
            part += p->checksum + "\n";
        part += kEnd + label + kDashes + "\n";
        parts.push_back(part);
    }
    return parts;
}

std::optional<ArmorPart> findArmorPart(const std::string& text, int number) {
    std::vector<Line> lines = linesOf(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        auto label = labelOf(lines[i].text, kBegin);
        std::string base;
        int n = 0, total = 0;
        if (!label || !partLabel(*label, base, n, total) || n != number)
            continue;
        for (size_t j = i + 1; j < lines.size(); ++j)
            if (labelOf(lines[j].text, kEnd) == label)
                return ArmorPart{n, total,
                                 text.substr(lines[i].start, lines[j].next - lines[i].start)};
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> joinArmorParts(const std::vector<std::string>& parts) {
    if (parts.empty())
        return std::nullopt;
    std::string label, joined, checksum;
    std::vector<std::string> headers;
    for (size_t n = 0; n < parts.size(); ++n) {
        auto p = piecesOf(parts[n]);
        std::string base;
        int number = 0, total = 0;
        if (!p || !partLabel(p->label, base, number, total) || number != static_cast<int>(n + 1) ||
            total != static_cast<int>(parts.size()))
            return std::nullopt;
        if (n == 0) {
            label = base;
            headers = p->headers;
        }
        for (const auto& l : p->body)
            joined += l + "\n";
        if (!p->checksum.empty())
            checksum = p->checksum;
    }
    std::string out = kBegin + label + kDashes + "\n";
    for (const auto& h : headers)
        out += h + "\n";
    out += "\n" + joined;
    if (!checksum.empty())
        out += checksum + "\n";
    return out + kEnd + label + kDashes + "\n";
}

std::vector<std::string> armorBlocks(const std::string& text) {
    std::vector<std::string> blocks;
    std::vector<Line> lines = linesOf(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        auto label = labelOf(lines[i].text, kBegin);
        if (!label)
            continue;
        // A clear-signed text ends with its signature's END line.
        std::string endLabel = *label == "SIGNED MESSAGE" ? "SIGNATURE" : *label;
        for (size_t j = i + 1; j < lines.size(); ++j) {
            if (labelOf(lines[j].text, kEnd) == endLabel) {
                blocks.push_back(text.substr(lines[i].start, lines[j].next - lines[i].start));
                i = j;
                break;
            }
        }
    }
    return blocks;
}

namespace {

const size_t kMaxPartLine = 4096; // a longer line comes in pieces

void trimLineEnd(std::string& line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
}

} // namespace

std::map<int, uint64_t> armorPartOffsets(ByteSource& text) {
    std::map<int, uint64_t> found;
    std::map<std::string, std::pair<int, uint64_t>> open; // by label: number, offset
    std::map<int, bool> seen;
    LineReader lines(text, kMaxPartLine);
    std::string line;
    for (uint64_t at = 0; lines.next(line); at = lines.consumed()) {
        trimLineEnd(line);
        if (auto end = labelOf(line, kEnd)) {
            auto it = open.find(*end);
            if (it != open.end()) {
                found[it->second.first] = it->second.second;
                open.erase(it);
            }
            continue;
        }
        auto label = labelOf(line, kBegin);
        std::string base;
        int n = 0, total = 0;
        if (!label || !partLabel(*label, base, n, total) || seen[n])
            continue;
        seen[n] = true;
        open[*label] = {n, at};
    }
    return found;
}

std::vector<std::pair<uint64_t, uint64_t>> armorBlockSpans(ByteSource& text) {
    // A block runs from its BEGIN line to the first END line of its label
    // (a clear-signed text to its signature's). Those begun inside a block
    // count only when it never ends, so they wait, each with its own end
    // once seen, until the first one open ends or the text does.
    struct Candidate {
        uint64_t begin = 0, end = 0;
        std::string endLabel;
        bool ended = false;
    };
    const size_t kMaxWaiting = 1 << 16;
    std::vector<Candidate> waiting;
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    LineReader lines(text, kMaxPartLine);
    std::string line;
    for (uint64_t at = 0; lines.next(line); at = lines.consumed()) {
        trimLineEnd(line);
        if (auto end = labelOf(line, kEnd)) {
            for (auto& c : waiting)
                if (!c.ended && c.endLabel == *end) {
                    c.ended = true;
                    c.end = lines.consumed();
                }
            if (!waiting.empty() && waiting.front().ended) {
                spans.emplace_back(waiting.front().begin, waiting.front().end);
                waiting.clear();
            }
        } else if (auto label = labelOf(line, kBegin); label && waiting.size() < kMaxWaiting) {
            waiting.push_back({at, 0, *label == "SIGNED MESSAGE" ? "SIGNATURE" : *label, false});
        }
    }
    // The first one open never ended: the next that did is a block, and so on.
    for (size_t i = 0; i < waiting.size(); ++i) {
        if (!waiting[i].ended)
            continue;
        spans.emplace_back(waiting[i].begin, waiting[i].end);
        uint64_t end = waiting[i].end;
        while (i + 1 < waiting.size() && waiting[i + 1].begin < end)
            ++i;
    }
    return spans;
}

bool ArmorPartJoiner::put(const std::string& piece) {
    pending_ += piece;
    if (pending_.size() < 65536)
        return true;
    bool ok = out_(pending_);
    pending_.clear();
    return ok;
}

ArmorPartJoiner::Read ArmorPartJoiner::readPart(ByteSource& text, int number) {
    LineReader lines(text, kMaxPartLine);
    std::string line, label, base;
    int n = 0, total = 0;
    for (;;) {
        if (!lines.next(line))
            return Read::Missing;
        trimLineEnd(line);
        auto begin = labelOf(line, kBegin);
        if (begin && partLabel(*begin, base, n, total) && n == number) {
            label = *begin;
            break;
        }
    }
    if (number == 1) {
        total_ = total;
        label_ = base;
    } else if (total != total_) {
        return Read::Unfit;
    }
    bool ok = number != 1 || put(kBegin + label_ + kDashes + "\n");
    // The headers, up to the first empty line: part 1's are the block's.
    while (ok && lines.next(line)) {
        trimLineEnd(line);
        if (line.empty())
            break;
        if (number == 1)
            ok = put(line + "\n");
    }
    if (ok && number == 1)
        ok = put("\n");
    while (ok && lines.next(line)) {
        trimLineEnd(line);
        if (labelOf(line, kEnd) == label)
            return Read::Part;
        if (!line.empty() && line[0] == '=')
            checksum_ = line;
        else if (!line.empty())
            ok = put(line + "\n");
    }
    return Read::Unfit; // no END line, or the output failed
}

bool ArmorPartJoiner::finish() {
    if (!checksum_.empty() && !put(checksum_ + "\n"))
        return false;
    if (!put(kEnd + label_ + kDashes + "\n"))
        return false;
    bool ok = pending_.empty() || out_(pending_);
    pending_.clear();
    return ok;
}

namespace {

// The armour BEGIN lines of a file, found by searching its blocks for the
// line's opening rather than by reading the lines between them: the radix-64
// body of a big message is passed over at the speed it is read.
class BeginLines {
public:
    explicit BeginLines(ByteSource& file) : file_(file), buffer_(kBlock + kMaxLine) {}

    // The next BEGIN line, without its line end; false at the end.
    bool next(std::string& line) {
        while (!findIn(line))
            if (!refill())
                return false;
        return true;
    }

private:
    static constexpr size_t kBlock = 1 << 20;
    static constexpr size_t kMaxLine = 4096; // a longer BEGIN line is cut there

    // The first kBegin in `n` bytes at `from`. Radix-64 holds no '-', so
    // looking for that character alone passes over a body fastest.
    static const char* findOpening(const char* from, size_t n) {
        const char* end = from + n;
        while (const char* dash = static_cast<const char*>(memchr(from, '-', end - from))) {
            if (static_cast<size_t>(end - dash) < kBegin.size())
                return nullptr;
            if (std::memcmp(dash, kBegin.data(), kBegin.size()) == 0)
                return dash;
            from = dash + 1;
        }
        return nullptr;
    }

    bool findIn(std::string& line) {
        while (scan_ < end_) {
            const char* hit = findOpening(buffer_.data() + scan_, end_ - scan_);
            if (!hit) {
                // What could open a line cut off at the block's end stays.
                if (end_ - scan_ >= kBegin.size())
                    scan_ = end_ - kBegin.size() + 1;
                return false;
            }
            size_t at = static_cast<size_t>(hit - buffer_.data());
            bool lineStart = at == 0 ? afterNewline_ : buffer_[at - 1] == '\n';
            size_t room = std::min(end_ - at, kMaxLine);
            const char* nl = static_cast<const char*>(memchr(hit, '\n', room));
            if (!nl && room < kMaxLine && !ended_) {
                scan_ = at; // the line goes on in the next block
                return false;
            }
            size_t length = nl ? static_cast<size_t>(nl - hit) : room;
            scan_ = at + length;
            if (lineStart) {
                line.assign(hit, length);
                return true;
            }
        }
        return false;
    }

    // Keeps what is still to be scanned and reads the next block after it.
    bool refill() {
        if (ended_)
            return false;
        if (scan_ > 0) {
            afterNewline_ = buffer_[scan_ - 1] == '\n';
            std::memmove(buffer_.data(), buffer_.data() + scan_, end_ - scan_);
            end_ -= scan_;
            scan_ = 0;
        }
        size_t got = 0;
        while (end_ < buffer_.size() &&
               (got = file_.read(buffer_.data() + end_, buffer_.size() - end_)) > 0)
            end_ += got;
        ended_ = end_ < buffer_.size();
        return true;
    }

    ByteSource& file_;
    std::vector<char> buffer_;
    size_t scan_ = 0, end_ = 0;
    bool afterNewline_ = true; // whether the byte before the buffer ends a line
    bool ended_ = false;
};

} // namespace

bool armorNeedsTakingApart(const std::string& path) {
    {
        FileSource probe(path);
        char first = 0;
        if (!probe.isOpen() || probe.read(&first, 1) != 1 ||
            (static_cast<unsigned char>(first) & 0x80))
            return false;
    }
    FileSource file(path);
    BeginLines lines(file);
    std::string line;
    int blocks = 0;
    bool inClearSigned = false;
    while (lines.next(line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        auto label = labelOf(line, kBegin);
        if (!label)
            continue;
        std::string base;
        int n = 0, total = 0;
        if (partLabel(*label, base, n, total))
            return true;
        if (inClearSigned && *label == "SIGNATURE") {
            inClearSigned = false;
            continue;
        }
        inClearSigned = *label == "SIGNED MESSAGE";
        if (++blocks > 1)
            return true;
    }
    return false;
}

} // namespace pgpengine
