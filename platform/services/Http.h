#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/time/Pending.h"

namespace zy {

// One GET, finished by a backend possibly on another thread. Until done() the error and text read
// as empty; afterwards they are fixed.
class HttpRequest : public Pending {
public:
    explicit HttpRequest(std::string url) : url_(std::move(url)) {}
    bool done() const override { return finished(); }
    // Empty on success.
    const std::string& error() const { return finished() ? error_ : nothing(); }
    // The body on success; empty on failure.
    const std::string& text() const { return finished() ? text_ : nothing(); }
    const std::string& url() const { return url_; }

protected:
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // Only the first call counts; the release store publishes text and error to finished().
    void finish(std::string text, std::string error) {
        if (claimed_.exchange(true, std::memory_order_acq_rel)) return;
        text_ = std::move(text);
        error_ = std::move(error);
        finished_.store(true, std::memory_order_release);
    }

private:
    static const std::string& nothing() {
        static const std::string empty;
        return empty;
    }

    const std::string url_;
    std::string text_;
    std::string error_;
    std::atomic<bool> claimed_{false};
    std::atomic<bool> finished_{false};
};

// Error texts are fixed phrases that callers may sort by what they contain: "HTTP <status>" for an
// error status; "Host Not Found" when the host name does not resolve; a text starting with "Failed"
// for every other failure to fetch (refused or broken connection, TLS, an oversized body, a stall).
// They never quote the address, so a number in it cannot be mistaken for a status; the log line
// of a failure carries the address and the details.
namespace http_error {
inline constexpr const char* kHostNotFound = "Host Not Found";
inline constexpr const char* kStalled = "Failed: nothing arrived for too long";
}  // namespace http_error

// Whether the address is one a downloader may fetch: http:// or https://, in any case.
inline bool hasWebScheme(std::string_view url) {
    auto startsWith = [url](std::string_view scheme) {
        if (url.size() < scheme.size()) return false;
        for (size_t i = 0; i < scheme.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != scheme[i]) return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

class Http {
public:
    virtual ~Http() = default;
    // Never null; failures, including refused URLs, arrive as the request's error. A positive
    // stallSeconds ends the request with http_error::kStalled once that many seconds pass without a
    // byte received, counted from the start; 0 sets no such limit.
    virtual std::shared_ptr<HttpRequest> get(const std::string& url, double stallSeconds) = 0;
    std::shared_ptr<HttpRequest> get(const std::string& url) { return get(url, 0); }
};

}  // namespace zy
