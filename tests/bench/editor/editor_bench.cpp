// Figures for the editor and the file dialog: in this process (times of
// loading, drawing and listing) and of the velum program in a pseudo-terminal
// (bytes sent to the terminal and CPU per key, in each colour mode), and the
// cost of page moves in a text, of one velum binary or of two taking turns
// (old against new).
//
//   bench_editor [--file TEXT] [--size WxH]... [--runs N] [--pages N]
//                [--colours default|truecolor|terminal] [--callgrind]
//                [--tvedit TVEDIT] [VELUM [VELUM]]
//
// The key figures come once for each colour mode. TEXT (or the
// environment's VELUM_BENCH_FILE) is the text opened with F3 for the page
// moves, in the colour mode --colours names (the default one unless told);
// without, a generated one of 60,000 bytes. The sizes default to 80x25 and
// 200x60. With two binaries the figures of the second are given as a ratio
// to the first's as well. --callgrind runs velum under valgrind
// --tool=callgrind and counts instructions in place of user+sys.
// --tvedit names the classic editor's example program (tvedit), which is
// measured in the same way beside Velum: the same text (given on its command
// line, where Velum opens it with F3), the same keys, the same terminal; its
// session without the page moves opens the text and quits as well.
//
// With BENCH_DUMP=file, the terminal output is appended to that file, each
// update followed by a line "@@@", to see what a key costs.

#include "tv/editors.h"
#include "tv/headless.h"
#include "tv/stddlg.h"
#include "tv/tv.h"

#include "../pty.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

std::string makeDir() {
    char templ[] = "/tmp/velum-bench-editor-XXXXXX";
    if (!mkdtemp(templ)) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return templ;
}

// Text like a source file: lines of 20 to 70 characters, some tabs.
std::string sampleText(size_t size) {
    std::string text;
    unsigned seed = 7;
    while (text.size() < size) {
        seed = seed * 1103515245 + 12345;
        size_t len = 20 + (seed >> 16) % 50;
        std::string line = (seed & 0x100) ? "\t" : "";
        while (line.size() < len)
            line += char('a' + (line.size() * 7 + seed) % 26);
        text += line + "\n";
    }
    text.resize(size);
    return text;
}

// Text of the kind the comparison with the classic editor used: numbered
// lines of 0 to 14 words.
std::string sampleLines(size_t size) {
    static const char* const words[] = {"alpha", "bravo",  "charlie", "echo",   "foxtrot",
                                        "golf",  "kilo",   "public",  "secret", "key",
                                        "ring",  "cipher", "pass",    "phrase", "to",
                                        "of",    "with",   "message", "oscar",  "signature"};
    std::string text;
    unsigned seed = 11;
    for (int line = 1; text.size() < size; ++line) {
        seed = seed * 1103515245 + 12345;
        char number[16];
        std::snprintf(number, sizeof number, "%04d", line % 10000);
        text += number;
        for (unsigned n = (seed >> 16) % 15; n > 0; --n) {
            seed = seed * 1103515245 + 12345;
            text += ' ';
            text += words[(seed >> 16) % 20];
        }
        text += '\n';
    }
    text.resize(size);
    return text;
}

// In this process, on the headless screen.
void inProcess(const std::string& dir) {
    std::string file = dir + "/big.txt";
    std::ofstream(file, std::ios::binary) << sampleText(maxEditorBufSize);
    THeadlessBackend::install();
    auto* app = new TApplication;
    const int runs = 20;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        Clock::time_point t = Clock::now();
        TView* w = app->validView(new TEditWindow(TProgram::deskTop->getExtent(), file.c_str(), 0));
        TProgram::deskTop->insert(w);
        app->flushScreen();
        times.push_back(msSince(t));
        auto* ew = dynamic_cast<TEditWindow*>(w);
        if (!ew || ew->editor->buffer().length() != maxEditorBufSize) {
            std::printf("  the file did not load\n");
            std::exit(1);
        }
        TObject::destroy(w);
        app->flushScreen();
    }
    std::sort(times.begin(), times.end());
    std::printf("  %-44s %8.2f ms (median of %d)\n", "open 65,504 bytes and draw the frame",
                times[times.size() / 2], runs);

    std::string many = dir + "/many";
    std::filesystem::create_directory(many);
    for (int i = 0; i < 10000; ++i)
        std::ofstream(many + "/file" + std::to_string(i * 7919 % 10000) + ".txt");
    times.clear();
    for (int i = 0; i < 5; ++i) {
        Clock::time_point t = Clock::now();
        bool ok;
        std::vector<TSearchRec> list = listDirectory(many, "*.*", ok);
        times.push_back(msSince(t));
        if (list.size() != 10001)
            std::printf("  (listed %zu entries)\n", list.size());
    }
    std::sort(times.begin(), times.end());
    std::printf("  %-44s %8.2f ms (median of 5)\n", "list and sort 10,000 files",
                times[times.size() / 2]);
    delete app;
    TScreen::releaseBackend();
}

