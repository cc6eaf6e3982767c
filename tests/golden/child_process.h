// SPDX-License-Identifier: MIT
// Runs part of a test in a child process: with its standard input fed from
// a string, its standard output and error captured, and a deadline after
// which it is killed, so that a hang fails the test instead of stopping
// it. POSIX only, as params-dump is.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

namespace params_golden {

struct ChildResult {
    bool exited = false;   // through exit(), with `status`
    int status = -1;       // the exit status, or the signal that ended it
    bool overtime = false; // killed at the deadline
    std::string out;
    std::string err;
};

// `body` runs in the child, and its return value is the child's exit
// status. Standard output is not flushed for it: a body that prints through
// stdio flushes (RunTool does) or execs.
inline ChildResult
RunInChild(const std::function<int()> &body,
           const std::string &input = std::string(),
           std::chrono::seconds deadline = std::chrono::seconds(20)) {
    ChildResult result;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 ||
        pipe2(err, O_CLOEXEC) != 0) {
        result.err = "pipe failed";
        return result;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        if (dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0)
            _exit(127);
        _exit(body());
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        result.err = "fork failed";
        return result;
    }

    // A child that stops reading its input must not end the test.
    void (*const old_pipe)(int) = std::signal(SIGPIPE, SIG_IGN);
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    size_t written = 0;
    int to_child = in[1];
    if (input.empty()) {
        close(to_child);
        to_child = -1;
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    int open_outputs = 2;
    while (open_outputs > 0) {
        pollfd fds[3] = {
            {out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {to_child, POLLOUT, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0 && !result.overtime) {
            kill(pid, SIGKILL);
            result.overtime = true;
        }
        const int wait_ms =
            result.overtime ? 1000 : static_cast<int>(left.count());
        if (poll(fds, 3, wait_ms) < 0 && errno != EINTR)
            break;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            char chunk[65536];
            const ssize_t got = read(fds[k].fd, chunk, sizeof chunk);
            if (got > 0) {
                (k == 0 ? result.out : result.err).append(chunk, got);
            } else if (got == 0 || errno != EINTR) {
                close(fds[k].fd);
                (k == 0 ? out[0] : err[0]) = -1;
                --open_outputs;
            }
        }
        if (to_child >= 0 && fds[2].revents != 0) {
            const ssize_t put =
                write(to_child, input.data() + written, input.size() - written);
            if (put > 0)
                written += static_cast<size_t>(put);
            if ((put < 0 && errno != EAGAIN && errno != EINTR) ||
                written == input.size()) {
                close(to_child);
                to_child = -1;
            }
        }
    }
    if (to_child >= 0)
        close(to_child);
    std::signal(SIGPIPE, old_pipe);

    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    result.exited = WIFEXITED(wstatus);
    result.status = result.exited ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus);
    return result;
}

} // namespace params_golden
