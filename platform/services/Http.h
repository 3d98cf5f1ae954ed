#pragma once
#include <atomic>
#include <memory>
#include <string>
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

class Http {
public:
    virtual ~Http() = default;
    // Never null; failures, including refused URLs, arrive as the request's error.
    virtual std::shared_ptr<HttpRequest> get(const std::string& url) = 0;
};

}  // namespace zy
