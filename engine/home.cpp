#include "engine/home.h"

#include "engine/naming.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <strings.h>

namespace pgpengine {
namespace {

// No pass phrase may outlive the gpg run that needed it: otherwise a wrong
// PGPPASS would "work" after one right one.
const char kAgentConf[] = "default-cache-ttl 0\nmax-cache-ttl 0\n";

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

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void writeAgentConf(const std::string& gnupg) {
    std::string path = gnupg + "/gpg-agent.conf";
    std::ifstream in(path);
    std::string current((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (current == kAgentConf)
        return;
    std::ofstream out(path, std::ios::trunc);
    out << kAgentConf;
}

// gpg puts its agent's sockets into its home unless /run/user/UID exists, and
// a socket path has room for 107 bytes only. A deep home is then reached
// through a short link of our own in /tmp.
bool shortenForSockets(std::string& gnupg, std::string& error) {
    const size_t kSocketRoom = 107;
    std::string runDir = "/run/user/" + std::to_string(getuid());
    if (fileExists(runDir) || gnupg.size() + std::strlen("/S.gpg-agent.browser") <= kSocketRoom)
        return true;
    std::string link = "/tmp/pgp-" + std::to_string(getuid()) + "-" +
                       std::to_string(std::hash<std::string>{}(gnupg) % 100000000);
    struct stat st;
    if (lstat(link.c_str(), &st) != 0) {
        if (symlink(gnupg.c_str(), link.c_str()) != 0 || lstat(link.c_str(), &st) != 0) {
            error = "Cannot make the short link '" + link + "' for the PGP home's GnuPG folder.";
            return false;
        }
    }
    // Somebody else's link, or one to another place, must not be used.
    std::string buf(4096, '\0');
    ssize_t n = readlink(link.c_str(), buf.data(), buf.size() - 1);
    if (!S_ISLNK(st.st_mode) || st.st_uid != getuid() || n < 0 ||
        std::string(buf.data(), static_cast<size_t>(n)) != gnupg) {
        error = "'" + link + "' is not this PGP home's link; set PGPPATH to a shorter path.";
        return false;
    }
    gnupg = link;
    return true;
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
    home.gnupg_ = home.dir_ + "/gnupg";
    if (!makeDir(home.dir_, error) || !makeDir(home.gnupg_, error))
        return std::nullopt;
    // gpg warns about a home others can read; it holds our secret keys.
    chmod(home.gnupg_.c_str(), 0700);
    writeAgentConf(home.gnupg_);
    if (!shortenForSockets(home.gnupg_, error))
        return std::nullopt;
    return home;
}

Ring PgpHome::defaultRing() const {
    return Ring{Ring::Public, publicRing(), "pubring.pgp"};
}

Ring PgpHome::resolveRing(const std::string& name) const {
    std::string file = withDefaultExtension(name, ".pgp");
    if (strcasecmp(baseName(file).c_str(), "secring.pgp") == 0)
        return Ring{Ring::Secret, publicRing(), name};
    std::string path;
    if (!file.empty() && file[0] == '/')
        path = file;
    else if (fileExists(file))
        path = absolutePath(file);
    else if (fileExists(dir_ + "/" + file) || file.find('/') == std::string::npos)
        path = dir_ + "/" + file;
    else
        path = absolutePath(file);
    if (path == publicRing() ||
        (strcasecmp(baseName(file).c_str(), "pubring.pgp") == 0 && !fileExists(absolutePath(file))))
        return Ring{Ring::Public, publicRing(), name};
    return Ring{Ring::File, path, name};
}

std::vector<std::string> PgpHome::gpgOptions(const Ring& ring) const {
    return {"--homedir",
            gnupg_,
            "--no-default-keyring",
            "--keyring",
            "gnupg-ring:" + ring.path,
            "--no-greeting",
            "--no-auto-key-retrieve",
            "--trust-model",
            "pgp",
            "--completes-needed",
            "1",
            "--marginals-needed",
            "2",
            "--max-cert-depth",
            "4"};
}

} // namespace pgpengine
