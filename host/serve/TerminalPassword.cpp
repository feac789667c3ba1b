/*
 * Reads a password as one line, from the terminal or from a stream. For the terminal, one
 * SilentTerminal spans both questions: its constructor turns echo off and its destructor puts the
 * saved settings back, also when differing answers raise an error.
 */
#include "host/serve/TerminalPassword.h"

#include <termios.h>

#include <cstdio>

#include "host/ExitCode.h"
#include "host/serve/PasswordFile.h"

namespace cs2host::serve {

namespace {

constexpr const char* kTerminal = "/dev/tty";
constexpr const char* kNoTerminal = "there is no terminal to read the password from: give it with --password-stdin";

// The terminal opened for one question, with echo off until destruction.
class SilentTerminal {
public:
    SilentTerminal() : mFile(std::fopen(kTerminal, "r+e")) {
        if (mFile == nullptr || ::tcgetattr(::fileno(mFile), &mSaved) != 0) {
            // The destructor does not run when the constructor throws, so the file is closed here.
            if (mFile != nullptr) std::fclose(mFile);
            throw HostError(Usage, kNoTerminal);
        }
        termios silent = mSaved;
        silent.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // The newline is still echoed, so the next prompt starts on a line of its own.
        silent.c_lflag |= ECHONL;
        ::tcsetattr(::fileno(mFile), TCSAFLUSH, &silent);
    }
    ~SilentTerminal() {
        ::tcsetattr(::fileno(mFile), TCSAFLUSH, &mSaved);
        std::fclose(mFile);
    }
    SilentTerminal(const SilentTerminal&) = delete;
    SilentTerminal& operator=(const SilentTerminal&) = delete;

    std::string ask(const char* prompt) {
        std::fputs(prompt, mFile);
        std::fflush(mFile);
        std::string line;
        for (int c = std::fgetc(mFile); c != EOF && c != '\n'; c = std::fgetc(mFile)) line += static_cast<char>(c);
        return line;
    }

private:
    std::FILE* mFile;
    termios mSaved{};
};

}  // namespace

std::string passwordFromTerminal() {
    SilentTerminal terminal;
    std::string first = terminal.ask("New password of the settings page: ");
    if (terminal.ask("The same again: ") != first) throw HostError(Usage, "the two passwords differ; nothing was kept");
    return first;
}

std::string passwordFromStream(std::istream& in) {
    std::string line;
    // One byte more than a password may take, so that a longer one is refused, not cut short.
    for (int c = in.get(); c != std::char_traits<char>::eof() && c != '\n'; c = in.get()) {
        line += static_cast<char>(c);
        // Stops at two bytes over the limit: if the last is a carriage return, dropped below, the
        // line is still one byte too long.
        if (line.size() > kLongestPasswordBytes + 1) break;
    }
    // Only an end of input before any byte is refused here; a bare newline gives an empty
    // password, and "abc" without a newline is taken.
    if (line.empty() && !in) throw HostError(Usage, "no password on standard input");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace cs2host::serve
