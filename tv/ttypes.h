#ifndef TV_TTYPES_H
#define TV_TTYPES_H

#include <cstdint>

typedef unsigned char uchar;
typedef unsigned short ushort;
typedef bool Boolean;
const Boolean True = true;
const Boolean False = false;

#endif
