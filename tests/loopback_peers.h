/*
 * Gives download tests two peers on the local machine: a small HTTP server that sends prepared
 * bytes, and a port where connecting fails. The server listens before its thread starts, so a
 * client may connect as soon as the constructor returns. The thread serves one client at a time:
 * it reads the request, records the path, looks up the reply, sends it and closes. The recorded
 * paths are shared with the test under a mutex, and the destructor stops and joins the thread
 * before it closes the listening socket.
 */
#pragma once
// Local peers for download tests: a loopback server with canned replies and a port that refuses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zy::test {

using namespace std::chrono_literals;

// Serves canned replies on 127.0.0.1 from one thread, for a bounded time.
class LoopbackServer {
public:
    // The helpers below fill this with a single braced value, so raw has to stay the first member.
    struct Reply {
        std::string raw;     // the whole response, headers included
        bool stall = false;  // accept, read the request, then never answer
        std::chrono::milliseconds trickle{0};  // when set, send one piece of 16 bytes per interval
    };

    explicit LoopbackServer(std::map<std::string, Reply> routes) : routes_(std::move(routes)) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname reads back below. Servers in
        // tests running side by side therefore do not collide.
        addr.sin_port = 0;
        // Each step runs only if the one before it succeeded, and the result is reported once.
        bool ok = listener_ >= 0 && bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  listen(listener_, 16) == 0;
        socklen_t len = sizeof addr;
        ok = ok && getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
        EXPECT_TRUE(ok) << "cannot listen on loopback";
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~LoopbackServer() {
        // The order matters: the thread polls the listening socket until it sees the flag, so the
        // socket may be closed only after the join. An idle thread notices within about 20
        // milliseconds.
        stop_ = true;
        thread_.join();
        close(listener_);
    }

    // The path must begin with a slash, as it follows the port directly.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Returns a copy in order of arrival, so the test can look through it while the server goes
    // on. Paths without a route are included.
    std::vector<std::string> paths() const {
        std::lock_guard lock(mutex_);
        return paths_;
    }

    // Each extra header must end in its own line break, because the blank line that ends the
    // headers is added straight after them.
    static Reply ok(const std::string& body, const std::string& extraHeaders = "") {
        return {"HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body};
    }
    static Reply status(int code, const std::string& reason) {
        std::string body = reason + "\n";
        return {"HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body};
    }
    static Reply redirect(const std::string& location) {
        return {"HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
    }

private:
    void serve() {
        // The loop ends after a minute even if nobody sets the flag.
        auto deadline = std::chrono::steady_clock::now() + 60s;
        // Stalled clients are kept open until the loop ends. Closing them at once would show the
        // client an ended connection instead of silence.
        std::vector<int> stalled;
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::string path = readRequestPath(client);
            {
                // Recorded before the reply is sent, so a client that has its answer will find its
                // path in the list.
                std::lock_guard lock(mutex_);
                paths_.push_back(path);
            }
            auto it = routes_.find(path);
            Reply reply = it != routes_.end() ? it->second : status(404, "Not Found");
            if (reply.stall) {
                stalled.push_back(client);
                continue;
            }
            if (reply.trickle.count() > 0) {
                // A reply of 40 bytes goes out as 16, 16 and 8. The flag is checked between
                // pieces, so a long trickle does not hold up the destructor.
                for (size_t at = 0; at < reply.raw.size() && !stop_; at += 16) {
                    sendAll(client, reply.raw.substr(at, 16));
                    std::this_thread::sleep_for(reply.trickle);
                }
            } else {
                sendAll(client, reply.raw);
            }
            shutdown(client, SHUT_WR);
            close(client);
        }
        for (int fd : stalled) close(fd);
    }

    std::string readRequestPath(int fd) {
        std::string request;
        char buf[4096];
        // Reads to the blank line after the headers, so a request body is not waited for. A closed
        // connection, 64 KiB of data or the stop flag also ends it.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && !stop_) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        // In "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the two characters from
        // 4. When there is no first space the second search is skipped, and the result is an empty
        // path.
        size_t start = request.find(' ');
        size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
        return end == std::string::npos ? std::string() : request.substr(start + 1, end - start - 1);
    }

    static void sendAll(int fd, const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            // One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
            // that hung up into an error return; otherwise SIGPIPE could end the whole test
            // process.
            ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    std::map<std::string, Reply> routes_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    // Mutable so that paths, which is const, can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
    std::thread thread_;
};

// A port that refuses connections: bound, never listening, so no other program can take it.
class RefusingPort {
public:
    // The port is left at 0 for the system to choose. As listen is never called, a connection
    // attempt is refused.
    RefusingPort() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len), 0);
        port_ = ntohs(addr.sin_port);
    }
    // Closing frees the port for others, so the object must live for as long as a test relies on
    // the refusal.
    ~RefusingPort() { close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace zy::test
