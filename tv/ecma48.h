#ifndef TV_ECMA48_H
#define TV_ECMA48_H

#include <string>

// Control sequences as the renderer sends them, and what they cost.
namespace ecma48 {

inline int digits(int n) {
    if (n < 10)
        return 1;
    if (n < 100)
        return 2;
    int d = 3;
    for (n /= 1000; n > 0; n /= 10)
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
