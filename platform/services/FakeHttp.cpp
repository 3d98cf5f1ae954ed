/*
 * Serves requests from a table of canned answers keyed by URL, without threads or a network. get()
 * copies the answer, poll delay and clock into the request, so later changes to the fake reach
 * only later requests. A request finishes inside get(), after a number of done() calls, or, when
 * it hangs, in a done() call made once its stall limit has passed.
 */
#include "platform/services/FakeHttp.h"

#include <chrono>

#include "platform/core/Log.h"

namespace zy {
namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class FakeRequest : public HttpRequest {
public:
    struct Plan {
        std::string text;
        std::string error;
        bool hangs = false;
        int delayPolls = 0;
        double stallSeconds = 0;
        std::function<double()> now;
    };

    FakeRequest(std::string url, Plan plan) : HttpRequest(std::move(url)), plan_(std::move(plan)) {
        if (plan_.hangs) startedAt_ = plan_.now();
    }

    bool done() const override {
        if (finished()) return true;
        // Polling is what moves the request on, yet done() is const in the base class, hence the
        // cast.
        auto* self = const_cast<FakeRequest*>(this);
        if (plan_.hangs) {
            // With a limit of 5 and a start at 100, the first poll at 105 or later finishes it; a
            // limit of 0 never does.
            if (plan_.stallSeconds > 0 && plan_.now() - startedAt_ >= plan_.stallSeconds) {
                self->plan_.error = http_error::kStalled;
                self->complete();
            }
            return finished();
        }
        // A delay of 2 answers false twice, and the third call finishes.
        if (plan_.delayPolls > 0) {
            --self->plan_.delayPolls;
            return false;
        }
        self->complete();
        return true;
    }

    void complete() {
        // Logged first, because the next line moves the error away.
        if (!plan_.error.empty()) Log::warning("Download of " + url() + " failed: " + plan_.error);
        finish(std::move(plan_.text), std::move(plan_.error));
    }

private:
    Plan plan_;
    double startedAt_ = 0;
};

}  // namespace

void FakeHttp::respond(const std::string& url, std::string text) { answers_[url] = {std::move(text), {}}; }

void FakeHttp::fail(const std::string& url, std::string error) {
    // An empty error would read as success.
    answers_[url] = {{}, error.empty() ? std::string("failed") : std::move(error)};
}

void FakeHttp::hang(const std::string& url) { answers_[url] = {{}, {}, true}; }

void FakeHttp::setClock(std::function<double()> now) { now_ = std::move(now); }

std::shared_ptr<HttpRequest> FakeHttp::get(const std::string& url, double stallSeconds) {
    requested_.push_back(url);
    stallLimits_.push_back(stallSeconds);
    auto it = answers_.find(url);
    Answer answer = it != answers_.end() ? it->second : Answer{{}, "HTTP 404"};
    FakeRequest::Plan plan{std::move(answer.text), std::move(answer.error), answer.hangs, delayPolls_, stallSeconds,
                           now_ ? now_ : std::function<double()>(steadySeconds)};
    auto request = std::make_shared<FakeRequest>(url, std::move(plan));
    // A hanging request must not be completed here: its error is empty and would read as success.
    if (!answer.hangs && delayPolls_ == 0) request->complete();
    return request;
}

}  // namespace zy
