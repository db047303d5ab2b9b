#include "engine/io/tempregistry.h"

#include "engine/io/temporaries.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pgpengine {

namespace {

// Fixed storage: the signal handler must not touch the heap.
const int kMaxTemps = 64;
TempEntry gTemps[kMaxTemps];
volatile int gTempCount = 0;

} // namespace

TempEntry* remember(const std::string& path, int fd, bool named, bool dir) {
    if (path.size() >= sizeof gTemps[0].path)
        return nullptr;
    for (int i = 0; i < gTempCount; ++i)
        if (!gTemps[i].live) {
            std::memcpy(gTemps[i].path, path.c_str(), path.size() + 1);
            gTemps[i].fd = fd;
            gTemps[i].named = named;
            gTemps[i].dir = dir;
            gTemps[i].live = true;
            return &gTemps[i];
        }
    if (gTempCount >= kMaxTemps)
        return nullptr;
    TempEntry& e = gTemps[gTempCount];
    std::memcpy(e.path, path.c_str(), path.size() + 1);
    e.fd = fd;
    e.named = named;
    e.dir = dir;
    e.live = true;
    gTempCount = gTempCount + 1;
    return &e;
}

TempEntry* findTemp(const std::string& path) {
    for (int i = 0; i < gTempCount; ++i)
        if (gTemps[i].live && path == gTemps[i].path)
            return &gTemps[i];
    return nullptr;
}

void forget(TempEntry* e) {
    if (!e)
        return;
    e->live = false;
    if (e->fd >= 0)
        ::close(e->fd);
    e->fd = -1;
}

// Read from the start again until nothing is left, as removing entries
// while reading may skip some.
void removeDirectoryContents(int dirFd) {
    alignas(8) char buf[4096];
    for (int pass = 0; pass < 100; ++pass) {
        bool removed = false;
        lseek(dirFd, 0, SEEK_SET);
        long n;
        while ((n = syscall(SYS_getdents64, dirFd, buf, sizeof buf)) > 0) {
            for (long at = 0; at < n;) {
                const char* entry = buf + at; // d_ino, d_off, d_reclen, d_type, d_name
                unsigned short length;
                std::memcpy(&length, entry + 16, sizeof length);
                const char* name = entry + 19;
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                    removed = unlinkat(dirFd, name, 0) == 0 || removed;
                at += length;
            }
        }
        if (!removed)
            return;
    }
}

void removeTempFiles() {
    for (int i = 0; i < gTempCount; ++i) {
        TempEntry& e = gTemps[i];
        if (!e.live || !e.named)
            continue;
        if (e.dir) {
            int fd = ::open(e.path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (fd >= 0) {
                removeDirectoryContents(fd);
                ::close(fd);
            }
            rmdir(e.path);
        } else {
            unlink(e.path);
        }
    }
}

} // namespace pgpengine
