#include "engine/commands/sigcheck.h"

#include "engine/commands/exitcodes.h"
#include "engine/commands/messages.h"
#include "engine/io/files.h"
#include "engine/io/temporaries.h"
#include "engine/io/textcheck.h"
#include "engine/io/naming.h"
#include "engine/packets/source.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace pgpengine {
namespace {

// "1994/07/17 12:00 GMT"
std::string signatureTime(long seconds) {
    time_t t = static_cast<time_t>(seconds);
    char buf[64];
    struct tm tm;
    gmtime_r(&t, &tm);
    strftime(buf, sizeof buf, "%Y/%m/%d %H:%M GMT", &tm);
    return buf;
}

GpgResult verifyDetached(Session& s, const std::string& signature, const std::string& data) {
    return s.reader().verifyDetached(signature, data);
}

// Writes a text into a new private file as a clear signature covers it:
// without the blanks that end its lines, nor the line ends (and empty lines)
// that end it. What may yet be dropped is written all the same and cut off
// again when the line or the text ends, so that no run of blanks is held in
// memory however long it is.
class ClearSignedFormWriter {
public:
    explicit ClearSignedFormWriter(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) {}
    ~ClearSignedFormWriter() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ClearSignedFormWriter(const ClearSignedFormWriter&) = delete;
    ClearSignedFormWriter& operator=(const ClearSignedFormWriter&) = delete;

    void add(const char* data, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            char c = data[i];
            if (c == '\n') {
                cutTo(lineKept_);
                put(c);
                lineKept_ = length();
            } else {
                put(c);
                if (c != ' ' && c != '\t' && c != '\r')
                    lineKept_ = kept_ = length();
            }
        }
    }
    // True when all of it is written.
    bool finish() {
        cutTo(kept_);
        return flush() && ok_;
    }

private:
    uint64_t length() const { return flushed_ + pending_.size(); }
    void put(char c) {
        pending_ += c;
        if (pending_.size() >= 65536)
            flush();
    }
    bool flush() {
        ok_ =
            ok_ && fd_ >= 0 &&
            ::lseek(fd_, static_cast<off_t>(flushed_), SEEK_SET) == static_cast<off_t>(flushed_) &&
            writeFully(fd_, pending_.data(), pending_.size());
        flushed_ += pending_.size();
        pending_.clear();
        return ok_;
    }
    void cutTo(uint64_t size) {
        if (size >= flushed_) {
            pending_.resize(static_cast<size_t>(size - flushed_));
            return;
        }
        pending_.clear();
        flushed_ = size;
        ok_ = ok_ && ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
    }

    int fd_;
    std::string pending_;
    uint64_t flushed_ = 0;  // bytes in the file
    uint64_t lineKept_ = 0; // the length to keep should the line end here
    uint64_t kept_ = 0;     // the length to keep should the text end here
    bool ok_ = true;
};

// The text of the file at `from` in the form a clear signature covers, into
// a new file at `to`, read and written in blocks.
bool writeClearSignedForm(const std::string& from, const std::string& to) {
    FileSource in(from);
    ClearSignedFormWriter out(to);
    char buf[65536];
    while (size_t got = in.read(buf, sizeof buf))
        out.add(buf, got);
    return in.isOpen() && !in.failed() && out.finish();
}

} // namespace

void reportSignature(Session& s, const StatusLog& log) {
    for (const auto& note : signatureNotes(log)) {
        switch (note.kind) {
        case SignatureNote::Good:
            s.say("\nGood signature from user \"" + note.userId + "\".\n");
            if (note.made >= 0)
                s.say("Signature made " + signatureTime(note.made) + "\n");
            break;
        case SignatureNote::Bad:
            s.say("\n\aWARNING: Bad signature, doesn't match file contents!\n"
                  "\nBad signature from user \"" +
                  note.userId + "\".\n");
            break;
        case SignatureNote::MissingKey: {
            const std::string& k = note.keyId;
            std::string id = k.size() > 8 ? k.substr(k.size() - 8) : k;
            s.say(
                "\nKey matching expected Key ID " + id +
                " not found in file 'pubring.pgp'.\n"
                "\nWARNING: Can't find the right public key-- can't check signature integrity.\n");
            break;
        }
        case SignatureNote::Unchecked:
            s.say(
                "\nError: the signature cannot be checked: it is damaged or of an unknown kind.\n");
            break;
        case SignatureNote::Uncertified:
            s.say(std::string(messages::kUncertified) + " the signer.\n");
            break;
        }
    }
}

int checkDetached(Session& s, const InputFile& in) {
    return checkDetached(s, in, in.path);
}

int checkDetached(Session& s, const InputFile& in, const std::string& signature) {
    s.note("\nFile '" + s.inputName(in.name) + "' has signature, but with no text.\n");
    std::string data;
    const size_t dataOperand = s.settings.afterInput();
    if (s.settings.operands.size() > dataOperand &&
        isReadableKind(s.settings.operands[dataOperand]))
        data = s.settings.operands[dataOperand];
    else if (isReadableKind(stripPgpExtension(in.name)) && hasPgpExtension(in.name))
        data = stripPgpExtension(in.name);
    while (data.empty()) {
        auto typed =
            s.console.ask("\nPlease enter filename of material that signature applies to: ");
        if (!typed || typed->empty()) {
            s.say("\nNo file to check the signature against.\n");
            return kExitSignatureCheck;
        }
        if (isReadableKind(*typed))
            data = *typed;
        else
            s.say(messages::fileMissing(*typed));
    }
    s.note("Text is assumed to be in file '" + data + "'.\n");
    auto readable = readableInput(s, data);
    if (!readable)
        return kExitUnknownFile;
    data = *readable;
    // A text may need the second try below, which reads it again.
    if (inputStreams(data) && fileLooksLikeText(data) && !inputReadWhole(s, data))
        return kExitUnknownFile;
    GpgResult r = verifyDetached(s, signature, data);
    if (!gpgStarted(s, r))
        return kExitGeneric;
    if (signatureVerdict(r.log) == SignatureVerdict::Bad && !inputStreams(data)) {
        // A clear signature split off by -b covers the text without its
        // trailing blanks and last line end: try the text in that form.
        TempDir work;
        std::string canonical = work.file("text");
        if (fileLooksLikeText(data) && work.ok() && writeClearSignedForm(data, canonical)) {
            GpgResult again = verifyDetached(s, signature, canonical);
            if (signatureVerdict(again.log) == SignatureVerdict::Good)
                r = again;
        }
    }
    reportSignature(s, r.log);
    s.note("\nSignature and text are separate.  No output file produced. \n");
    return withBatchSignatureReason(s, verifyExitCode(r.log, r.exitStatus, s.console.batch()));
}

} // namespace pgpengine
