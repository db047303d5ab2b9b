#ifndef TV_DESKTOP_H
#define TV_DESKTOP_H

#include "tv/group.h"

class TBackground : public TView {
public:
    TBackground(const TRect& bounds, char32_t aPattern);
    void draw() override;

    char32_t pattern;
};

class TDeskTop : public TGroup {
public:
    explicit TDeskTop(const TRect& bounds);

    static TBackground* initBackground(TRect r);
    static const char32_t defaultBkgrnd = U'\u2591'; // ░

    void handleEvent(TEvent& event) override;

    TBackground* background = nullptr;
};

#endif
