/* A disk that fills at a chosen byte, for tests that may not mount one:
 * preloaded (LD_PRELOAD) into the engine and the gpg it runs, it lets each
 * process write VELUM_TEST_ENOSPC_AFTER bytes into regular files under
 * VELUM_TEST_ENOSPC_DIR (a directory or one file), then fails every further
 * write there with ENOSPC, as a full disk does. Writes elsewhere pass. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static const char* fullPlace(void) {
    const char* dir = getenv("VELUM_TEST_ENOSPC_DIR");
    return dir && *dir ? dir : NULL;
}

static long long room = -1; /* bytes this process may still write there; -1 unread */

static int onFullDisk(int fd) {
    const char* place = fullPlace();
    struct stat st;
    if (!place || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return 0;
    path[n] = '\0';
    size_t len = strlen(place);
    return strncmp(path, place, len) == 0 && (path[len] == '/' || path[len] == '\0');
}

/* How much of a write of `n` bytes into `fd` fits; -1 (ENOSPC) for none. */
static ssize_t fits(int fd, size_t n) {
    if (n == 0 || !onFullDisk(fd))
        return (ssize_t)n;
    if (room < 0) {
        const char* after = getenv("VELUM_TEST_ENOSPC_AFTER");
        room = after ? atoll(after) : 0;
    }
    if (room == 0) {
        errno = ENOSPC;
        return -1;
    }
    if ((long long)n > room)
        n = (size_t)room;
    room -= (long long)n;
    return (ssize_t)n;
}

static ssize_t realWrite(int fd, const void* buf, size_t n) {
    static ssize_t (*real)(int, const void*, size_t);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    return real(fd, buf, n);
}

ssize_t write(int fd, const void* buf, size_t n) {
    ssize_t allowed = fits(fd, n);
    return allowed < 0 ? -1 : realWrite(fd, buf, (size_t)allowed);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    static ssize_t (*real)(int, const void*, size_t, off_t);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
    ssize_t allowed = fits(fd, n);
    return allowed < 0 ? -1 : real(fd, buf, (size_t)allowed, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
    return pwrite(fd, buf, n, at);
}

/* Programs that write through stdio (GnuPG 1.4): glibc's own writes
 * beneath fwrite are not interposed, so fwrite is. */
size_t fwrite(const void* buf, size_t size, size_t count, FILE* stream) {
    static size_t (*real)(const void*, size_t, size_t, FILE*);
    if (!real)
        real = (size_t(*)(const void*, size_t, size_t, FILE*))dlsym(RTLD_NEXT, "fwrite");
    if (size == 0 || count == 0)
        return 0;
    ssize_t allowed = fits(fileno(stream), size * count);
    if (allowed < 0)
        return 0;
    return real(buf, size, (size_t)allowed / size, stream);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
    static ssize_t (*real)(int, const struct iovec*, int);
    if (!real)
        real = (ssize_t(*)(int, const struct iovec*, int))dlsym(RTLD_NEXT, "writev");
    size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += iov[i].iov_len;
    ssize_t allowed = fits(fd, total);
    if (allowed < 0)
        return -1;
    if ((size_t)allowed == total)
        return real(fd, iov, count);
    /* Only part fits: the first `allowed` bytes, as a short write. */
    size_t done = 0;
    for (int i = 0; i < count && done < (size_t)allowed; ++i) {
        size_t take =
            iov[i].iov_len < (size_t)allowed - done ? iov[i].iov_len : (size_t)allowed - done;
        ssize_t put = realWrite(fd, iov[i].iov_base, take);
        if (put <= 0)
            break;
        done += (size_t)put;
    }
    return (ssize_t)done;
}
