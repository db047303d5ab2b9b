#include "engine/io/home.h"

#include "engine/io/naming.h"
#include "engine/io/ownership.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <strings.h>

namespace pgpengine {

bool makeDir(const std::string& path, std::string& error) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        error = "'" + path + "' is not a directory.";
        return false;
    }
    if (mkdir(path.c_str(), 0700) != 0) {
        error = "Cannot create directory '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

namespace {

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

std::string currentDirectory() {
    std::string buf(4096, '\0');
    if (!getcwd(buf.data(), buf.size()))
        return ".";
    return buf.c_str();
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return path;
    return currentDirectory() + "/" + path;
}

std::optional<PgpHome> PgpHome::open(std::string& error) {
    PgpHome home;
    const char* env = getenv("PGPPATH");
    if (env && *env) {
        home.dir_ = absolutePath(env);
    } else {
        const char* h = getenv("HOME");
        if (!h || !*h) {
            error = "Neither PGPPATH nor HOME is set.";
            return std::nullopt;
        }
        home.dir_ = std::string(h) + "/.pgp";
    }
    while (home.dir_.size() > 1 && home.dir_.back() == '/')
        home.dir_.pop_back();
    if (!makeDir(home.dir_, error))
        return std::nullopt;
    home.useRings(std::nullopt, std::nullopt);
    return home;
}

std::string PgpHome::openToOthers() const {
    struct stat st;
    // PGPPATH may name a link of the user's (or root's) to the home.
    if (lstat(dir_.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && !ownedByUser(st) && st.st_uid != 0)
        return "'" + dir_ + "' is a link of another user's";
    if (stat(dir_.c_str(), &st) != 0)
        return "";
    if (!ownedByUser(st))
        return "'" + dir_ + "' is not yours";
    if (othersMayWrite(st))
        return "'" + dir_ + "' may be written by others";
    for (const char* folder : {"gnupg", "gnupg1"}) {
        std::string path = dir_ + "/" + folder;
        std::string problem = privateFolderProblem(path);
        if (!problem.empty())
            return "'" + path + "' " + problem;
    }
    return "";
}

void PgpHome::useRings(const std::optional<std::string>& publicFile,
                       const std::optional<std::string>& secretFile) {
    publicRing_ = publicFile ? absolutePath(*publicFile) : dir_ + "/pubring.pgp";
    secretRing_ = secretFile ? absolutePath(*secretFile) : dir_ + "/secring.pgp";
}

bool PgpHome::namesPublicRing(const std::string& file) const {
    if (absolutePath(file) == publicRing_)
        return true;
    // The ring's name is the ring, unless such a file is here.
    std::string base = baseName(file);
    return (strcasecmp(base.c_str(), "pubring.pgp") == 0 || base == baseName(publicRing_)) &&
           !fileExists(absolutePath(file));
}

bool PgpHome::namesSecretRing(const std::string& file) const {
    std::string base = baseName(file);
    return strcasecmp(base.c_str(), "secring.pgp") == 0 || absolutePath(file) == secretRing_ ||
           base == baseName(secretRing_);
}

Ring PgpHome::defaultRing() const {
    std::string display = publicRing_ == dir_ + "/pubring.pgp" ? "pubring.pgp" : publicRing_;
    return Ring{Ring::Public, publicRing_, display};
}

Ring PgpHome::secretSide() const {
    std::string display = secretRing_ == dir_ + "/secring.pgp" ? "secring.pgp" : secretRing_;
    return Ring{Ring::Secret, publicRing_, display};
}

Ring PgpHome::resolveRing(const std::string& name) const {
    std::string file = withDefaultExtension(name, ".pgp");
    if (namesSecretRing(file))
        return Ring{Ring::Secret, publicRing_, name};
    if (namesPublicRing(file))
        return Ring{Ring::Public, publicRing_, name};
    std::string path;
    if (!file.empty() && file[0] == '/')
        path = file;
    else if (fileExists(file))
        path = absolutePath(file);
    else if (fileExists(dir_ + "/" + file) || file.find('/') == std::string::npos)
        path = dir_ + "/" + file;
    else
        path = absolutePath(file);
    if (path == publicRing_)
        return Ring{Ring::Public, publicRing_, name};
    return Ring{Ring::File, path, name};
}

} // namespace pgpengine
