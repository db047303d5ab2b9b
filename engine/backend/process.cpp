#include "engine/backend/process.h"

#include "engine/io/files.h"
#include "engine/io/secret.h"
#include "engine/io/streamedinput.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pgpengine {
namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point gStart = Clock::now();
long long gChildMicros = 0;
long long gFirstExec = -1;

long long microsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t).count();
}

// Both ends close on exec; the child clears the flag on the end it keeps.
struct Pipe {
    int r = -1, w = -1;
    bool open() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        r = fds[0];
        w = fds[1];
        return true;
    }
    static void closeFd(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    ~Pipe() {
        closeFd(r);
        closeFd(w);
    }
};

void keepOnExec(int fd) {
    fcntl(fd, F_SETFD, 0);
}

void writeAll(int fd, std::string_view data) {
    writeFully(fd, data.data(), data.size());
}

// Splits complete lines off `buffer`.
template <typename F> void takeLines(std::string& buffer, F onLine) {
    size_t nl;
    while ((nl = buffer.find('\n')) != std::string::npos) {
        std::string line = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        onLine(line);
    }
}

const int kInputSlot = 3;
const int kLiveSlot = 4;
const size_t kInputChunk = 65536;

bool isQuestion(const std::string& keyword) {
    return keyword == "GET_BOOL" || keyword == "GET_LINE" || keyword == "GET_HIDDEN";
}

// What gpg's standard input is fed: the call's own text, an input that
// streams (its start read ahead, then the rest as it comes), or bytes the
// engine makes as they are taken, a block at a time, so that memory stays
// that of a block whatever the input's size.
class InputFeed {
public:
    InputFeed(const std::optional<std::string>& text, StreamedInput* stream, InputSource* source)
        : text_(text ? &*text : nullptr), stream_(stream), source_(source) {}

    bool empty() const { return !stream_ && !source_ && (!text_ || text_->empty()); }
    // Bytes ready to be written, taken from the start read ahead, the text
    // or the source when none are.
    bool ready() {
        if (at_ < block_.size())
            return true;
        block_.clear();
        at_ = 0;
        if (source_) {
            if (!ended_) {
                block_.resize(kInputChunk);
                block_.resize(source_->read(block_.data(), block_.size()));
                ended_ = block_.empty();
            }
        } else if (text_) {
            block_.assign(*text_, textDone_, std::min(kInputChunk, text_->size() - textDone_));
            textDone_ += block_.size();
        } else if (stream_) {
            block_.resize(kInputChunk);
            block_.resize(stream_->nextReadAhead(block_.data(), block_.size()));
        }
        return !block_.empty();
    }
    // The descriptor to wait on for more of the input, -1 when none.
    int waitsOn() const { return stream_ && !ended_ ? stream_->liveDescriptor() : -1; }
    // Reads what the input has now; false when it has ended.
    void readLive() {
        block_.resize(kInputChunk);
        ssize_t n = ::read(stream_->liveDescriptor(), block_.data(), block_.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            block_.clear();
            return;
        }
        ended_ = n <= 0;
        block_.resize(n > 0 ? static_cast<size_t>(n) : 0);
        at_ = 0;
    }
    bool finished() const {
        return at_ >= block_.size() && (stream_ || source_ ? ended_ : textDone_ >= textSize());
    }
    const char* data() const { return block_.data() + at_; }
    size_t size() const { return block_.size() - at_; }
    void taken(size_t n) { at_ += n; }

private:
    size_t textSize() const { return text_ ? text_->size() : 0; }

    const std::string* text_;
    StreamedInput* stream_;
    InputSource* source_;
    std::string block_;
    size_t at_ = 0, textDone_ = 0;
    bool ended_ = false;
};

// The options that make a literal packet of the data read.
bool makesLiteralData(const std::vector<std::string>& args) {
    for (const auto& a : args)
        if (a == "--encrypt" || a == "--sign" || a == "--symmetric" || a == "--store")
            return true;
    return false;
}

// An operand that names an input streaming in becomes gpg's standard input,
// and the message records the input's own name. Nullptr when there is none;
// `again` when it was handed to an earlier run and cannot be read twice.
StreamedInput* takeStreamedInput(std::vector<std::string>& argv, bool& again) {
    again = false;
    auto dashes = std::find(argv.begin(), argv.end(), "--");
    for (auto it = dashes; it != argv.end(); ++it) {
        StreamedInput* in = StreamedInput::find(*it);
        if (!in || in->ended())
            continue;
        if (in->handedOver()) {
            again = true;
            return nullptr;
        }
        *it = "-";
        if (makesLiteralData(argv))
            argv.insert(dashes, {"--set-filename", in->literalName()});
        in->handOver();
        return in;
    }
    return nullptr;
}

} // namespace

bool inputHandedOver(const GpgCall& call) {
    auto dashes = std::find(call.args.begin(), call.args.end(), "--");
    for (auto it = dashes; it != call.args.end(); ++it)
        if (StreamedInput* in = StreamedInput::find(*it); in && !in->ended() && in->handedOver())
            return true;
    return false;
}

