#include "platform/curdir.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

bool currentDirectory(std::string& dir) {
    std::vector<char> buffer(256);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            dir = buffer.data();
            return true;
        }
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return false;
        buffer.resize(buffer.size() * 2);
    }
}
