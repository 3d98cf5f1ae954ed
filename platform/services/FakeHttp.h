#pragma once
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
    // How many times a new request's done() answers false before it finishes; 0 finishes it in get().
    void setDelayPolls(int polls) { delayPolls_ = polls < 0 ? 0 : polls; }

    std::shared_ptr<HttpRequest> get(const std::string& url) override;
    // Every URL passed to get(), in order.
    const std::vector<std::string>& requestedUrls() const { return requested_; }

private:
    struct Answer {
        std::string text;
        std::string error;
    };
    std::map<std::string, Answer> answers_;
    std::vector<std::string> requested_;
    int delayPolls_ = 0;
};

}  // namespace zy
