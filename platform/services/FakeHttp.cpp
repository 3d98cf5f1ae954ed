#include "platform/services/FakeHttp.h"

#include "platform/core/Log.h"

namespace zy {
namespace {

class FakeRequest : public HttpRequest {
public:
    FakeRequest(std::string url, std::string text, std::string error, int delayPolls)
        : HttpRequest(std::move(url)), text_(std::move(text)), error_(std::move(error)), remaining_(delayPolls) {}

    bool done() const override {
        if (finished()) return true;
        if (remaining_ > 0) {
            --remaining_;
            return false;
        }
        const_cast<FakeRequest*>(this)->complete();
        return true;
    }

    void complete() {
        if (!error_.empty()) Log::warning("Download of " + url() + " failed: " + error_);
        finish(std::move(text_), std::move(error_));
    }

private:
    std::string text_;
    std::string error_;
    mutable int remaining_;
};

}  // namespace

void FakeHttp::respond(const std::string& url, std::string text) { answers_[url] = {std::move(text), {}}; }

void FakeHttp::fail(const std::string& url, std::string error) {
    // An empty error would read as success.
    answers_[url] = {{}, error.empty() ? std::string("failed") : std::move(error)};
}

std::shared_ptr<HttpRequest> FakeHttp::get(const std::string& url) {
    requested_.push_back(url);
    auto it = answers_.find(url);
    Answer answer = it != answers_.end() ? it->second : Answer{{}, "HTTP 404"};
    auto request = std::make_shared<FakeRequest>(url, std::move(answer.text), std::move(answer.error), delayPolls_);
    if (delayPolls_ == 0) request->complete();
    return request;
}

}  // namespace zy
