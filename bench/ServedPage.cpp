/*
 * Starts server programs with posix_spawn, learns from the first line each one prints which port
 * it serves, and makes HTTP clients for that port. ServedPage first runs the host program twice to
 * its end to prepare a scratch store, then starts it as a server on that store and logs in. The
 * fields taken from the login are kept and go to every client that signedIn makes.
 */
#include "ServedPage.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "ProgramPath.h"

extern char** environ;

namespace cs2bench {

namespace {

constexpr const char* kHost = "cs2-host";
constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kPassword = "the password of the benchmarks";
constexpr const char* kNowhere = "/dev/null";
constexpr int kLongestStartMs = 20000;

// Starts words with standard input from input (or nothing) and standard output to output;
// standard error goes nowhere. The process id.
pid_t spawn(const std::vector<std::string>& words, int input, int output) {
    // The pointers go into words itself, which must therefore outlive the call; the null at the
    // end closes the argument list.
    std::vector<char*> arguments;
    for (const std::string& word : words) arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With a negative input no action is added, and the child shares the bench's own standard
    // input.
    if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, kNowhere, O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("bench: cannot start " + words.front());
    return child;
}

bool exitedWell(pid_t child) {
    int status = 0;
    // A child ended by a signal counts as failed, as does any exit status but 0.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs words to its end with text on its standard input; std::runtime_error when it fails.
void runWithInput(const std::vector<std::string>& words, const std::string& text) {
    int ends[2];
    // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
    // open and never meet its end.
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("bench: no pipe");
    const int nowhere = open(kNowhere, O_WRONLY | O_CLOEXEC);
    const pid_t child = spawn(words, ends[0], nowhere);
    close(ends[0]);
    close(nowhere);
    const bool written = write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Closed before the wait, since a child that reads to the end of its input would not exit
    // until then.
    close(ends[1]);
    // The wait stands first in the condition so that the child is reaped even when the write fell
    // short. words[3] is the subcommand after the program, --store and the path.
    if (!exitedWell(child) || !written)
        throw std::runtime_error("bench: " + words.front() + " " + words[3] + " failed");
}

// The first line the program writes, once it comes.
std::string firstLine(int output) {
    std::string line;
    while (line.find('\n') == std::string::npos) {
        pollfd end{output, POLLIN, 0};
        char buffer[256];
        // The time limit holds for each wait, not for the whole line; a time-out and the end of
        // the output both end in the exception.
        const ssize_t got = poll(&end, 1, kLongestStartMs) == 1 ? read(output, buffer, sizeof buffer) : -1;
        if (got <= 0) throw std::runtime_error("bench: a server did not start: " + line);
        line.append(buffer, static_cast<std::size_t>(got));
    }
    return line.substr(0, line.find('\n'));
}

}  // namespace

ServedProcess::ServedProcess(const std::vector<std::string>& words) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("bench: no pipe");
    mPid = spawn(words, -1, ends[1]);
    // With the bench's copy closed, a server that dies early ends the output at once instead of
    // using up the time limit.
    close(ends[1]);
    mOutput = ends[0];
    // "... at http://127.0.0.1:PORT/"
    const std::string line = firstLine(mOutput);
    const std::size_t colon = line.rfind(':');
    if (colon == std::string::npos) throw std::runtime_error("bench: a server said " + line);
    mPort = std::stoi(line.substr(colon + 1));
}

ServedProcess::~ServedProcess() {
    kill(mPid, SIGTERM);
    waitpid(mPid, nullptr, 0);
    close(mOutput);
}

long ServedProcess::residentKiB() const {
    std::ifstream status("/proc/" + std::to_string(mPid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    throw std::runtime_error("bench: the server's resident set cannot be read");
}

std::unique_ptr<PageClient> ServedProcess::client(PageClient::Fields fields) const {
    return std::make_unique<PageClient>(mPort, std::move(fields));
}

// mStore is declared before mProcess, so the server is stopped before the store's folder is
// removed.
ServedPage::ServedPage() {
    const std::string host = besideThisProgram(kHost);
    runWithInput({host, "--store", mStore.path(), "set", "text447="}, "");
    runWithInput({host, "--store", mStore.path(), "passwd", "--password-stdin"}, std::string(kPassword) + '\n');
    // Port 0 lets the system choose a free port, so the origin below can only be put together once
    // the server has printed its line.
    mProcess = std::make_unique<ServedProcess>(
        std::vector<std::string>{host, "--store", mStore.path(), "serve", "--listen", std::string(kLoopback) + ":0"});
    const std::string origin = "http://" + std::string(kLoopback) + ':' + std::to_string(mProcess->port());
    const auto client = mProcess->client({{"Origin", origin}});
    const PageReply login =
        client->post("/api/login", nlohmann::json{{"password", kPassword}}.dump(), "application/json");
    if (login.status != 200) throw std::runtime_error("bench: the login to the settings page failed");
    const std::string cookie = login.field("Set-Cookie");
    // Only the cookie's name and value go back: "a=b; Path=/" becomes "a=b".
    mSession = {{"Origin", origin},
                {"Cookie", cookie.substr(0, cookie.find(';'))},
                {"X-CSRF-Token", nlohmann::json::parse(login.body).at("csrf").get<std::string>()}};
}

std::unique_ptr<PageClient> ServedPage::signedIn() const { return mProcess->client(mSession); }

}  // namespace cs2bench
