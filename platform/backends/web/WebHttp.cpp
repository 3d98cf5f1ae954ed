#include "platform/backends/web/WebHttp.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/core/Log.h"

namespace zy {
namespace {

class WebRequest : public HttpRequest {
public:
    using HttpRequest::finish;
    using HttpRequest::HttpRequest;
};

double nowSeconds() { return emscripten_get_now() / 1000.0; }

}  // namespace

struct WebHttp::Transfer {
    size_t maxBodyBytes = 0;
    double totalTimeout = 0;
    std::shared_ptr<WebRequest> request;
    emscripten_fetch_t* fetch = nullptr;
    double started = 0, lastReceived = 0, stallLimit = 0;
    bool done = false;  // the request has its answer
    bool ended = false;  // the browser is done with the fetch: only then may it be closed
};

namespace {

WebHttp::Transfer* transferOf(emscripten_fetch_t* f) { return static_cast<WebHttp::Transfer*>(f->userData); }

std::string sizeError(size_t limit) { return "Failed: the response is larger than " + std::to_string(limit) + " bytes"; }

// The error text is a fixed phrase (see Http.h); what varies goes to the log only.
void answer(WebHttp::Transfer& t, std::string text, std::string error, const std::string& detail = {}) {
    if (t.done) return;
    t.done = true;
    if (!error.empty())
        Log::warning("Download of " + t.request->url() + " failed: " + error + (detail.empty() ? "" : " (" + detail + ")"));
    t.request->finish(std::move(text), std::move(error));
}

}  // namespace

WebHttp::WebHttp() : WebHttp(Options{}) {}
WebHttp::WebHttp(Options options) : options_(options) {}

WebHttp::~WebHttp() {
    // Fetches still running are left to the browser (see update()); their transfers must outlive them.
    for (auto& t : running_) {
        if (!t->done) t->request->finish({}, "cancelled");
        if (t->ended) emscripten_fetch_close(t->fetch);
        else t.release();
    }
}

std::shared_ptr<HttpRequest> WebHttp::get(const std::string& url, double stallSeconds) {
    auto request = std::make_shared<WebRequest>(url);
    if (!hasWebScheme(url)) {
        Log::warning("Download of " + url + " failed: Failed: only http and https addresses are allowed");
        request->finish({}, "Failed: only http and https addresses are allowed");
        return request;
    }
    auto t = std::make_unique<Transfer>();
    t->maxBodyBytes = options_.maxBodyBytes;
    t->totalTimeout = options_.totalTimeoutSeconds;
    t->request = request;
    t->started = t->lastReceived = nowSeconds();
    t->stallLimit = stallSeconds > 0 ? stallSeconds : 0;

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.userData = t.get();
    // The browser ends it then; update() answers at the same limit in case it does not.
    attr.timeoutMSecs = static_cast<unsigned>(options_.totalTimeoutSeconds * 1000);
    attr.onprogress = [](emscripten_fetch_t* f) {
        Transfer* t = transferOf(f);
        t->lastReceived = nowSeconds();
        // The body grows in the browser's memory: stop once it says the whole is too large.
        if (f->totalBytes > t->maxBodyBytes || f->dataOffset + f->numBytes > t->maxBodyBytes) answer(*t, {}, sizeError(t->maxBodyBytes));
    };
    attr.onsuccess = [](emscripten_fetch_t* f) {
        Transfer* t = transferOf(f);
        t->ended = true;
        if (f->status >= 400) answer(*t, {}, "HTTP " + std::to_string(f->status), f->statusText);
        else if (static_cast<size_t>(f->numBytes) > t->maxBodyBytes) answer(*t, {}, sizeError(t->maxBodyBytes));
        else {
            // A downloaded bank may use characters beyond the content's: the larger font cuts come now.
            EM_ASM({ ziyouLoadFont(); });
            answer(*t, std::string(f->data, static_cast<size_t>(f->numBytes)), {});
        }
    };
    attr.onerror = [](emscripten_fetch_t* f) {
        Transfer* t = transferOf(f);
        t->ended = true;
        // Status 0: the browser hides why (refused, a name that does not resolve, CORS). Offline, a
        // desktop would fail to resolve the name, and says so.
        if (f->status >= 400) answer(*t, {}, "HTTP " + std::to_string(f->status), f->statusText);
        else if (t->totalTimeout > 0 && nowSeconds() - t->started >= t->totalTimeout - 0.5) answer(*t, {}, "Failed: timed out");
        else if (!EM_ASM_INT({ return navigator.onLine ? 1 : 0; })) answer(*t, {}, http_error::kHostNotFound, "offline");
        else answer(*t, {}, "Failed to connect", "the browser gives no reason");
    };
    t->fetch = emscripten_fetch(&attr, url.c_str());
    if (!t->fetch) {
        Log::warning("Download of " + url + " failed: Failed: cannot start a transfer");
        request->finish({}, "Failed: cannot start a transfer");
        return request;
    }
    running_.push_back(std::move(t));
    return request;
}

void WebHttp::update() {
    double now = nowSeconds();
    for (auto& t : running_) {
        if (t->done) continue;
        if (t->stallLimit > 0 && now - t->lastReceived >= t->stallLimit)
            answer(*t, {}, http_error::kStalled, "nothing received for " + std::to_string(t->stallLimit) + " s");
        else if (options_.totalTimeoutSeconds > 0 && now - t->started >= options_.totalTimeoutSeconds)
            answer(*t, {}, "Failed: timed out");
    }
    // A fetch is closed here, outside its own callbacks, and only once the browser has ended it:
    // emscripten's close does not stop the browser's request, whose callbacks would then find it freed.
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                                  [](const std::unique_ptr<Transfer>& t) {
                                      if (!t->done || !t->ended) return false;
                                      if (t->fetch) emscripten_fetch_close(t->fetch);
                                      return true;
                                  }),
                   running_.end());
}

}  // namespace zy
