// Terminal input decoded in pieces of any size: nothing may crash, every
// byte ends up decoded once the Esc wait runs out (or taken into a paste),
// and the events it makes are well formed.
#include "tv/keydecoder.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool validUtf8Character(std::string_view s) {
    if (s.empty() || s.size() > 4)
        return false;
    unsigned char lead = static_cast<unsigned char>(s[0]);
    size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    if (length != s.size())
        return false;
    for (size_t i = 1; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xc0) != 0x80)
            return false;
    return true;
}

void check(const TEvent& e) {
    if (e.what == evKeyDown) {
        std::string_view text = e.keyDown.getText();
        if (!text.empty() && !validUtf8Character(text))
            std::abort();
    } else if (e.what & evMouse) {
        if (e.mouse.where.x < 0 || e.mouse.where.y < 0)
            std::abort();
    } else if (e.what == evPaste) {
        // A paste ends at the first end mark: none is ever inside one.
        if (!e.paste.text || e.paste.text->find("\x1b[201~") != std::string::npos)
            std::abort();
    } else {
        std::abort(); // the decoder makes keys, mouse events and pastes only
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TKeyDecoder decoder;
    long long now = 0;
    size_t i = 0;
    // The first byte of every piece says how long it is and whether the
    // Esc wait runs out after it.
    while (i < size) {
        uint8_t control = data[i++];
        size_t length = std::min<size_t>(control & 0x1f, size - i);
        decoder.feed(std::string_view(reinterpret_cast<const char*>(data + i), length), now);
        i += length;
        now += control >> 5;
        if (control & 0x80)
            decoder.flushPending(now + TKeyDecoder::escTimeoutMs);
        TEvent e;
        while (decoder.next(e))
            check(e);
    }
    decoder.flushPending(now + TKeyDecoder::escTimeoutMs);
    if (decoder.hasPending())
        std::abort();
    TEvent e;
    while (decoder.next(e))
        check(e);
    return 0;
}
