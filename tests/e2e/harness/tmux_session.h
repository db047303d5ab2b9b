#ifndef TESTS_E2E_HARNESS_TMUX_SESSION_H
#define TESTS_E2E_HARNESS_TMUX_SESSION_H

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

// Runs a program in a real terminal for end-to-end tests: a detached tmux
// session on a private server (its own socket in a temporary directory, so
// the user's tmux is never touched), 80x25 by default, TERM=xterm-256color,
// no status line. The program runs under a small sh that records its exit
// status when it ends (tmux's own pane status is not always there).
//
//   TmuxSession::Options options;
//   options.cwd = dir;
//   TmuxSession tmux({VELUM_BINARY}, options);
//   ASSERT_TRUE(tmux.waitFor("Velum V1.0"));
//   tmux.sendKeys({"Escape"});
//   tmux.sendKeys({"M-f"});            // Alt-F
//   ASSERT_TRUE(tmux.waitFor("Open"));
//   tmux.sendText("hello");            // typed as it is
//   tmux.sendKeys({"M-x"});
//   ASSERT_TRUE(tmux.waitForExit());
//   EXPECT_EQ(tmux.exitStatus(), 0);
//
// Key names are tmux's: "Enter", "Escape", "Tab", "BTab", "Space", "BSpace",
// "Up", "Down", "Left", "Right", "Home", "End", "PPage", "NPage", "IC",
// "DC", "F1".."F12", with "M-" (Alt), "C-" (Ctrl) and "S-" (Shift)
// prefixes: "M-f", "C-Left", "S-DC", "M-F3".
//
// Bytes a terminal would send that have no key name go through sendText:
// "\x1b[<0;4;1M" is an SGR mouse report of a left press at column 4, row 1
// (1-based), "\x1b[<0;4;1m" its release; click() sends such a pair.
//
// A tmux that cannot be found or started throws std::runtime_error, which
// fails the test with the reason: these tests never pass without running.
//
// With VELUM_E2E_KEEP set, sessions are left running when a test ends and
// the command to attach to one is printed: a way to look at a failure.
//
// In an e2e folder's CMakeLists.txt:
//   add_executable(e2e_x_tests x_test.cpp)
//   target_link_libraries(e2e_x_tests PRIVATE velum_e2e_harness GTest::gtest_main)
//   target_compile_definitions(e2e_x_tests PRIVATE VELUM_BINARY="$<TARGET_FILE:velum>")
//   add_dependencies(e2e_x_tests velum)
//   gtest_discover_tests(e2e_x_tests PROPERTIES LABELS e2e)

// How long a wait may take before it fails. Waits end as soon as their
// state shows, so this only bounds a hang; it is generous because CI
// machines run many of these sessions at once on few cores, in a
// sanitized build too.
constexpr int defaultTimeoutMs = 60000;

class TmuxSession {
public:
    struct Options {
        std::string cwd;                        // empty: the current directory
        std::map<std::string, std::string> env; // added to the environment
        int width = 80;
        int height = 25;
        std::string term = "xterm-256color";
    };

    // Starts command (program and arguments; no shell) in the session.
    TmuxSession(const std::vector<std::string>& command, const Options& options);
    explicit TmuxSession(const std::vector<std::string>& command);
    // An interactive /bin/sh whose prompt is prompt(), without rc files, for
    // tests that type commands the way a user would.
    static std::vector<std::string> shellCommand();
    static const char* prompt() { return "e2e$ "; }
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    void sendKeys(const std::vector<std::string>& keys);
    void sendText(const std::string& text); // literal characters, no key names
    void sendLine(const std::string& text); // text, then Enter
    // At the shell's prompt (of shellCommand()): has the shell echo words
    // (expanded by it, so "rc=$?" or "$(stty -a)") after a number no line
    // before had, waits for that output and for the prompt again, and
    // compares the output with expected. A row left from an earlier line
    // never answers, and nothing is typed ahead while a command runs.
    ::testing::AssertionResult shellSays(const std::string& words, const std::string& expected,
                                         int timeoutMs = defaultTimeoutMs);
    // Pastes text the way tmux's paste-buffer does (each LF sent as CR):
    // between the bracketed-paste marks when the program turned that mode
    // on and bracketed is true; as plain typed bytes otherwise.
    void paste(const std::string& text, bool bracketed = true);
    void resize(int width, int height);
    // Closes the pane's terminal, as closing a terminal window does: its
    // processes get SIGHUP and reads fail.
    void closeTerminal();
    // A mouse click (press and release) at a cell, 0-based, reported the
    // way a terminal does with SGR mouse reporting on; button 0 is the left.
    void click(int x, int y, int button = 0);

