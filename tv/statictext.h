#ifndef TV_STATICTEXT_H
#define TV_STATICTEXT_H

#include "tv/view.h"
#include <string>
#include <vector>

// Text that the user cannot change, wrapped at word boundaries to the
// view's width. "\n" starts a new line; a line starting with the character 3
// is centred (up to the next "\n").
class TStaticText : public TView {
public:
    TStaticText(const TRect& bounds, const char* aText);

    void draw() override;
    virtual void getText(std::string& s);

    struct Line {
        std::string text;
        int indent; // cells before the text
    };
    // The lines a text takes when wrapped to the given width in cells.
    static std::vector<Line> wrap(std::string_view text, int width);

    std::string text;
};

#endif