std::vector<std::string> gpgEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string v = *e;
        if (v.rfind("PGPPASS=", 0) == 0 || v.rfind("PGPPASSFD=", 0) == 0 ||
            v.rfind("GNUPGHOME=", 0) == 0)
            continue;
        env.push_back(v);
    }
    return env;
}

void traceArgv(const std::vector<std::string>& argv) {
    const char* path = getenv("PGP_ENGINE_TRACE");
    if (!path || !*path)
        return;
    std::string line = "gpg-argv:";
    for (const auto& a : argv) {
        line += " '";
        for (char c : a)
            line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += "'";
    }
    line += "\n";
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeAll(fd, line);
    ::close(fd);
}

Gpg::Gpg(std::string program, Preamble preamble, bool showMessages)
    : program_(std::move(program)), preamble_(std::move(preamble)), showMessages_(showMessages) {}

long long Gpg::childMicros() {
    return gChildMicros;
}
long long Gpg::firstExecMicros() {
    return gFirstExec;
}
long long Gpg::elapsedMicros() {
    return microsSince(gStart);
}

namespace {

// A gpg run's process and the pipes to it: what it reads, what it says, its
// status lines and answers, and how its exec went.
class GpgChild {
public:
    Pipe status, command, pass, in, out, err, execError;
    pid_t pid = -1;

    // The pipes the call needs; false when one cannot be made.
    bool openPipes(const GpgCall& call) {
        return status.open() && err.open() && execError.open() && in.open() &&
               (!call.onPrompt || command.open()) && (!call.passphrase || pass.open()) &&
               (!call.captureOutput || out.open());
    }

    // Forks and execs; false when no process could be made. The child's
    // ends of the pipes are closed here once it runs.
    bool start(const std::string& program, std::vector<std::string>& argv, const GpgCall& call) {
        std::vector<std::string> env = gpgEnvironment();
        std::vector<char*> cargv, cenv;
        for (auto& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        for (auto& e : env)
            cenv.push_back(e.data());
        cenv.push_back(nullptr);
        const pid_t engine = getpid();
        pid = fork();
        if (pid < 0)
            return false;
        if (pid == 0)
            becomeGpg(engine, program, cargv.data(), cenv.data(), call);
        for (int* fd : {&execError.w, &status.w, &err.w, &in.r, &out.w, &command.r, &pass.r})
            Pipe::closeFd(*fd);
        return true;
    }

    // Hands over the pass phrase, whole, and ends that pipe.
    void givePassphrase(const GpgCall& call) {
        if (!call.passphrase)
            return;
        writeAll(pass.w, call.passphrase->view());
        writeAll(pass.w, "\n");
        Pipe::closeFd(pass.w);
    }

    // Waits for the end; whether the program ran, its exit status (128+n for
    // a signal) and why an exec failed go into `result`.
    void finish(GpgResult& result) {
        Pipe::closeFd(in.w);
        Pipe::closeFd(command.w);
        int wstatus = 0;
        while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        int execErrno = 0;
        result.started = ::read(execError.r, &execErrno, sizeof execErrno) != sizeof execErrno;
        if (!result.started)
            result.runError = execErrno;
        if (WIFEXITED(wstatus))
            result.exitStatus = WEXITSTATUS(wstatus);
        else if (WIFSIGNALED(wstatus))
            result.exitStatus = 128 + WTERMSIG(wstatus);
    }

private:
    [[noreturn]] void becomeGpg(pid_t engine, const std::string& program, char** argv, char** env,
                                const GpgCall& call) {
        // gpg never outlives the engine, however the engine ends (a kill -9
        // included): a gpg blocked on a pipe would otherwise hold it open,
        // and the files it writes, for as long as it waits.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != engine)
            _exit(127);
        int devnull = ::open("/dev/null", O_RDWR);
        dup2(in.r, 0);
        if (call.captureOutput)
            dup2(out.w, 1);
        else if (call.outputFd >= 0)
            dup2(call.outputFd, 1);
        else
            dup2(devnull, 1);
        dup2(err.w, 2);
        keepOnExec(status.w);
        if (call.onPrompt)
            keepOnExec(command.r);
        if (call.passphrase)
            keepOnExec(pass.r);
        signal(SIGPIPE, SIG_DFL);
        execvpe(program.c_str(), argv, env);
        int e = errno;
        (void)!::write(execError.w, &e, sizeof e);
        _exit(127);
    }
};

// Moves data between the engine and a running gpg until gpg closes its
// output: standard input fed as gpg takes it, between reads of its output
// (written whole first, a large input would fill the pipe while gpg waits
// for us to drain its output); its messages, output and status lines read
// as they come, and each question answered.
class Pump {
public:
    Pump(GpgChild& child, InputFeed& feed, const GpgCall& call, GpgResult& result)
        : child_(child), feed_(feed), call_(call), result_(result) {}