    // The pane as text, one line per row (trailing blanks dropped by tmux);
    // with colours, the SGR sequences are kept.
    std::string capture(bool withColours = false) const;
    std::vector<std::string> rows() const;
    std::string row(int y) const;
    // Where the text first shows: its column (in characters) and row, both
    // 0-based; (-1, -1) when it does not.
    std::pair<int, int> locate(const std::string& text) const;

    // Waits until the text shows anywhere on the pane (or, for waitForGone,
    // no longer shows). On a timeout the failure carries the pane.
    ::testing::AssertionResult waitFor(const std::string& text,
                                       int timeoutMs = defaultTimeoutMs) const;
    ::testing::AssertionResult waitForGone(const std::string& text,
                                           int timeoutMs = defaultTimeoutMs) const;
    // Waits until some row is exactly the text (trailing blanks ignored).
    ::testing::AssertionResult waitForRow(const std::string& text,
                                          int timeoutMs = defaultTimeoutMs) const;
    // Waits until row y (0-based) holds the text, as a view drawn anew at
    // a new size does.
    ::testing::AssertionResult waitForTextOnRow(int y, const std::string& text,
                                                int timeoutMs = defaultTimeoutMs) const;
    // Waits until the last row that is not empty is the shell's prompt (of
    // shellCommand()), with nothing typed after it.
    ::testing::AssertionResult waitForPrompt(int timeoutMs = defaultTimeoutMs) const;
    // Waits until the program has ended; exitStatus() is then its status
    // (128 + n after signal n, as a shell reports it), -1 before.
    ::testing::AssertionResult waitForExit(int timeoutMs = defaultTimeoutMs) const;
    int exitStatus() const;
    // Waits until the pane shows nothing new for quietMs.
    void waitForQuiet(int quietMs = 200, int timeoutMs = defaultTimeoutMs) const;
    // Waits until the named process of the pane is blocked waiting for
    // input without a time limit (poll or ppoll without a timeout, or a
    // read of its standard input) and the pane shows all it wrote before:
    // from then on nothing new shows until a key is sent. The state to wait
    // for before checking that something did not show.
    ::testing::AssertionResult waitForInputWait(const std::string& process = "velum",
                                                int timeoutMs = defaultTimeoutMs) const;
    // The pane's text with the lines scrolled off its top before it.
    std::string history() const;

    // A tmux format of the pane, such as "#{alternate_on}", "#{cursor_flag}",
    // "#{mouse_any_flag}", "#{cursor_x}".
    std::string format(const std::string& fmt) const;
    // The pid of a process of that name running in the pane (the program
    // or any process it started), -1 if there is none.
    int processPid(const std::string& name) const;

    // Dumps the pane, for failure messages.
    std::string dump() const;

private:
    std::string dir;    // the private temporary directory
    std::string socket; // the server's socket in it
    std::string target = "e2e";
    std::string statusFile; // the program's status, written when it ends
    int linesSaid = 0;      // shellSays() lines so far, each marked with its number

    struct Result {
        int status;
        std::string out, err;
    };
    Result tmux(const std::vector<std::string>& args) const;
    void tmuxOrThrow(const std::vector<std::string>& args) const;
};

#endif
