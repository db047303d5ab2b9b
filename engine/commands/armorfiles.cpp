#include "engine/commands/armorfiles.h"

#include "engine/commands/messages.h"
#include "engine/commands/output.h"
#include "engine/io/files.h"
#include "engine/packets/source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpengine {
namespace {

const int kRefused = -2;

std::string partOf(int n, int total) {
    return "part " + std::to_string(n) + " of " + std::to_string(total);
}

// The part file `beside`, opened once for reading: a regular file only. A
// device could yield data without end and a pipe could wait for ever, so
// either is refused, said, before anything is read (kRefused); -1 when there
// is no such file.
int openPartFile(Session& s, const std::string& beside, const std::string& part) {
    int fd = ::open(beside.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        s.say("\nError: '" + beside + "', " + part + ", is not a regular file: it is not read.\n");
        return kRefused;
    }
    return fd;
}

} // namespace

std::string partStem(const std::string& path) {
    auto dot = path.rfind('.');
    auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    std::string ext = path.substr(dot + 1);
    bool part = ext == "asc" || (ext.size() > 2 && ext.compare(0, 2, "as") == 0 &&
                                 ext.find_first_not_of("0123456789", 2) == std::string::npos);
    return part ? path.substr(0, dot) : path;
}

bool holdsFirstArmorPart(const std::string& path) {
    FileSource text(path);
    return text.isOpen() && armorPartOffsets(text).count(1) != 0;
}

bool joinArmorPartFiles(Session& s, const std::string& name, const std::string& path,
                        const std::string& joined) {
    FileSource text(path);
    int out = ::open(joined.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (!text.isOpen() || out < 0) {
        if (out >= 0)
            ::close(out);
        if (text.isOpen())
            s.say(messages::cannotWrite(joined));
        else
            s.say("\nError: cannot read '" + name + "'.\n");
        return false;
    }
    // One pass finds the parts this file holds; each is then read from where
    // it begins, so a file of many parts is read about twice, not once a part.
    const std::map<int, uint64_t> inText = armorPartOffsets(text);
    bool written = true;
    ArmorPartJoiner joiner([&](const std::string& piece) {
        written = writeFully(out, piece.data(), piece.size());
        return written;
    });
    const std::string stem = partStem(name);
    bool ok = true;
    for (int n = 1; ok && (n == 1 || n <= joiner.total()); ++n) {
        auto read = ArmorPartJoiner::Read::Missing;
        std::string beside = armorPartName(stem + ".asc", n);
        if (auto at = inText.find(n); at != inText.end() && text.seekTo(at->second)) {
            read = joiner.readPart(text, n);
        } else if (n > 1) {
            int fd = openPartFile(s, beside, partOf(n, joiner.total()));
            if (fd == kRefused) {
                ok = false;
                break;
            }
            if (fd >= 0) {
                FileSource part(fd);
                read = joiner.readPart(part, n);
            }
        }
        if (read == ArmorPartJoiner::Read::Part)
            continue;
        ok = false;
        if (!written)
            reportWriteFailure(s, joined);
        else if (read == ArmorPartJoiner::Read::Missing)
            s.say("\nError: " + partOf(n, joiner.total()) + " of '" + name +
                  "' is missing (looked for in '" + beside + "').\n");
        else
            s.say("\nError: the parts of '" + name + "' do not fit together.\n");
    }
    if (ok && !joiner.finish()) {
        reportWriteFailure(s, joined);
        ok = false;
    }
    return ::close(out) == 0 && ok;
}

} // namespace pgpengine