    void run() {
        if (feed_.empty())
            Pipe::closeFd(child_.in.w);
        else
            fcntl(child_.in.w, F_SETFL, fcntl(child_.in.w, F_GETFL) | O_NONBLOCK);
        for (;;) {
            int n = gather();
            if (n == 0)
                break; // gpg closed its output: what it has not read it never will
            if (poll(fds_, static_cast<nfds_t>(n), -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            for (int k = 0; k < n; ++k)
                serve(k);
        }
    }

private:
    // The descriptors to wait on this round; 0 when gpg has closed them all.
    int gather() {
        int n = 0;
        for (int i = 0; i < 3; ++i)
            if (*sources_[i] >= 0) {
                fds_[n] = {*sources_[i], POLLIN, 0};
                map_[n++] = i;
            }
        if (n == 0)
            return 0;
        int& in = child_.in.w;
        // (A source finds its end only when asked for more.)
        const bool ready = in >= 0 && feed_.ready();
        if (in >= 0 && !ready && feed_.finished())
            Pipe::closeFd(in);
        if (ready) {
            fds_[n] = {in, POLLOUT, 0};
            map_[n++] = kInputSlot;
        } else if (in >= 0 && feed_.waitsOn() >= 0) {
            fds_[n] = {feed_.waitsOn(), POLLIN, 0};
            map_[n++] = kLiveSlot;
        }
        return n;
    }

    void serve(int k) {
        const short events = fds_[k].revents;
        if (map_[k] == kLiveSlot) {
            if (events & (POLLIN | POLLHUP | POLLERR))
                feed_.readLive();
        } else if (map_[k] == kInputSlot) {
            feedInput(events);
        } else if (events & (POLLIN | POLLHUP | POLLERR)) {
            readSource(map_[k]);
        }
    }

    void feedInput(short events) {
        int& in = child_.in.w;
        if (events & (POLLERR | POLLHUP)) {
            Pipe::closeFd(in);
        } else if (events & POLLOUT) {
            ssize_t put = ::write(in, feed_.data(), feed_.size());
            if (put > 0)
                feed_.taken(static_cast<size_t>(put));
            else if (put < 0 && errno != EAGAIN && errno != EINTR)
                Pipe::closeFd(in); // gpg stopped reading
        }
    }

    void readSource(int which) {
        char buf[8192];
        ssize_t got = ::read(*sources_[which], buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            return;
        if (got <= 0) {
            Pipe::closeFd(*sources_[which]);
            return;
        }
        const size_t size = static_cast<size_t>(got);
        if (which == 1) {
            result_.errors.append(buf, size);
        } else if (which == 2) {
            result_.output.append(buf, size);
        } else {
            statusBuffer_.append(buf, size);
            takeLines(statusBuffer_, [&](const std::string& text) { onStatus(text); });
        }
    }

    void onStatus(const std::string& text) {
        StatusLine line;
        if (!parseStatusLine(text, line))
            return;
        result_.log.add(line);
        if (!isQuestion(line.keyword) || child_.command.w < 0)
            return;
        std::optional<SecretText> answer;
        if (call_.onPrompt)
            answer = call_.onPrompt(line, result_.log);
        if (answer) {
            // An answer may be a pass phrase: none stays behind.
            writeAll(child_.command.w, answer->view());
            writeAll(child_.command.w, "\n");
            wipe(answer);
        } else {
            Pipe::closeFd(child_.command.w);
        }
    }

    GpgChild& child_;
    InputFeed& feed_;
    const GpgCall& call_;
    GpgResult& result_;
    std::string statusBuffer_;
    struct pollfd fds_[5];
    int map_[5];
    int* sources_[3] = {&child_.status.r, &child_.err.r, &child_.out.r};
};

} // namespace

GpgResult Gpg::run(const GpgCall& call) const {
    GpgResult result;
    GpgChild child;
    if (!child.openPipes(call))
        return result;
    std::vector<std::string> argv = {program_};
    if (preamble_) {
        ChildPipes pipes{child.status.w, child.pass.r, child.command.r};
        std::vector<std::string> leading = preamble_(call, pipes);
        argv.insert(argv.end(), leading.begin(), leading.end());
    }
    argv.insert(argv.end(), call.args.begin(), call.args.end());
    bool readAlready = false;
    StreamedInput* stream = takeStreamedInput(argv, readAlready);
    if (readAlready) {
        result.started = true;
        result.errors = "gpg: the input was read once already and cannot be read again\n";
        return result;
    }

    traceArgv(argv);
    if (gFirstExec < 0)
        gFirstExec = microsSince(gStart);
    Clock::time_point began = Clock::now();
    if (!child.start(program_, argv, call))
        return result;
    child.givePassphrase(call);
    InputFeed feed(call.input, stream, call.source);
    Pump(child, feed, call, result).run();
    child.finish(result);
    gChildMicros += microsSince(began);
    if (showMessages_ && !result.errors.empty()) {
        fflush(stdout);
        writeAll(2, result.errors);
    }
    return result;
}

std::string gpgVersionLine(const std::string& program) {
    Gpg gpg(program, nullptr);
    GpgCall call;
    call.args = {"--version"};
    call.captureOutput = true;
    GpgResult r = gpg.run(call);
    if (!r.started || r.exitStatus != 0)
        return "";
    return r.output.substr(0, r.output.find('\n'));
}

} // namespace pgpengine
