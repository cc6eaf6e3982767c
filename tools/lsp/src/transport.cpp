// SPDX-License-Identifier: MIT
// The server on stdio: a thread reads frames as they come into a queue,
// so that the loop sees what waits (a change that supersedes a validation,
// a cancel) before it answers; the loop handles all that waits at once,
// then publishes diagnostics when nothing more does.
#include "lsp_transport.h"

#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lsp_framing.h"
#include "lsp_server.h"

namespace params_lsp {

namespace {

class MessageQueue {
  public:
    void Push(std::string body) {
        std::lock_guard<std::mutex> lock(mutex_);
        bodies_.push_back(std::move(body));
        ready_.notify_one();
    }
    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        ready_.notify_one();
    }
    // All that waits; with `wait`, blocks until something does or the
    // input ends.
    std::vector<std::string> TakeAll(bool wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wait)
            ready_.wait(lock, [&] { return !bodies_.empty() || closed_; });
        std::vector<std::string> out;
        out.reserve(bodies_.size());
        for (std::string &b : bodies_)
            out.push_back(std::move(b));
        bodies_.clear();
        return out;
    }
    bool Waiting() {
        std::lock_guard<std::mutex> lock(mutex_);
        return !bodies_.empty();
    }
    bool Closed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return closed_ && bodies_.empty();
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> bodies_;
    bool closed_ = false;
};

void ReadFrames(int fd, const std::shared_ptr<MessageQueue> &queue) {
    FrameReader reader;
    std::string chunk(std::size_t{1} << 16, '\0');
    for (;;) {
        const ssize_t n = read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        reader.Feed(
            std::string_view(chunk.data(), static_cast<std::size_t>(n)));
        std::string body;
        for (;;) {
            const FrameReader::Status s = reader.Next(&body);
            if (s == FrameReader::Status::kNeedMore)
                break;
            if (s == FrameReader::Status::kBadHeader)
                std::cerr << "params lsp: a header without a usable "
                             "Content-Length, skipped\n";
            else
                queue->Push(std::move(body));
        }
    }
    queue->Close();
}

bool WriteAll(int fd, const std::string &bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

int RunServer(int in_fd, int out_fd) {
    auto queue = std::make_shared<MessageQueue>();
    // Detached: at exit it may still wait in read(), which nothing ends.
    std::thread([in_fd, queue] { ReadFrames(in_fd, queue); }).detach();
    bool output_open = true;
    Server server(
        [&](const nlohmann::json &m) {
            // The files' bytes need not be UTF-8; the client's JSON must be.
            if (output_open &&
                !WriteAll(
                    out_fd,
                    Frame(m.dump(-1, ' ', false,
                                 nlohmann::json::error_handler_t::replace))))
                output_open = false;
        },
        [&] { return queue->Waiting(); },
        [&](const std::string &text) {
            // Its header, then the text as it is: a large message is not
            // copied to be framed.
            if (output_open && !(WriteAll(out_fd, FrameHeader(text.size())) &&
                                 WriteAll(out_fd, text)))
                output_open = false;
        });
    while (!server.Exited()) {
        std::vector<std::string> batch = queue->TakeAll(!server.HasPending());
        if (batch.empty() && queue->Closed() && !server.HasPending())
            break;
        server.HandleBatch(std::move(batch));
        if (!server.Exited() && !queue->Waiting()) {
            server.PublishPending();
            // What a large document's lint and messages took is given
            // back while the server waits, not kept for the next one.
#ifdef __GLIBC__
            malloc_trim(0);
#endif
        }
    }
    return server.ExitCode();
}

} // namespace params_lsp
