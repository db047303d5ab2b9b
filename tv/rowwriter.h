#ifndef TV_ROWWRITER_H
#define TV_ROWWRITER_H

#include "tv/screenrenderer.h"

// Writes the changed cells of one row the cheapest way there is in reading
// order, found by a search over the columns: unchanged cells between
// changed ones are sent again where that is shorter than moving over them,
// a repeat runs over changed and unchanged cells alike (a gap of blanks
// between two changed stretches of blanks costs nothing), the rendition
// changes only where it must, and after the last column of the row above
// the terminal's wrap brings the cursor to this row for nothing. The way
// taken is the cheapest with the step to what comes next counted in.
//
// One writer serves one row: it holds the row, the terminal's state (the
// cursor and the rendition) as the row is written, and works in the
// renderer's search tables, which are kept from row to row.
class TScreenRenderer::RowWriter {
public:
    RowWriter(TScreenRenderer& renderer, std::string& out, State& s, int y, const Next& next);
    void write();

private:
    // The way found to the end of the row, with the step to what follows.
    struct Best {
        int x = -1, slot = 0;
        long long score = 0;
    };

    TScreenRenderer& r;
    std::string& out;
    State& s;
    const int y, w;
    const TScreenCell* row;
    const unsigned char* mark; // the changed cells of the row
    const Next& next;
    const int none; // "no changed cell left"

    Best search();
    int bytesToNext(int x, int look) const;
    void send(const Best& best);
    void sendStep(int x, const Step& step);
};

#endif
