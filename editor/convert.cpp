// Convert: the ASCII radix-64 form of a file, written by PGP beside it.
#include "app/velum.h"
#include "editor/askfile.h"
#include "pgp/argvector.h"

namespace {
const uchar convertHistory = 102;

// PGP runs in the current directory, so a file inside it is named
// relatively: the command line has room for 126 characters only. A name
// with blanks is quoted, or PGP would see it as several words.
std::string argumentFor(const std::string& path) {
    std::string dir = currentDirectory();
    std::string name = path;
    if (dir != "/" && path.rfind(dir + "/", 0) == 0)
        name = path.substr(dir.size() + 1);
    if (name.find_first_of(" \t") != std::string::npos)
        name = "\"" + name + "\"";
    return name;
}
} // namespace

void TMyApp::ConvertFile() {
    std::string file = askFileName("Convert File", convertHistory);
    if (file.empty())
        return;
    ArgVector args;
    args.add("-a");
    args.add(argumentFor(file));
    MySpawn(args.args(), args.cnt());
}
