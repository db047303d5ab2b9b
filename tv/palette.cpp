#include "tv/palette.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// CGA colour numbers (blue = 1, red = 4) to ECMA-48 ones (red = 1, blue = 4).
const int cgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

const TRgb vga[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xaa}, {0x00, 0xaa, 0x00}, {0x00, 0xaa, 0xaa},
    {0xaa, 0x00, 0x00}, {0xaa, 0x00, 0xaa}, {0xaa, 0x55, 0x00}, {0xaa, 0xaa, 0xaa},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xff}, {0x55, 0xff, 0x55}, {0x55, 0xff, 0xff},
    {0xff, 0x55, 0x55}, {0xff, 0x55, 0xff}, {0xff, 0xff, 0x55}, {0xff, 0xff, 0xff},
};

// The entries nearest to the VGA colours, worked out once.
struct Indexed {
    int entry[16];
    Indexed() {
        for (int i = 0; i < 16; ++i)
            entry[i] = nearestXterm256(vga[i]);
    }
};

bool equalsIgnoringCase(const char* a, const char* b) {
    if (a == nullptr)
        return false;
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != *b)
            return false;
    return *a == *b;
}

} // namespace

const char* colorModeName(TColorMode mode) {
    switch (mode) {
    case TColorMode::mono:
        return "monochrome";
    case TColorMode::eight:
        return "8 colours";
    case TColorMode::sixteen:
        return "16 colours";
    case TColorMode::indexed:
        return "256 colours";
    case TColorMode::direct:
        return "24-bit colours";
    }
    return "";
}

TRgb vgaColor(int cga) {
    return vga[cga & 15];
}

TRgb xterm256Color(int index) {
    if (index < 16)
        return vga[index & 15];
    if (index >= 232) {
        int level = 8 + 10 * (index - 232);
        return {level, level, level};
    }
    static const int levels[6] = {0, 95, 135, 175, 215, 255};
    int n = index - 16;
    return {levels[n / 36], levels[n / 6 % 6], levels[n % 6]};
}

int nearestXterm256(TRgb color) {
    int best = 16;
    long bestDistance = -1;
    for (int i = 16; i < 256; ++i) {
        TRgb c = xterm256Color(i);
        long dr = c.r - color.r, dg = c.g - color.g, db = c.b - color.b;
        long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

int indexedColor(int cga) {
    static const Indexed table;
    return table.entry[cga & 15];
}

void appendColorParams(std::vector<int>& params, TColorMode mode, int fg, int bg) {
    switch (mode) {
    case TColorMode::mono:
        return;
    case TColorMode::eight:
    case TColorMode::sixteen:
        if (fg >= 0)
            params.push_back((fg & 8 ? 90 : 30) + cgaToAnsi[fg & 7]);
        if (bg >= 0)
            params.push_back(40 + cgaToAnsi[bg & 7]);
        return;
    case TColorMode::indexed:
        if (fg >= 0)
            params.insert(params.end(), {38, 5, indexedColor(fg)});
        if (bg >= 0)
            params.insert(params.end(), {48, 5, indexedColor(bg)});
        return;
    case TColorMode::direct:
        for (auto [code, cga] : {std::pair{38, fg}, {48, bg}}) {
            if (cga < 0)
                continue;
            // A colour the cube or the gray ramp holds exactly (black,
            // white) is the same colour in the shorter form.
            TRgb c = vga[cga & 15];
            int entry = indexedColor(cga);
            if (xterm256Color(entry) == c)
                params.insert(params.end(), {code, 5, entry});
            else
                params.insert(params.end(), {code, 2, c.r, c.g, c.b});
        }
        return;
    }
}

namespace {
bool isSet(const char* value) {
    return value != nullptr && *value != '\0';
}

// The emulator itself, not a multiplexer or the console that inherited
// its variables.
bool emulatorSpeaks(const TColorEnvironment& env) {
    return !env.multiplexer && !(env.term && std::strncmp(env.term, "linux", 5) == 0);
}

// The first number in a version string ("XTerm(379)": 379), or -1.
long versionNumber(const char* value) {
    if (!isSet(value))
        return -1;
    const char* digits = std::strpbrk(value, "0123456789");
    return digits ? std::strtol(digits, nullptr, 10) : -1;
}
} // namespace

bool emulatorShowsIndexedColors(const TColorEnvironment& env) {
    return emulatorSpeaks(env) &&
           (isSet(env.xtermVersion) || isSet(env.vteVersion) || isSet(env.konsoleVersion));
}

bool emulatorShowsDirectColors(const TColorEnvironment& env) {
    if (!emulatorSpeaks(env))
        return false;
    return versionNumber(env.xtermVersion) >= 331 || versionNumber(env.vteVersion) >= 3600 ||
           isSet(env.konsoleVersion) || (env.term && std::strncmp(env.term, "st-", 3) == 0);
}

TColorMode chooseColorMode(const TColorEnvironment& env) {
    bool noColor = env.noColor != nullptr && *env.noColor != '\0';
    if (noColor || !env.canColor)
        return TColorMode::mono;
    bool vgaWanted = env.colors >= 256 || emulatorShowsIndexedColors(env);
    if (equalsIgnoringCase(env.velumPalette, "terminal"))
        vgaWanted = false;
    else if (equalsIgnoringCase(env.velumPalette, "vga"))
        vgaWanted = true;
    if (vgaWanted) {
        bool trueColor = equalsIgnoringCase(env.colorTerm, "truecolor") ||
                         equalsIgnoringCase(env.colorTerm, "24bit") ||
                         emulatorShowsDirectColors(env);
        return trueColor ? TColorMode::direct : TColorMode::indexed;
    }
    return env.colors >= 16 && env.pairs > 128 ? TColorMode::sixteen : TColorMode::eight;
}
