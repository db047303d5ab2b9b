#ifndef TV_PALETTE_H
#define TV_PALETTE_H

#include <string>
#include <vector>

// How the sixteen classic colours (CGA numbers: 0 black, 1 blue, ... 7 light
// gray, 8 dark gray, ... 15 white) reach a terminal.
//
// The classic look is drawn for the VGA palette, whose light gray is
// #AAAAAA. A terminal's own sixteen colours are its user's choice; xterm's
// light gray is #E5E5E5, on which the white and yellow text of a gray
// dialog all but disappears. Where the terminal can show more than its own
// sixteen, the VGA colours go out themselves: as the nearest entries of the
// 256-colour cube and gray ramp, or as exact 24-bit colours.
enum class TColorMode {
    mono,    // no colours: the monochrome look
    eight,   // the terminal's 8 colours, bright foregrounds as bold
    sixteen, // the terminal's 16 colours (SGR 30-37, 90-97, 40-47)
    indexed, // the VGA colours as 256-colour entries (SGR 38;5;n, 48;5;n)
    direct,  // the VGA colours in 24 bits (SGR 38;2;r;g;b, 48;2;r;g;b)
};

const char* colorModeName(TColorMode mode);

struct TRgb {
    int r, g, b;
    friend bool operator==(const TRgb& a, const TRgb& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b;
    }
};

// The VGA palette's colour for a CGA number (0-15).
TRgb vgaColor(int cga);
// The 256-colour terminal's colour for an index (0-255), as xterm defines
// the entries from 16 on (the first sixteen: the VGA colours).
TRgb xterm256Color(int index);
// The entry from 16 to 255 (the cube and the gray ramp, which no
// terminal's settings change) nearest to a colour.
int nearestXterm256(TRgb color);
// The entry sent for a CGA number in the indexed mode.
int indexedColor(int cga);

// Appends the SGR parameters that set the foreground fg (0-15) and the
// background bg (0-7) in the mode; -1 for one that stays. In 24 bits a VGA
// colour that a fixed 256-colour entry shows exactly goes as that entry. Nothing in mono;
// the eight-colour mode's bold for bright is the caller's business (fg & 7
// is sent).
void appendColorParams(std::vector<int>& params, TColorMode mode, int fg, int bg);

// What the terminal backend knows when it chooses the mode.
struct TColorEnvironment {
    bool canColor = false;              // ECMA-48 colours (setaf, setab, colors >= 8)
    int colors = -1, pairs = -1;        // terminfo's numbers; -1 when absent
    const char* noColor = nullptr;      // NO_COLOR
    const char* colorTerm = nullptr;    // COLORTERM
    const char* velumPalette = nullptr; // VELUM_PALETTE
    const char* term = nullptr;         // TERM
    // Set by the terminal emulator itself: XTERM_VERSION, VTE_VERSION,
    // KONSOLE_VERSION.
    const char* xtermVersion = nullptr;
    const char* vteVersion = nullptr;
    const char* konsoleVersion = nullptr;
    bool multiplexer = false; // within tmux or screen (TMUX, STY)
};

// Whether the emulator says it shows 256 colours, whatever its terminfo
// entry says: xterm, VTE and konsole do, and name themselves in their own
// variables. A multiplexer in between, or the Linux console, inherits such
// a variable without being that terminal.
bool emulatorShowsIndexedColors(const TColorEnvironment& env);
// Whether it shows 24-bit colours as they are: xterm from patch 331 on,
// VTE from 0.36 on (VTE_VERSION 3600), konsole, and st (TERM st-...), none
// of which says so in COLORTERM (except VTE, usually).
bool emulatorShowsDirectColors(const TColorEnvironment& env);

// NO_COLOR (set and not empty) and terminals without colours: mono.
// Otherwise VELUM_PALETTE decides when it says "terminal" (the terminal's
// own 16 or 8 colours) or "vga" (the VGA colours); unset, empty or anything
// else, the VGA colours where terminfo gives 256 colours or more or the
// emulator says it shows them (TERM=xterm in xterm, whose entry gives 8),
// the terminal's own elsewhere. The VGA colours go in 24 bits where COLORTERM
// says "truecolor" or "24bit" or the emulator is known to show them, as
// 256-colour entries otherwise. The
// terminal's own colours: sixteen with 16 colours and more than 128 pairs,
// eight elsewhere.
TColorMode chooseColorMode(const TColorEnvironment& env);

#endif
