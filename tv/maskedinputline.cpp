#include "tv/maskedinputline.h"
#include <cstring>

TMaskedInputLine::~TMaskedInputLine() {
    explicit_bzero(data, size_t(maxLen) + 1);
}