using bench::Launch;
using bench::PtyProcess;

void perKey(PtyProcess& p, const char* what, const std::string& key, int times) {
    double cpu = p.cpuMs();
    size_t bytes = 0;
    for (int i = 0; i < times; ++i)
        bytes += p.exchange(key).bytes;
    std::printf("  %-44s %8.1f bytes %8.2f ms CPU (average of %d)\n", what, double(bytes) / times,
                (p.cpuMs() - cpu) / times, times);
}

void writeSettings(const std::string& dir) {
    std::ofstream(dir + "/SCONFIG.CFG", std::ios::binary) << dir << "/pgp\r\n"
                                                          << dir << "\r\n"
                                                          << dir << "\r\n\r\n";
}

// Typing and cursor keys in the 65,504-byte sample, at 80x25.
void inTerminal(const std::string& program, const std::string& dir, const bench::ColourMode& mode) {
    writeSettings(dir);
    Launch how;
    how.program = program;
    how.colours = mode;
    PtyProcess p(how, dir);
    p.firstFrame();
    p.exchange("\x1b"); // the about box
    std::printf("  %-44s %8zu bytes\n", "open the file dialog (F3)", p.exchange("\x1bOR").bytes);
    p.exchange("big.txt");
    std::printf("  %-44s %8zu bytes\n", "open big.txt (Enter)", p.exchange("\r").bytes);
    for (int i = 0; i < 60; ++i) // to the middle of the file's screen
        p.exchange("\x1b[6~");
    // The file fills the buffer: make room for the letters first.
    for (int i = 0; i < 40; ++i)
        p.exchange("\x7f");
    perKey(p, "type a letter in the middle of the file", "x", 20);
    perKey(p, "move the cursor (Right)", "\x1b[C", 20);
    perKey(p, "move the cursor (Down)", "\x1b[B", 20);
    perKey(p, "page down (PgDn)", "\x1b[6~", 20);
    perKey(p, "page up (PgUp)", "\x1b[5~", 20);
    p.exchange("\x1b[6~");
    std::printf("  %-44s %8zu bytes\n", "file dialog on 10,000 files (F3, many/ Enter)",
                p.exchange("\x1bOR").bytes + p.exchange("many\r").bytes);
}

// --- Page moves, old against new -------------------------------------------
//
// The file is opened with F3 in a terminal of the given size. One session
// pages down and up again, one does everything else but the page moves: the
// difference of their user+sys times (or instructions under callgrind) is
// the cost of the page moves. The binaries take turns, so that both see the
// same machine.

struct Options {
    std::vector<std::string> programs;
    std::string tvedit; // the classic editor's example, measured beside
    std::string file;
    std::vector<std::pair<int, int>> sizes;
    int runs = 9, pages = 20;
    bench::ColourMode colours = bench::colourModes[0];
    bool callgrind = false;
};

struct Session {
    std::vector<size_t> down, up;
    size_t ctrlEnd = 0, ctrlHome = 0, zoom = 0, unzoom = 0;
    PtyProcess::End end;
};

enum class Moves { none, pages, others };

