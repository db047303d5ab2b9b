#include "engine/backend/gnupg1/zipcompression.h"

#include <algorithm>
#include <cstring>
#include <sched.h>
#include <system_error>
#include <zlib.h>

namespace pgpengine {
namespace {

const size_t kPiece = 128 * 1024;
const size_t kWindow = 1u << 13; // PGP 2.x's: 13 bits
const size_t kMostWorkers = 4;
const size_t kTrial = 16 * 1024;
// An old-format compressed packet (tag 8) of no given length, then ZIP.
const char kHeader[] = {static_cast<char>(0x80 | (8 << 2) | 3), 1};

// The cores this process may run on (fewer than the machine's under a
// limit such as taskset's or a container's).
size_t coresToRunOn() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<size_t>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

void wipeString(std::string& s) {
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

} // namespace

ZipCompression::ZipCompression(InputSource& plain) : plain_(plain), out_(kHeader, 2) {}

ZipCompression::~ZipCompression() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (auto& w : workers_)
        w.join();
    for (auto& p : pieces_)
        wipeString(p->plain), wipeString(p->packed);
    wipeString(window_);
}

// The workers start with the first read, once gpg runs: no thread is there
// when the engine forks it.
void ZipCompression::start() {
    started_ = true;
    const size_t count = std::min(kMostWorkers, coresToRunOn());
    ahead_ = 2 * count;
    for (size_t i = 0; i < count; ++i) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break; // no more threads to be had: fewer work, or none
        }
    }
    if (workers_.empty())
        ahead_ = 1;
}

void ZipCompression::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        Piece* next = nullptr;
        changed_.wait(lock, [&] {
            if (stopping_)
                return true;
            for (auto& p : pieces_)
                if (!p->claimed) {
                    next = p.get();
                    return true;
                }
            return false;
        });
        if (!next)
            return;
        next->claimed = true;
        lock.unlock();
        const bool ok = compress(*next);
        lock.lock();
        next->ok = ok;
        next->done = true;
        changed_.notify_all();
    }
}

// Whether a piece's start gains nothing from compression (it was compressed
// already, as an archive or an image is): a quick trial of its first bytes.
bool ZipCompression::incompressible(const std::string& plain) {
    const size_t sample = std::min(kTrial, plain.size());
    if (sample < kTrial)
        return false;
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -13, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    std::string out(deflateBound(&z, sample), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(sample);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const bool finished = deflate(&z, Z_FINISH) == Z_STREAM_END;
    const uLong packed = z.total_out;
    deflateEnd(&z);
    return finished && packed * 100 >= sample * 99;
}

bool ZipCompression::compress(Piece& piece) {
    // What does not compress is stored in deflate's own stored blocks: the
    // work of searching it for matches would win nothing.
    const int level = incompressible(piece.plain) ? Z_NO_COMPRESSION : Z_DEFAULT_COMPRESSION;
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -13, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    bool ok = piece.window.empty() ||
              deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(piece.window.data()),
                                   static_cast<uInt>(piece.window.size())) == Z_OK;
    piece.packed.resize(deflateBound(&z, piece.plain.size()) + 64);
    z.next_in = reinterpret_cast<Bytef*>(piece.plain.data());
    z.avail_in = static_cast<uInt>(piece.plain.size());
    z.next_out = reinterpret_cast<Bytef*>(piece.packed.data());
    z.avail_out = static_cast<uInt>(piece.packed.size());
    const int flush = piece.last ? Z_FINISH : Z_SYNC_FLUSH;
    const int done = ok ? deflate(&z, flush) : Z_STREAM_ERROR;
    ok = ok && z.avail_in == 0 && (piece.last ? done == Z_STREAM_END : done == Z_OK);
    piece.packed.resize(ok ? z.total_out : 0);
    deflateEnd(&z);
    wipeString(piece.plain);
    return ok;
}

void ZipCompression::queuePieces() {
    while (!plainEnded_) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pieces_.size() >= ahead_)
                return;
        }
        auto piece = std::make_unique<Piece>();
        piece->plain.resize(kPiece);
        size_t have = 0;
        while (have < kPiece) {
            size_t got = plain_.read(&piece->plain[have], kPiece - have);
            if (got == 0)
                break;
            have += got;
        }
        piece->plain.resize(have);
        // The last piece may be empty: it only ends the stream.
        plainEnded_ = have < kPiece;
        piece->last = plainEnded_;
        piece->window = window_;
        window_ += piece->plain;
        if (window_.size() > kWindow)
            window_.erase(0, window_.size() - kWindow);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pieces_.push_back(std::move(piece));
        }
        changed_.notify_all();
    }
}

bool ZipCompression::nextPacked() {
    if (failed_)
        return false;
    queuePieces();
    std::unique_ptr<Piece> front;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (pieces_.empty())
            return false;
        if (workers_.empty() && !pieces_.front()->done) {
            // Without a thread of its own, the piece is compressed here.
            pieces_.front()->ok = compress(*pieces_.front());
            pieces_.front()->done = true;
        }
        changed_.wait(lock, [&] { return pieces_.front()->done; });
        front = std::move(pieces_.front());
        pieces_.pop_front();
    }
    if (!front->ok) {
        failed_ = true;
        return false;
    }
    wipeString(out_);
    out_.swap(front->packed);
    taken_ = 0;
    return true;
}

size_t ZipCompression::read(char* buf, size_t n) {
    if (!started_)
        start();
    while (taken_ >= out_.size())
        if (!nextPacked())
            return 0;
    const size_t given = std::min(n, out_.size() - taken_);
    std::memcpy(buf, out_.data() + taken_, given);
    taken_ += given;
    return given;
}

} // namespace pgpengine
