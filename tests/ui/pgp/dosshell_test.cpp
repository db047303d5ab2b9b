// The DOS shell: the interpreter it picks, and a real run of one that
// records what it inherited, with the desktop unchanged afterwards.
#include "apprun.h"

#include "pgp/dosshell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets or unsets an environment variable for one test.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name))
            saved_ = old, had_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvVar() { had_ ? setenv(name_, saved_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::string saved_;
    bool had_ = false;
};

TEST(CommandInterpreter, ComspecThenShellThenBinSh) {
    struct Case {
        const char* comspec;
        const char* shell;
        const char* expected;
    };
    const Case cases[] = {
        {"/opt/dos/command", "/bin/bash", "/opt/dos/command"},
        {nullptr, "/bin/bash", "/bin/bash"},
        {"", "/bin/zsh", "/bin/zsh"},
        {nullptr, nullptr, "/bin/sh"},
        {"", "", "/bin/sh"},
    };
    for (const Case& c : cases) {
        EnvVar comspec("COMSPEC", c.comspec);
        EnvVar shell("SHELL", c.shell);
        EXPECT_STREQ(commandInterpreter(), c.expected);
    }
}

// Captures what the program writes to standard output.
class StdoutCapture {
public:
    explicit StdoutCapture(const std::string& file) {
        fflush(stdout);
        saved_ = dup(1);
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        close(fd);
    }
    ~StdoutCapture() { restore(); }
    void restore() {
        if (saved_ < 0)
            return;
        fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        saved_ = -1;
    }

private:
    int saved_ = -1;
};

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using DosShell = AppRun;

TEST_F(DosShell, RunsTheInterpreterWithTheEnvironmentAndComesBackUnchanged) {
    const auto script = home / "fake shell.sh";
    const auto record = home / "shell.log";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\n"
            << "{ echo \"PGPPASS=${PGPPASS-unset}\"; echo \"cwd=$(pwd)\"; } > '" << record.string()
            << "'\n"
            << "exit 3\n";
    }
    chmod(script.c_str(), 0700);
    // COMSPEC wins over SHELL; quoted, since the path holds a blank.
    const std::string comspec = "'" + script.string() + "'";
    EnvVar interp("COMSPEC", comspec.c_str());
    EnvVar shell("SHELL", "/nonexistent/shell");
    EnvVar pass("PGPPASS", "sesame");

    std::vector<std::string> before, after, terminal;
    int flushesBefore = 0, flushesAfter = 0;
    check([&] {
        // An open window that must come back as it was.
        TProgram::deskTop->insert(new TWindow(TRect(5, 2, 50, 15), "Letter", wnNoNumber));
    });
    command(999); // no one's command: lets the window reach the screen
    check([&] {
        hb->terminalLog.clear();
        flushesBefore = hb->flushes();
        for (int y = 0; y < 25; ++y)
            before.push_back(hb->row(y));
    });
    command(cmDosShell);
    check([&] {
        terminal = hb->terminalLog;
        flushesAfter = hb->flushes();
        for (int y = 0; y < 25; ++y)
            after.push_back(hb->row(y));
    });
    {
        // Only the program writes here while it runs: test failures are
        // reported after the capture ends.
        StdoutCapture capture((home / "stdout.txt").string());
        runApp();
    }
    EXPECT_EQ(slurp(home / "stdout.txt"), "Type EXIT to return...");
    const std::vector<std::string> expectedLog = {"suspend", "clear", "resume"};
    EXPECT_EQ(terminal, expectedLog);
    EXPECT_GT(flushesAfter, flushesBefore) << "the desktop is drawn again";
    EXPECT_NE(before[3].find(" Letter "), std::string::npos) << "the window's frame, row 3";
    EXPECT_EQ(after, before);
    const std::string seen = slurp(record);
    EXPECT_NE(seen.find("PGPPASS=sesame\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("cwd=" + std::filesystem::canonical(home).string() + "\n"),
              std::string::npos)
        << seen;
}

TEST_F(DosShell, AnInterpreterThatCannotStartReportsNothing) {
    EnvVar interp("COMSPEC", "/nonexistent/command.com");
    command(cmDosShell);
    bool message = true;
    check([&] { message = topDialog() != nullptr; });
    {
        StdoutCapture capture((home / "stdout.txt").string());
        runApp();
    }
    EXPECT_FALSE(message) << "no message box";
    EXPECT_EQ(slurp(home / "stdout.txt"), "Type EXIT to return...");
}

} // namespace
