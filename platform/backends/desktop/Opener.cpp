/*
 * Starts a program with one argument and no shell in between, and looks programs up on PATH.
 * spawnChild() does the work and leaves the child to a detached thread that waits for it;
 * programOnPath() only looks and starts nothing.
 */
#include "platform/backends/desktop/Opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/core/Log.h"

extern char** environ;

namespace zy {
bool spawnDetached(const std::string& program, const std::string& argument) { return spawnChild(program, argument) > 0; }

int spawnChild(const std::string& program, const std::string& argument) {
    // posix_spawnp takes its arguments as writable char pointers, so both strings are copied into
    // buffers that end in a zero.
    std::vector<char> prog(program.begin(), program.end()), arg(argument.begin(), argument.end());
    prog.push_back('\0');
    arg.push_back('\0');
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (err != 0) {
        Log::warning("cannot start " + program + ": " + std::strerror(err));
        return 0;
    }
    // Reaped the moment it ends, however long that takes and whatever the game does meanwhile: an
    // opener must not linger as a zombie until some later call.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return static_cast<int>(pid);
}

bool programOnPath(const std::string& program) {
    if (program.empty() || program.find('/') != std::string::npos) return false;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // An empty piece of PATH means the current folder: "/bin::/usr/bin" looks in /bin, then
        // ".", then /usr/bin.
        std::string dir = end > start ? dirs.substr(start, end - start) : std::string(".");
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace zy
