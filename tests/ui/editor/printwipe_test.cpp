// Print as a user meets it: the print spooler is not handed the pass
// phrase. (Wipe's question is in filecommands_test.cpp.)
#include "editorfixture.h"
#include <sys/stat.h>

namespace {
class PrintWipeTest : public EditorAppTest {
protected:
    void quit() {
        hb->key(kbAltX);
        run();
    }
};

// The pass phrase is set through F8; the spooler, which needs
// none, does not get it.
TEST_F(PrintWipeTest, ThePrintSpoolerGetsNoPassPhrase) {
    mkdir(dir.file("bin").c_str(), 0755);
    dir.write("bin/lp",
              "#!/bin/sh\n/bin/cat > /dev/null\n"
              "echo \"PGPPASS=${PGPPASS-unset}\" > \"$PRINT_RECORD\"\n",
              0755);
    const char* oldPath = getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    setenv("PATH", dir.file("bin").c_str(), 1);
    setenv("PRINT_RECORD", dir.file("record").c_str(), 1);
    unsetenv("PGPPASS");
    start();
    hb->key(kbF8);
    hb->type("open sesame");
    hb->key(kbEnter);
    hb->check([] {
        const char* pass = getenv("PGPPASS");
        EXPECT_STREQ(pass ? pass : "(unset)", "open sesame") << "PGP and the DOS shell get it";
    });
    hb->key(kbF4);
    hb->type("a letter");
    hb->key(kbF5);
    hb->check([&] {
        EXPECT_EQ(dir.read("record"), "PGPPASS=unset\n");
        EXPECT_FALSE(says("Printing failed")) << words();
    });
    hb->key(kbAltX);
    hb->type("n"); // the letter is not saved
    run();
    setenv("PATH", savedPath.c_str(), 1);
    unsetenv("PRINT_RECORD");
    unsetenv("PGPPASS");
}
} // namespace
