#include "engine/commands/output.h"

#include "engine/backend/diagnostics.h"
#include "engine/commands/messages.h"
#include "engine/io/files.h"
#include "engine/io/publish.h"
#include "engine/io/temporaries.h"
#include "engine/io/wipe.h"
#include "engine/io/naming.h"
#include "engine/packets/armorparts.h"

#include <cstdio>
#include <strings.h>
#include <unistd.h>

namespace pgpengine {

std::optional<std::string> confirmOutput(Session& s, const std::string& name, bool fromSender) {
    std::string current = name;
    for (int round = 0; round < 10; ++round) {
        // A device or pipe ("-o /dev/null") is a destination, not a file to lose.
        bool special = exists(current) && !isRegularFile(current);
        if (current == "-" || !exists(current) || special || (s.settings.force && !fromSender))
            return current;
        if (s.console.batch()) {
            s.say("\nOutput file '" + current + "' already exists.\n");
            return std::nullopt;
        }
        if (s.console.confirm("\nOutput file '" + current + "' already exists.  Overwrite (y/N)? ",
                              false))
            return current;
        auto next = s.console.ask("\nEnter new file name: ");
        if (!next || next->empty())
            return std::nullopt;
        current = *next;
        fromSender = false;
    }
    return std::nullopt;
}

namespace {

bool deliverIntoPipe(Session& s, const std::string& temp, const std::string& pipe) {
    int fd = openPipeForWriting(pipe, s.settings.pipeWaitSeconds);
    if (fd < 0 &&
        s.console.confirm("\nNo program is reading the pipe '" + pipe + "'.  Wait for one (y/N)? ",
                          false))
        fd = openPipeForWriting(pipe, -1);
    if (fd < 0) {
        s.say("\nNo program read the pipe '" + pipe + "': nothing was written to it.\n");
        discardTemp(temp);
        return false;
    }
    return publishInto(temp, fd);
}

} // namespace

bool deliver(Session& s, const std::string& temp, const std::string& target) {
    if (target != "-")
        return isPipe(target) ? deliverIntoPipe(s, temp, target) : publish(temp, target);
    fflush(s.console.out());
    return publishInto(temp, dup(1));
}

OutputFile::~OutputFile() {
    if (!temp_.empty())
        discardTemp(temp_);
}

bool OutputFile::choose(const std::string& name, bool fromSender) {
    auto chosen = confirmOutput(s_, name, fromSender);
    if (!chosen)
        return false;
    name_ = *chosen;
    return true;
}

bool OutputFile::makeTemporary() {
    auto temp = makeTempBeside(toStdout() ? std::string("./-") : name_);
    if (!temp) {
        reportWriteFailure(s_, name_);
        return false;
    }
    temp_ = *temp;
    return true;
}

std::string armorPartName(const std::string& name, int n) {
    std::string stem = name;
    if (stem.size() > 4 && strcasecmp(stem.c_str() + stem.size() - 4, ".asc") == 0)
        stem.resize(stem.size() - 4);
    return stem + ".as" + std::to_string(n);
}

bool OutputFile::publish() {
    if (armorLines_ > 0 && !toStdout()) {
        auto text = readFile(temp_);
        std::vector<std::string> parts =
            text ? pgpengine::splitArmor(*text, armorLines_) : std::vector<std::string>();
        if (parts.size() > 1)
            return publishParts(parts);
    }
    std::string temp = temp_;
    temp_.clear(); // gone by its temporary name, published or not
    if (deliver(s_, temp, name_))
        return true;
    reportWriteFailure(s_, name_);
    return false;
}

bool OutputFile::gpgCouldNotWrite(const GpgResult& r) {
    if (!r.started || r.exitStatus == 0 || !mentionsWriteFailure(r.errors))
        return false;
    s_.say(messages::cannotWrite(name_));
    reportGpgFailure(s_, r);
    return true;
}

bool OutputFile::fill(const std::string& data) {
    if (writeFile(temp_, data))
        return true;
    reportWriteFailure(s_, name_);
    return false;
}

bool OutputFile::publishParts(const std::vector<std::string>& parts) {
    std::vector<std::string> names;
    for (size_t n = 0; n < parts.size(); ++n) {
        std::string name = armorPartName(name_, static_cast<int>(n + 1));
        bool special = exists(name) && !isRegularFile(name);
        if (exists(name) && !special && !s_.settings.force &&
            (s_.console.batch() ||
             !s_.console.confirm("\nOutput file '" + name + "' already exists.  Overwrite (y/N)? ",
                                 false))) {
            s_.say("\nOutput file '" + name + "' already exists: nothing written.\n");
            return false;
        }
        names.push_back(name);
    }
    // Every part is written before any takes its name: a disk that fills
    // part way replaces none of them.
    TempDir written(dirName(names.front()));
    for (size_t n = 0; n < parts.size(); ++n)
        if (!written.ok() || !writeFile(written.file(std::to_string(n)), parts[n])) {
            reportWriteFailure(s_, names[n]);
            return false;
        }
    // One flush of the file system for all of them, not one wait for each
    // part before it takes its name: thousands (ARMORLINES=1) took minutes.
    if (!flushFileSystemOf(written.path())) {
        reportWriteFailure(s_, names.front());
        return false;
    }
    discardTemp(temp_);
    temp_.clear();
    for (size_t n = 0; n < parts.size(); ++n)
        if (!pgpengine::publish(written.file(std::to_string(n)), names[n], true)) {
            reportWriteFailure(s_, names[n]);
            return false;
        }
    partNames_ = names;
    return true;
}

void OutputFile::announce(const std::string& label) {
    if (toStdout())
        return;
    if (partNames_.empty()) {
        s_.note("\n" + label + name_ + "\n");
        return;
    }
    std::string text = "\nTransport armor files:";
    size_t column = text.size() - 1;
    for (size_t n = 0; n < partNames_.size(); ++n) {
        std::string item = " " + partNames_[n] + (n + 1 < partNames_.size() ? "," : "");
        if (column + item.size() > 79) {
            text += "\n ";
            column = 1;
        }
        text += item;
        column += item.size();
    }
    s_.note(text + "\n");
}

void wipeInput(Session& s, const std::string& input, const std::string& output) {
    // One file by another spelling or through a link: its name holds the
    // result now.
    auto in = fileId(input);
    auto out = output == "-" ? std::nullopt : fileId(output);
    if (in && out && *in == *out)
        s.say("\nFile '" + input + "' now holds the result; it is not wiped.\n");
    else if (wipeFile(input))
        s.say(messages::wiped(input));
    else
        s.say(messages::couldNotWipe(input));
}

} // namespace pgpengine
