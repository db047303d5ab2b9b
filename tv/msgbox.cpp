#include "tv/msgbox.h"
#include "tv/desktop.h"
#include "tv/dialogs.h"
#include "tv/program.h"
#include "tv/screen.h"
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {
const char* const titles[] = {"Warning", "Error", "Information", "Confirm"};

struct ButtonKind {
    ushort option;
    const char* text;
    ushort command;
};
const ButtonKind buttonKinds[] = {{mfYesButton, "~Y~es", cmYes},
                                  {mfNoButton, "~N~o", cmNo},
                                  {mfOKButton, "O~K~", cmOK},
                                  {mfCancelButton, "Cancel", cmCancel}};

const int buttonWidth = 10, buttonGap = 2;
const int boxWidth = 40, boxHeight = 9;
// Around the text: 3 columns on the left, 2 on the right; 2 rows above,
// 3 below (the buttons' row and the frame).
const int textMarginX = 5, textMarginY = 5;

int buttonsWidth(ushort aOptions) {
    int n = 0;
    for (const ButtonKind& k : buttonKinds)
        if (aOptions & k.option)
            n++;
    return n == 0 ? 0 : n * buttonWidth + (n - 1) * buttonGap;
}

TRect desktopExtent() {
    if (TProgram::deskTop)
        return TProgram::deskTop->getExtent();
    return TRect(0, 0, TScreen::screenWidth, TScreen::screenHeight);
}

int wrappedLines(const char* msg, int width) {
    return int(TStaticText::wrap(msg, width - textMarginX).size());
}

// The classic size when the text fits, otherwise taller and then wider,
// as far as the desktop allows.
TRect boxBounds(const char* msg, ushort aOptions) {
    const TRect desk = desktopExtent();
    const int maxW = std::max(desk.b.x - desk.a.x, boxWidth);
    const int maxH = std::max(desk.b.y - desk.a.y, boxHeight);
    int width = std::min(std::max(boxWidth, buttonsWidth(aOptions) + 4), maxW);
    int height = std::max(boxHeight, wrappedLines(msg, width) + textMarginY);
    while (height > maxH && width < maxW) {
        width = std::min(width + 10, maxW);
        height = std::max(boxHeight, wrappedLines(msg, width) + textMarginY);
    }
    height = std::min(height, maxH);
    TRect r(0, 0, width, height);
    r.move(desk.a.x + (maxW - width) / 2, desk.a.y + (maxH - height) / 2);
    return r;
}

ushort run(TDialog* dialog) {
    TGroup* host = TProgram::deskTop ? static_cast<TGroup*>(TProgram::deskTop)
                                     : static_cast<TGroup*>(TProgram::application);
    const ushort result = host ? host->execView(dialog) : cmCancel;
    TObject::destroy(dialog);
    return result;
}
} // namespace

ushort messageBoxRect(const TRect& r, const char* msg, ushort aOptions) {
    auto* dialog = new TDialog(r, titles[aOptions & 0x3]);
    dialog->insert(
        new TStaticText(TRect(3, 2, dialog->size.x - 2, dialog->size.y - 3), msg ? msg : ""));

    std::vector<TButton*> buttons;
    for (const ButtonKind& k : buttonKinds)
        if (aOptions & k.option)
            buttons.push_back(
                new TButton(TRect(0, 0, buttonWidth, 2), k.text, k.command, bfNormal));
    int x = (dialog->size.x - buttonsWidth(aOptions)) / 2;
    for (TButton* b : buttons) {
        dialog->insert(b);
        b->moveTo(x, dialog->size.y - 3);
        x += buttonWidth + buttonGap;
    }
    if (!buttons.empty())
        buttons.front()->select();
    // Keys typed before the box showed were meant for something else (a
    // paste without bracketed paste arrives as keys, line ends and all):
    // the box is answered by what the user presses once it is there.
    TScreen::discardInput();
    return run(dialog);
}

ushort messageBox(const char* msg, ushort aOptions) {
    return messageBoxRect(boxBounds(msg ? msg : "", aOptions), msg, aOptions);
}

ushort messageBox(ushort aOptions, const char* fmt, ...) {
    va_list args, copy;
    va_start(args, fmt);
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string msg(size_t(std::max(n, 0)), '\0');
    std::vsnprintf(msg.data(), msg.size() + 1, fmt, args);
    va_end(args);
    return messageBox(msg.c_str(), aOptions);
}
