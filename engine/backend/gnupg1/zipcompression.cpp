#include "engine/backend/gnupg1/zipcompression.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace pgpengine {
namespace {

const size_t kPiece = 128 * 1024;
const size_t kWindow = 1u << 13; // PGP 2.x's: 13 bits
const size_t kMostWorkers = 4;
// An old-format compressed packet (tag 8) of no given length, then ZIP.
const char kHeader[] = {static_cast<char>(0x80 | (8 << 2) | 3), 1};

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
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t count = std::min(kMostWorkers, cores);
    ahead_ = 2 * count;
    for (size_t i = 0; i < count; ++i)
        workers_.emplace_back([this] { work(); });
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

bool ZipCompression::compress(Piece& piece) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -13, 8, Z_DEFAULT_STRATEGY) != Z_OK)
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
