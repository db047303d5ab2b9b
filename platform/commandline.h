#ifndef PLATFORM_COMMANDLINE_H
#define PLATFORM_COMMANDLINE_H

#include <cstddef>
#include <string>
#include <vector>

// A DOS program receives one command line of at most this many characters.
const std::size_t maxCommandLine = 126;

// Joins an argument vector into a DOS command line: the entries from 1 on, up
// to the first null or empty entry, each preceded by one blank. Entry 0 is the
// program-name slot and never part of the line. Returns false (and leaves
// `line` empty) when the line would exceed maxCommandLine characters.
bool buildCommandLine(const char* const* argv, std::string& line);

// Splits a command line into words the way a DOS C program's start-up code
// does: blanks and tabs separate words, and a pair of double quotes groups
// what stands between them into one word, the quotes themselves dropped. A
// quote left open runs to the end of the line; a pair of quotes with nothing
// between them is an empty word.
std::vector<std::string> splitCommandLine(const std::string& line);

#endif
