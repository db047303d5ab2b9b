// The compressed packet a PGP 2.6.3 message holds its signature and literal
// packet in: ZIP (raw deflate with a 13-bit window, as PGP 2.x compressed)
// in an old-format packet of no given length, as gpg1 writes one. The data
// is compressed in pieces at once on the machine's cores, each piece primed
// with the window of data before it and ended on a byte boundary (a sync
// flush), so that the pieces make one deflate stream; memory stays that of
// the pieces under way however large the data. A piece whose start does not
// compress (data compressed already) goes in stored blocks.
#pragma once

#include "engine/backend/process.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pgpengine {

class ZipCompression : public InputSource {
public:
    explicit ZipCompression(InputSource& plain);
    ~ZipCompression() override;
    ZipCompression(const ZipCompression&) = delete;
    ZipCompression& operator=(const ZipCompression&) = delete;

    size_t read(char* buf, size_t n) override;
    // Whether the compression itself failed (the data read is then cut short).
    bool failed() const { return failed_; }

private:
    struct Piece {
        std::string plain;
        std::string window; // the data just before it, for its matches
        std::string packed;
        bool last = false;
        bool claimed = false;
        bool done = false;
        bool ok = false;
    };

    void start();
    void work();
    // Pieces read from the plain data and queued, up to the number ahead.
    void queuePieces();
    // The next piece's compressed bytes, in order; false at the end.
    bool nextPacked();
    static bool compress(Piece& piece);
    static bool incompressible(const std::string& plain);

    InputSource& plain_;
    bool started_ = false;
    bool plainEnded_ = false;
    bool failed_ = false;
    std::string window_;
    std::string out_; // compressed, not yet taken
    size_t taken_ = 0;
    size_t ahead_ = 1;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Piece>> pieces_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

} // namespace pgpengine
