#include "platform/savetemporary.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char saveTemporaryMark[] = ".velum-save-";

namespace {

const std::string randomPart = "XXXXXX";

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// Whether entry is base followed by the mark and six letters or digits.
bool isSaveTemporaryOf(const std::string& entry, const std::string& base) {
    const std::string prefix = base + saveTemporaryMark;
    if (entry.size() != prefix.size() + randomPart.size() ||
        entry.compare(0, prefix.size(), prefix))
        return false;
    return std::all_of(entry.begin() + long(prefix.size()), entry.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

struct Found {
    std::string path;
    struct timespec modified;
};

bool newer(const Found& a, const Found& b) {
    if (a.modified.tv_sec != b.modified.tv_sec)
        return a.modified.tv_sec > b.modified.tv_sec;
    return a.modified.tv_nsec > b.modified.tv_nsec;
}

} // namespace

int createSaveTemporary(const std::string& path, std::string& name) {
    std::string base = nameOf(path);
    const std::size_t added = sizeof saveTemporaryMark - 1 + randomPart.size();
    if (base.size() + added > NAME_MAX)
        base = "velum";
    name = joined(directoryOf(path), base + saveTemporaryMark + randomPart);
    return ::mkostemp(&name[0], O_CLOEXEC);
}

std::vector<std::string> interruptedSavesOf(const std::string& path) {
    const std::string dir = directoryOf(path), base = nameOf(path);
    struct stat file;
    const bool exists = ::stat(path.c_str(), &file) == 0;
    std::vector<Found> found;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return {};
    while (struct dirent* e = ::readdir(d)) {
        if (!isSaveTemporaryOf(e->d_name, base))
            continue;
        const std::string candidate = joined(dir, e->d_name);
        struct stat st;
        if (::lstat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (st.st_uid != ::geteuid() && !(exists && st.st_uid == file.st_uid))
            continue;
        // An older one is no newer copy: the file was written since.
        if (exists && newer(Found{path, file.st_mtim}, Found{candidate, st.st_mtim}))
            continue;
        found.push_back({candidate, st.st_mtim});
    }
    ::closedir(d);
    std::sort(found.begin(), found.end(), newer);
    std::vector<std::string> paths;
    for (const Found& f : found)
        paths.push_back(f.path);
    return paths;
}
