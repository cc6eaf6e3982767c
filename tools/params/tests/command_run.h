// SPDX-License-Identifier: MIT
// Runs the params command (PARAMS_COMMAND: its path in the build) from a
// test, as a child process, and looks at the files it leaves.
#ifndef PARAMS_CLI_TESTS_COMMAND_RUN_H
#define PARAMS_CLI_TESTS_COMMAND_RUN_H

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace params_command_test {

// In the child: ENV ("NAME=VALUE" each) added, standard output to
// /dev/null, standard error to `err_fd` (or /dev/null), then the command.
[[noreturn]] inline void ExecCommand(const std::vector<std::string> &args,
                                     const std::vector<std::string> &env,
                                     int err_fd) {
    for (const std::string &setting : env)
        putenv(const_cast<char *>(setting.c_str()));
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(err_fd >= 0 ? err_fd : null, 2);
    std::vector<char *> argv{const_cast<char *>(PARAMS_COMMAND)};
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(PARAMS_COMMAND, argv.data());
    _exit(127);
}

// The exit status, or 128 + the signal that ended it, as a shell has it.
inline int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        ;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Started, not waited for.
inline pid_t StartCommand(const std::vector<std::string> &args,
                          const std::vector<std::string> &env = {}) {
    const pid_t pid = fork();
    if (pid == 0)
        ExecCommand(args, env, -1);
    return pid;
}

struct Result {
    int status;
    std::string err; // standard error
};

inline Result RunCommand(const std::vector<std::string> &args,
                         const std::vector<std::string> &env = {}) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return {-1, "pipe failed"};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        ExecCommand(args, env, pipe_fds[1]);
    }
    close(pipe_fds[1]);
    std::string err;
    char chunk[4096];
    ssize_t got;
    while ((got = read(pipe_fds[0], chunk, sizeof chunk)) > 0)
        err.append(chunk, static_cast<size_t>(got));
    close(pipe_fds[0]);
    return {WaitFor(pid), err};
}

inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The names in `dir`, hidden ones too, sorted.
inline std::vector<std::string> Entries(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A file of about `bytes` bytes whose [s] x is "old", so that its edit
// takes long enough to be caught in; its edit to "new" is `*edited`.
inline std::string BigConf(size_t bytes, std::string *edited) {
    std::string text = "[s]\nx = old\n";
    const std::string line = "filler = " + std::string(90, 'f') + "\n";
    while (text.size() < bytes)
        text += line;
    *edited = "[s]\nx = new\n" + text.substr(std::strlen("[s]\nx = old\n"));
    return text;
}

} // namespace params_command_test

#endif // PARAMS_CLI_TESTS_COMMAND_RUN_H
