// The PGP home: $PGPPATH, else ~/.pgp. It holds the public ring pubring.pgp
// (a classic OpenPGP key ring) and config.txt; a backend keeps its own GnuPG
// home inside it (see backend/gnupg2/home.h).
#pragma once

#include <optional>
#include <string>

namespace pgpengine {

struct Ring {
    enum Kind { Public, Secret, File } kind = Public;
    std::string path;    // absolute; the home's pubring.pgp for Public and Secret
    std::string display; // as the user named it
};

class PgpHome {
public:
    // Finds or creates the home; nullopt with `error` set when impossible.
    static std::optional<PgpHome> open(std::string& error);

    const std::string& dir() const { return dir_; }
    // Why another user could choose the keys, rings or GnuPG's options of
    // this home, as "'PATH' REASON" (GnuPG's check of its own home: the
    // user's, closed to others, not a link elsewhere), for the home and its
    // folders gnupg and gnupg1; empty when only the user controls them.
    std::string openToOthers() const;
    // The public ring: the home's pubring.pgp, or the file PUBRING names.
    const std::string& publicRing() const { return publicRing_; }
    // Whether that is the home's own pubring.pgp (PUBRING names no other).
    bool publicRingIsTheHomes() const { return publicRing_ == dir_ + "/pubring.pgp"; }
    // The secret ring's file: the home's secring.pgp, or the file SECRING
    // names. The secret keys themselves are in the backend's key store; the
    // name says where a backup of them goes.
    const std::string& secretRing() const { return secretRing_; }

    // PUBRING and SECRING: other files for the two rings (relative names are
    // taken from the current directory); nullopt keeps the home's.
    void useRings(const std::optional<std::string>& publicFile,
                  const std::optional<std::string>& secretFile);

    // A ring named on the command line: relative names are looked up in the
    // current directory, then in the home; "pubring.pgp" and "secring.pgp"
    // (or the names of the rings PUBRING and SECRING chose) name the two
    // sides of the home's own rings; no extension adds ".pgp".
    Ring resolveRing(const std::string& name) const;
    Ring defaultRing() const;
    Ring secretSide() const;

private:
    bool namesPublicRing(const std::string& file) const;
    bool namesSecretRing(const std::string& file) const;

    std::string dir_;
    std::string publicRing_;
    std::string secretRing_;
};

// Makes the directory (mode 0700) unless it exists; false with `error` set.
bool makeDir(const std::string& path, std::string& error);

std::string currentDirectory();
std::string absolutePath(const std::string& path);

} // namespace pgpengine
