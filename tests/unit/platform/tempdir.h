#ifndef TESTS_UNIT_PLATFORM_TEMPDIR_H
#define TESTS_UNIT_PLATFORM_TEMPDIR_H

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A fresh directory for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/velum-test-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::string command = "chmod -R u+rwx '" + path_ + "' && rm -rf '" + path_ + "'";
        int ignored = std::system(command.c_str());
        (void)ignored;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    std::string write(const std::string& name, const std::string& bytes, mode_t mode = 0644) const {
        std::string p = file(name);
        std::ofstream(p, std::ios::binary) << bytes;
        chmod(p.c_str(), mode);
        return p;
    }
    std::string read(const std::string& name) const { return readFile(file(name)); }

    static std::string readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};

// Changes the current directory for one test and changes it back.
class InDirectory {
public:
    explicit InDirectory(const std::string& dir) {
        char buffer[4096];
        saved_ = getcwd(buffer, sizeof buffer) ? buffer : "/";
        if (chdir(dir.c_str()) != 0)
            throw std::runtime_error("chdir failed");
    }
    ~InDirectory() {
        if (chdir(saved_.c_str()) != 0)
            std::abort();
    }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::string saved_;
};

#endif
