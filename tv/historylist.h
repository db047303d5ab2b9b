#ifndef TV_HISTORYLIST_H
#define TV_HISTORYLIST_H

#include "tv/ttypes.h"
#include <string>
#include <vector>

// What was entered in the input lines with a history, per history id, for
// as long as the program runs: the newest first, without repeats.
void historyAdd(uchar id, const std::string& text);
const std::vector<std::string>& historyList(uchar id);
void historyClear();

#endif
