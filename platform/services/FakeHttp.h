#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/services/Http.h"

namespace zy {

// Canned answers for tests, on the calling thread. A URL without an answer fails with "HTTP 404".
class FakeHttp : public Http {
public:
    void respond(const std::string& url, std::string text);
    void fail(const std::string& url, std::string error);
    // Requests for the URL never receive anything: they finish only through their stall limit.
    void hang(const std::string& url);
    // How many times a new request's done() answers false before it finishes; 0 finishes it in get().
    void setDelayPolls(int polls) { delayPolls_ = polls < 0 ? 0 : polls; }
    // Seconds from any fixed point, read when a request starts and when a hanging one is polled;
    // the steady clock unless set (a test may pass the frame clock).
    void setClock(std::function<double()> now);

    using Http::get;
    std::shared_ptr<HttpRequest> get(const std::string& url, double stallSeconds) override;
    // Every URL passed to get(), in order, and the stall limit each was asked with.
    const std::vector<std::string>& requestedUrls() const { return requested_; }
    const std::vector<double>& requestedStallLimits() const { return stallLimits_; }

private:
    struct Answer {
        std::string text;
        std::string error;
        bool hangs = false;
    };
    std::map<std::string, Answer> answers_;
    std::vector<std::string> requested_;
    std::vector<double> stallLimits_;
    std::function<double()> now_;
    int delayPolls_ = 0;
};

}  // namespace zy