// tvedit opens the text itself (given as its argument) and shows no about
// box; everything after is the same keys.
Session runSession(const Launch& how, const std::string& dir, Moves moves, int pages,
                   bool tvedit = false) {
    Session s;
    Launch launch = how;
    if (tvedit)
        launch.args = {"text.txt"};
    PtyProcess p(launch, dir);
    p.firstFrame();
    if (!tvedit) {
        p.exchange("\x1b"); // the about box
        p.exchange("\x1bOR");
        p.exchange("text.txt");
        // The Open button is drawn pressed for a moment before it acts.
        p.exchange("\r", how.callgrind ? 3000 : 500);
    }
    if (moves == Moves::pages) {
        for (int i = 0; i < pages; ++i)
            s.down.push_back(p.exchange("\x1b[6~").bytes);
        for (int i = 0; i < pages; ++i)
            s.up.push_back(p.exchange("\x1b[5~").bytes);
    } else if (moves == Moves::others) {
        s.ctrlEnd = p.exchange("\x1b[1;5F").bytes;
        s.ctrlHome = p.exchange("\x1b[1;5H").bytes;
        // The window fills the desktop: made half as large with the mouse
        // (the corner dragged), it has something to zoom to.
        auto mouse = [](int button, int x, int y, char final) {
            return "\x1b[<" + std::to_string(button) + ";" + std::to_string(x) + ";" +
                   std::to_string(y) + final;
        };
        int cornerX = how.cols, cornerY = how.rows - 1; // 1-based, above the status line
        p.exchange(mouse(0, cornerX, cornerY, 'M') + mouse(32, cornerX / 2, cornerY / 2, 'M') +
                   mouse(0, cornerX / 2, cornerY / 2, 'm'));
        s.zoom = p.exchange("\x1bz").bytes;
        s.unzoom = p.exchange("\x1bz").bytes;
    }
    p.send("\x1bx");
    s.end = p.waitExit(how.callgrind ? 60000 : 5000);
    if (s.end.status != 0)
        std::printf("  (a session ended with status %d)\n", s.end.status);
    return s;
}

template <typename T> double median(std::vector<T> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? double(v[n / 2]) : (double(v[n / 2 - 1]) + double(v[n / 2])) / 2;
}

template <typename T> double mean(const std::vector<T>& v) {
    double sum = 0;
    for (T x : v)
        sum += double(x);
    return v.empty() ? 0 : sum / double(v.size());
}

void pageMoves(const Options& o, const std::string& dir) {
    std::filesystem::copy_file(o.file, dir + "/text.txt",
                               std::filesystem::copy_options::overwrite_existing);
    writeSettings(dir);
    std::vector<std::string> programs = o.programs;
    if (!o.tvedit.empty())
        programs.push_back(o.tvedit);
    size_t count = programs.size();
    auto isTvedit = [&](size_t b) { return !o.tvedit.empty() && b == count - 1; };
    for (auto [cols, rows] : o.sizes) {
        std::printf("page moves in %s (%ju bytes), pseudo-terminal %dx%d, TERM=xterm-256color, "
                    "%s, %d PgDn then %d PgUp per run, %d runs%s; per page move: (the run's "
                    "session minus one that only opens the text and quits) / %d:\n",
                    o.file.c_str(), std::uintmax_t(std::filesystem::file_size(o.file)), cols, rows,
                    o.colours.name, o.pages, o.pages, o.runs,
                    o.callgrind ? ", under callgrind" : "", 2 * o.pages);
        std::vector<Launch> launches(count);
        for (size_t b = 0; b < count; ++b) {
            launches[b].program = programs[b];
            launches[b].cols = cols;
            launches[b].rows = rows;
            launches[b].colours = o.colours;
            launches[b].callgrind = o.callgrind;
            launches[b].quietMs = o.callgrind ? 600 : 60;
        }
        // Per binary: the cost of one page move in each run.
        std::vector<std::vector<double>> perPage(count);
        std::vector<Session> bytes(count), others(count);
        for (int run = 0; run < o.runs; ++run) {
            for (size_t k = 0; k < count; ++k) {
                size_t b = run % 2 ? count - 1 - k : k; // A B, then B A
                Session with = runSession(launches[b], dir, Moves::pages, o.pages, isTvedit(b));
                Session without = runSession(launches[b], dir, Moves::none, o.pages, isTvedit(b));
                double cost = o.callgrind ? double(with.end.ir - without.end.ir)
                                          : with.end.cpuMs - without.end.cpuMs;
                perPage[b].push_back(cost / (2.0 * o.pages));
                if (run == 0)
                    bytes[b] = with;
            }
        }
        for (size_t b = 0; b < count; ++b)
            if (!isTvedit(b)) // its zoom and window corner are not Velum's
                others[b] = runSession(launches[b], dir, Moves::others, o.pages);
        for (size_t b = 0; b < count; ++b) {
            const Session& s = bytes[b];
            std::printf("  %c %s%s\n", char('A' + b), programs[b].c_str(),
                        isTvedit(b) ? " (tvedit, the text on its command line)" : "");
            std::printf("    %-40s %8.0f median %8.1f mean\n", "bytes per PgDn", median(s.down),
                        mean(s.down));
            std::printf("    %-40s %8.0f median %8.1f mean\n", "bytes per PgUp", median(s.up),
                        mean(s.up));
            if (!isTvedit(b)) {
                std::printf("    %-40s %8zu / %zu\n", "bytes of Ctrl-End / Ctrl-Home",
                            others[b].ctrlEnd, others[b].ctrlHome);
                std::printf("    %-40s %8zu / %zu\n", "bytes of zoom / unzoom (Alt-Z)",
                            others[b].zoom, others[b].unzoom);
            }
            if (o.callgrind)
                std::printf("    %-40s %8.0f (median of %d)\n",
                            "instructions per page move (callgrind)", median(perPage[b]), o.runs);
            else
                std::printf("    %-40s %8.3f ms (median of %d; runs %.3f to %.3f)\n",
                            "user+sys per page move", median(perPage[b]), o.runs,
                            *std::min_element(perPage[b].begin(), perPage[b].end()),
                            *std::max_element(perPage[b].begin(), perPage[b].end()));
        }
        for (size_t b = 1; b < count; ++b) {
            std::vector<double> ratios;
            for (size_t r = 0; r < perPage[b].size(); ++r)
                if (perPage[0][r] > 0)
                    ratios.push_back(perPage[b][r] / perPage[0][r]);
            std::printf("  %c / A, %s per page move: %.3f (ratio of the medians), %.3f (median of "
                        "the %zu runs' ratios)\n",
                        char('A' + b), o.callgrind ? "instructions" : "user+sys",
                        median(perPage[b]) / median(perPage[0]), median(ratios), ratios.size());
        }
    }
}

