// Whole files, as the end-to-end tests read and write them.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

// The content of the file at `path`; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes `text` the whole content of the file at `path`.
inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
