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

// What gpg's standard input is fed: the call's own text, or an input that
// streams (its start read ahead, then the rest as it comes), a block at a
// time, so that memory stays that of a block whatever the input's size.
class InputFeed {
public:
    InputFeed(const std::optional<std::string>& text, StreamedInput* stream)
        : text_(text ? &*text : nullptr), stream_(stream) {}

    bool empty() const { return !stream_ && (!text_ || text_->empty()); }
    // Bytes ready to be written, taken from the start read ahead or the text
    // when none are.
    bool ready() {
        if (at_ < block_.size())
            return true;
        block_.clear();
        at_ = 0;
        if (text_) {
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
        return at_ >= block_.size() && (stream_ ? ended_ : textDone_ >= textSize());
    }
    const char* data() const { return block_.data() + at_; }
    size_t size() const { return block_.size() - at_; }
    void taken(size_t n) { at_ += n; }

private:
    size_t textSize() const { return text_ ? text_->size() : 0; }

    const std::string* text_;
    StreamedInput* stream_;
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

GpgResult Gpg::run(const GpgCall& call) const {
    GpgResult result;
    Pipe status, command, pass, in, out, err, execError;
    if (!status.open() || !err.open() || !execError.open() || !in.open())
        return result;
    if (call.onPrompt && !command.open())
        return result;
    if (call.passphrase && !pass.open())
        return result;
    if (call.captureOutput && !out.open())
        return result;

    std::vector<std::string> argv = {program_};
    if (preamble_) {
        ChildPipes pipes{status.w, pass.r, command.r};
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

    std::vector<std::string> env = gpgEnvironment();
    std::vector<char*> cargv, cenv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);

    traceArgv(argv);
    if (gFirstExec < 0)
        gFirstExec = microsSince(gStart);
    Clock::time_point began = Clock::now();
    const pid_t engine = getpid();
    pid_t pid = fork();
    if (pid < 0)
        return result;
    if (pid == 0) {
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
        execvpe(program_.c_str(), cargv.data(), cenv.data());
        int e = errno;
        (void)!::write(execError.w, &e, sizeof e);
        _exit(127);
    }

    Pipe::closeFd(execError.w);
    Pipe::closeFd(status.w);
    Pipe::closeFd(err.w);
    Pipe::closeFd(in.r);
    Pipe::closeFd(out.w);
    Pipe::closeFd(command.r);
    Pipe::closeFd(pass.r);
    if (call.passphrase) {
        writeAll(pass.w, call.passphrase->view());
        writeAll(pass.w, "\n");
        Pipe::closeFd(pass.w);
    }
    // Standard input goes in as gpg takes it, between reads of its output:
    // written whole first, a large input would fill the pipe while gpg waits
    // for us to drain its output.
    InputFeed feed(call.input, stream);
    if (feed.empty())
        Pipe::closeFd(in.w);
    else
        fcntl(in.w, F_SETFL, fcntl(in.w, F_GETFL) | O_NONBLOCK);

    std::string statusBuffer;
    struct pollfd fds[5];
    int* sources[3] = {&status.r, &err.r, &out.r};
    for (;;) {
        int n = 0;
        int map[5];
        for (int i = 0; i < 3; ++i)
            if (*sources[i] >= 0) {
                fds[n] = {*sources[i], POLLIN, 0};
                map[n++] = i;
            }
        if (n == 0)
            break; // gpg closed its output: what it has not read it never will
        if (in.w >= 0 && feed.finished())
            Pipe::closeFd(in.w);
        if (in.w >= 0 && feed.ready()) {
            fds[n] = {in.w, POLLOUT, 0};
            map[n++] = kInputSlot;
        } else if (in.w >= 0 && feed.waitsOn() >= 0) {
            fds[n] = {feed.waitsOn(), POLLIN, 0};
            map[n++] = kLiveSlot;
        }
        if (poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int k = 0; k < n; ++k) {
            if (map[k] == kLiveSlot) {
                if (fds[k].revents & (POLLIN | POLLHUP | POLLERR))
                    feed.readLive();
                continue;
            }
            if (map[k] == kInputSlot) {
                if (fds[k].revents & (POLLERR | POLLHUP)) {
                    Pipe::closeFd(in.w);
                } else if (fds[k].revents & POLLOUT) {
                    ssize_t put = ::write(in.w, feed.data(), feed.size());
                    if (put > 0)
                        feed.taken(static_cast<size_t>(put));
                    else if (put < 0 && errno != EAGAIN && errno != EINTR)
                        Pipe::closeFd(in.w); // gpg stopped reading
                }
                continue;
            }
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[8192];
            ssize_t got = ::read(fds[k].fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR)
                continue;
            int which = map[k];
            if (got <= 0) {
                Pipe::closeFd(*sources[which]);
                continue;
            }
            if (which == 1) {
                result.errors.append(buf, static_cast<size_t>(got));
            } else if (which == 2) {
                result.output.append(buf, static_cast<size_t>(got));
            } else {
                statusBuffer.append(buf, static_cast<size_t>(got));
                takeLines(statusBuffer, [&](const std::string& text) {
                    StatusLine line;
                    if (!parseStatusLine(text, line))
                        return;
                    result.log.add(line);
                    if (!isQuestion(line.keyword) || command.w < 0)
                        return;
                    std::optional<SecretText> answer;
                    if (call.onPrompt)
                        answer = call.onPrompt(line, result.log);
                    if (answer) {
                        // An answer may be a pass phrase: none stays behind.
                        writeAll(command.w, answer->view());
                        writeAll(command.w, "\n");
                        wipe(answer);
                    } else
                        Pipe::closeFd(command.w);
                });
            }
        }
    }
    Pipe::closeFd(in.w);
    Pipe::closeFd(command.w);

    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    gChildMicros += microsSince(began);
    int execErrno = 0;
    result.started = ::read(execError.r, &execErrno, sizeof execErrno) != sizeof execErrno;
    if (!result.started)
        result.runError = execErrno;
    if (WIFEXITED(wstatus))
        result.exitStatus = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        result.exitStatus = 128 + WTERMSIG(wstatus);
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
