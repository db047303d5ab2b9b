#include "platform/programtrust.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// As many links as the kernel follows before it gives up with ELOOP.
const int maxLinks = 40;

std::deque<std::string> components(const std::string& path) {
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(start, slash - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = slash + 1;
    }
    return parts;
}

std::string parentOf(const std::string& dir) {
    std::size_t slash = dir.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : dir.substr(0, slash);
}

std::string childOf(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

bool writableByOthers(const struct stat& st) {
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// A directory others may write in but whose entries only their owners may
// remove or rename.
bool isSharedSticky(const struct stat& st) {
    return S_ISDIR(st.st_mode) && writableByOthers(st) && (st.st_mode & S_ISVTX) != 0;
}

ProgramTrust controlled(const std::string& path, const std::string& reason) {
    ProgramTrust verdict;
    verdict.verdict = ProgramTrust::Controlled;
    verdict.path = path;
    verdict.reason = reason;
    return verdict;
}

ProgramTrust unreachable(int error) {
    ProgramTrust verdict;
    verdict.verdict = ProgramTrust::Unreachable;
    verdict.error = error;
    return verdict;
}

// Follows a path one component at a time, judging each entry met by who
// may change it: the directory it stands in (already judged) and the entry
// itself.
class TrustWalk {
public:
    explicit TrustWalk(uid_t user) : user_(user) {}

    ProgramTrust walk(const std::string& absolutePath) {
        ProgramTrust root = enter("/");
        if (root.verdict != ProgramTrust::Trusted)
            return root;
        pending_ = components(absolutePath);
        while (!pending_.empty()) {
            std::string name = pending_.front();
            pending_.pop_front();
            ProgramTrust step = name == ".." ? enter(parentOf(dir_)) : stepInto(name);
            if (step.verdict != ProgramTrust::Trusted)
                return step;
        }
        return ProgramTrust();
    }

private:
    // Makes `dir` (a real path whose every directory was judged on the way,
    // or the root) the directory the walk stands in.
    ProgramTrust enter(const std::string& dir) {
        struct stat st;
        if (::lstat(dir.c_str(), &st) != 0)
            return unreachable(errno);
        dir_ = dir;
        shared_ = isSharedSticky(st);
        if (dir == "/")
            return judgeEntry(dir, st, false);
        return ProgramTrust();
    }

    ProgramTrust stepInto(const std::string& name) {
        const std::string entry = childOf(dir_, name);
        struct stat st;
        if (::lstat(entry.c_str(), &st) != 0) {
            if (shared_ && errno == ENOENT)
                return controlled(entry, "is missing from a directory others can write");
            return unreachable(errno);
        }
        ProgramTrust verdict = judgeEntry(entry, st, shared_);
        if (verdict.verdict != ProgramTrust::Trusted)
            return verdict;
        if (S_ISLNK(st.st_mode))
            return follow(entry);
        if (S_ISDIR(st.st_mode)) {
            dir_ = entry;
            shared_ = isSharedSticky(st);
            return ProgramTrust();
        }
        if (!pending_.empty())
            return unreachable(ENOTDIR);
        return ProgramTrust();
    }

    // The link's target takes its place; a relative one is read from the
    // directory the link stands in, where the walk still is.
    ProgramTrust follow(const std::string& link) {
        if (++links_ > maxLinks)
            return unreachable(ELOOP);
        std::vector<char> target(PATH_MAX + 1);
        ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
        if (length < 0)
            return unreachable(errno);
        if (static_cast<std::size_t>(length) >= target.size())
            return unreachable(ENAMETOOLONG);
        const std::string text(target.data(), static_cast<std::size_t>(length));
        std::deque<std::string> parts = components(text);
        pending_.insert(pending_.begin(), parts.begin(), parts.end());
        if (!text.empty() && text[0] == '/')
            return enter("/");
        return ProgramTrust();
    }

    // Who may change the entry: its owner, and, for a directory or a file,
    // whoever its mode lets write it. A link's own mode means nothing.
    ProgramTrust judgeEntry(const std::string& entry, const struct stat& st,
                            bool inSharedDir) const {
        if (inSharedDir && st.st_uid != user_)
            return controlled(entry, "is not yours and stands in a directory others can write");
        if (st.st_uid != user_ && st.st_uid != 0)
            return controlled(entry,
                              "is owned by another user (uid " + std::to_string(st.st_uid) + ")");
        if (S_ISLNK(st.st_mode) || !writableByOthers(st) || isSharedSticky(st))
            return ProgramTrust();
        return controlled(entry, (st.st_mode & S_IWOTH) != 0 ? "is writable by others"
                                                             : "is writable by its group");
    }

    uid_t user_;
    std::string dir_ = "/";
    bool shared_ = false;
    std::deque<std::string> pending_;
    int links_ = 0;
};

} // namespace

ProgramTrust checkProgramTrust(const std::string& program, uid_t user) {
    if (program.empty())
        return unreachable(ENOENT);
    std::string absolute = program;
    if (program[0] != '/') {
        std::vector<char> cwd(PATH_MAX + 1);
        if (::getcwd(cwd.data(), cwd.size()) == nullptr)
            return unreachable(errno);
        absolute = std::string(cwd.data()) + "/" + program;
    }
    return TrustWalk(user).walk(absolute);
}
