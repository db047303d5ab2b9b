// Any bytes loaded into the editor are saved back unchanged, and moving the
// cursor around them never changes them or lands inside a character.
#include "tv/editors.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
std::string scratchDir() {
    static std::string dir = [] {
        char pattern[] = "/tmp/velum-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        return std::string(pattern);
    }();
    return dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
}

std::string readFile(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        std::abort();
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.append(chunk, n);
    std::fclose(f);
    return out;
}

const ushort moves[] = {kbLeft, kbRight, kbUp,       kbDown,      kbHome,     kbEnd,
                        kbPgUp, kbPgDn,  kbCtrlLeft, kbCtrlRight, kbCtrlHome, kbCtrlEnd};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > maxEditorBufSize)
        return 0;
    TFileEditor::editorFlags = 0; // no backups in the scratch directory
    const std::string in = scratchDir() + "/in", out = scratchDir() + "/out";
    writeFile(in, data, size);
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    TFileEditor editor(TRect(0, 0, 40, 10), nullptr, nullptr, nullptr, in.c_str());
    if (!editor.valid(cmValid) || editor.getText() != bytes)
        std::abort();

    // The first bytes steer the cursor, with and without Shift.
    for (size_t i = 0; i < size && i < 64; ++i) {
        TEvent e = TEvent::key(moves[data[i] % 12], (data[i] & 0x80) ? kbShift : 0);
        editor.handleEvent(e);
        const TEditorBuffer& b = editor.buffer();
        if (editor.curPtr > b.length() || b.snap(editor.curPtr) != editor.curPtr ||
            editor.selStart > editor.selEnd || editor.selEnd > b.length())
            std::abort();
    }
    if (editor.getText() != bytes)
        std::abort();

    std::strcpy(editor.fileName, out.c_str());
    if (!editor.saveFile() || readFile(out) != bytes)
        std::abort();
    return 0;
}
