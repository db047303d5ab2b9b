#include "tv/historylist.h"
#include <algorithm>
#include <map>

namespace {
const size_t maxEntries = 20;

std::map<uchar, std::vector<std::string>>& lists() {
    static std::map<uchar, std::vector<std::string>> all;
    return all;
}
} // namespace

void historyAdd(uchar id, const std::string& text) {
    if (text.empty())
        return;
    std::vector<std::string>& list = lists()[id];
    list.erase(std::remove(list.begin(), list.end(), text), list.end());
    list.insert(list.begin(), text);
    if (list.size() > maxEntries)
        list.resize(maxEntries);
}

const std::vector<std::string>& historyList(uchar id) {
    return lists()[id];
}

void historyClear() {
    lists().clear();
}