void usage() {
    std::fprintf(stderr,
                 "usage: bench_editor [--file TEXT] [--size WxH]... [--runs N] [--pages N]\n"
                 "                    [--colours default|truecolor|terminal] [--callgrind]\n"
                 "                    [--tvedit TVEDIT] [VELUM [VELUM]]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (const char* file = std::getenv("VELUM_BENCH_FILE"))
        o.file = file;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&] {
            if (i + 1 >= argc)
                usage();
            return std::string(argv[++i]);
        };
        if (arg == "--file") {
            o.file = value();
        } else if (arg == "--size") {
            int cols = 0, rows = 0;
            if (std::sscanf(value().c_str(), "%dx%d", &cols, &rows) != 2 || cols < 20 || rows < 8)
                usage();
            o.sizes.emplace_back(cols, rows);
        } else if (arg == "--runs") {
            o.runs = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--pages") {
            o.pages = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--colours") {
            std::string name = value();
            if (name == "default")
                o.colours = bench::colourModes[0];
            else if (name == "truecolor")
                o.colours = bench::colourModes[1];
            else if (name == "terminal")
                o.colours = bench::colourModes[2];
            else
                usage();
        } else if (arg == "--callgrind") {
            o.callgrind = true;
        } else if (arg == "--tvedit") {
            o.tvedit = std::filesystem::absolute(value()).string();
        } else if (arg.size() > 1 && arg[0] == '-') {
            usage();
        } else {
            o.programs.push_back(std::filesystem::absolute(arg).string());
        }
    }
    if (o.programs.empty())
        o.programs.push_back(VELUM_BINARY);
    if (o.sizes.empty())
        o.sizes = {{80, 25}, {200, 60}};
    std::string dir = makeDir();
    if (!o.callgrind) {
        std::printf("editor, in this process (headless screen):\n");
        inProcess(dir);
        for (const std::string& program : o.programs)
            for (const bench::ColourMode& mode : bench::colourModes) {
                std::printf("velum in a pseudo-terminal 80x25, TERM=xterm-256color, %s: %s\n",
                            mode.name, program.c_str());
                inTerminal(program, dir, mode);
            }
    }
    if (o.file.empty()) {
        // Without a text of one's own: 60,000 bytes of numbered lines of words.
        o.file = dir + "/sample.txt";
        std::ofstream(o.file, std::ios::binary) << sampleLines(60000);
    }
    pageMoves(o, dir);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
