#ifndef TV_SITEM_H
#define TV_SITEM_H

#include <string>

// One item of a cluster's list of texts, chained as
// new TSItem("~O~ne", new TSItem("~T~wo", nullptr)). The cluster that takes
// the list deletes it.
class TSItem {
public:
    TSItem(const char* aValue, TSItem* aNext) : value(aValue ? aValue : ""), next(aNext) {}

    std::string value;
    TSItem* next;
};

#endif
