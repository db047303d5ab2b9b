#include "tv/editorpaths.h"
#include <climits>
#include <cstdlib>
#include <fnmatch.h>
#include <unistd.h>
#include <vector>

std::string currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    if (getcwd(buffer.data(), buffer.size()))
        return buffer.data();
    return "/";
}

std::string fexpand(const std::string& name, const std::string& base) {
    std::string path = name;
    if (path == "~" || path.rfind("~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        path = std::string(home && *home ? home : "/") + path.substr(1);
    }
    if (path.empty() || path[0] != '/')
        path = (base.empty() ? currentDirectory() : base) + "/" + path;

    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

std::string dirName(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string backupFileName(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot > baseStart)
        return path.substr(0, dot) + ".BAK";
    return path + ".BAK";
}

bool isWild(const std::string& name) {
    return name.find_first_of("*?[") != std::string::npos;
}

bool matchesWildcard(const std::string& pattern, const std::string& name) {
    if (pattern == "*.*")
        return true;
    return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}
