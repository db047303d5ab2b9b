#include "tv/fileinfopane.h"
#include <cstdio>

namespace {
const uchar paneAttr = 0x13;
const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const int dateWidth = 19;

// The end of a text that is too wide: the end of a path names the place.
std::string lastCells(const std::string& s, int width) {
    std::string t = s;
    while (utf8::width(t) > width && !t.empty())
        t.erase(0, utf8::charLength(t, 0));
    return t;
}
} // namespace

std::string fileDateText(time_t t) {
    struct tm local;
    if (!localtime_r(&t, &local))
        return {};
    int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char text[40];
    std::snprintf(text, sizeof text, "%s %2d,%4d  %02d:%02d%c", months[local.tm_mon], local.tm_mday,
                  local.tm_year + 1900, hour, local.tm_min, local.tm_hour < 12 ? 'a' : 'p');
    return text;
}

TFileInfoPane::TFileInfoPane(const TRect& bounds) : TView(bounds) {
    eventMask |= evBroadcast;
}

void TFileInfoPane::draw() {
    TDrawBuffer b;
    b.moveChar(0, U' ', paneAttr, size.x);
    b.moveStr(1, lastCells(path, size.x - 2), paneAttr, size.x - 2);
    writeLine(0, 0, size.x, 1, b);

    TDrawBuffer info;
    info.moveChar(0, U' ', paneAttr, size.x);
    if (!entry.name.empty()) {
        int dateAt = size.x - dateWidth - 1;
        int sizeEnd = dateAt - 2;
        std::string sizeText = entry.isDir ? "Directory" : std::to_string(entry.size);
        int sizeAt = sizeEnd - int(sizeText.size());
        std::string name = entry.isDir ? entry.name + "/" : entry.name;
        info.moveStr(1, name, paneAttr, std::max(sizeAt - 2, 1));
        info.moveStr(sizeAt, sizeText, paneAttr);
        if (entry.name != "..")
            info.moveStr(dateAt, fileDateText(entry.time), paneAttr);
    }
    writeLine(0, 1, size.x, 1, info);
    if (size.y > 2) {
        TDrawBuffer blank;
        blank.moveChar(0, U' ', paneAttr, size.x);
        writeLine(0, 2, size.x, size.y - 2, blank);
    }
}

void TFileInfoPane::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what == evBroadcast && event.message.command == cmFileFocused) {
        entry =
            event.message.infoPtr ? *static_cast<TSearchRec*>(event.message.infoPtr) : TSearchRec();
        drawView();
    }
}
