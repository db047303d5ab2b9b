#ifndef TV_ECMA48_H
#define TV_ECMA48_H

#include <string>

// Control sequences as the renderer sends them, and what they cost.
namespace ecma48 {

inline int digits(int n) {
    int d = 1;
    for (; n >= 10; n /= 10)
        ++d;
    return d;
}

// A control sequence with an optional count: "\e[5C", or "\e[C" for one.
inline std::string csi(int n, char final, int omitted = 1) {
    std::string s = "\x1b[";
    if (n != omitted)
        s += std::to_string(n);
    s += final;
    return s;
}

// The length of csi(n, final, omitted).
inline int csiBytes(int n, int omitted = 1) {
    return 3 + (n != omitted ? digits(n) : 0);
}

} // namespace ecma48

#endif
