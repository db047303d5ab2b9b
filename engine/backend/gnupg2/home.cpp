#include "engine/backend/gnupg2/home.h"

#include "engine/io/ownership.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpengine {
namespace {

// No pass phrase may outlive the gpg run that needed it: otherwise a wrong
// PGPPASS would "work" after one right one.
const char kAgentConf[] = "default-cache-ttl 0\nmax-cache-ttl 0\n";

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

std::optional<std::string> prepareGnupgHome(const PgpHome& home, std::string& error) {
    std::string gnupg = home.dir() + "/gnupg";
    if (!makePrivateFolder(gnupg, error))
        return std::nullopt;
    writeAgentConf(gnupg);
    if (!shortenForSockets(gnupg, error))
        return std::nullopt;
    return gnupg;
}

} // namespace pgpengine
