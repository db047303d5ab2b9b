#include "platform/textfile.h"

#include <cerrno>
#include <sys/stat.h>

FileHandle openForReading(const std::string& path) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return file;
    struct stat st;
    if (fstat(fileno(file.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        file.reset();
    }
    return file;
}

int TextReader::get() {
    while (!ended_) {
        int c = std::fgetc(file_);
        if (c == EOF || c == ctrlZ)
            ended_ = true;
        else if (c != '\r')
            return c;
    }
    return EOF;
}

std::string toDosText(const std::string& text) {
    std::string dos;
    dos.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            dos += '\r';
        dos += c;
    }
    return dos;
}

WriteResult writeTextFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return WriteResult::openFailed;
    std::string dos = toDosText(text);
    bool written = std::fwrite(dos.data(), 1, dos.size(), file) == dos.size();
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    return written ? WriteResult::ok : WriteResult::writeFailed;
}
