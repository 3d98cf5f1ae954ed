#include "platform/backends/http/CurlHttp.h"

#include <curl/curl.h>

#include <cctype>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/Log.h"

namespace zy {
namespace {

class CurlRequest : public HttpRequest {
public:
    using HttpRequest::HttpRequest;
    using HttpRequest::finish;
};

void fail(CurlRequest& request, const std::string& error) {
    Log::warning("Download of " + request.url() + " failed: " + error);
    request.finish({}, error);
}

bool hasWebScheme(const std::string& url) {
    auto startsWith = [&](std::string_view scheme) {
        if (url.size() < scheme.size()) return false;
        for (size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

bool globalInit() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

struct Transfer {
    std::shared_ptr<CurlRequest> request;
    CURL* easy = nullptr;
    std::string body;
    size_t limit = 0;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (n > t->limit - t->body.size()) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    try {
        t->body.append(data, n);
    } catch (const std::exception&) {
        return 0;
    }
    return n;
}

}  // namespace

struct CurlHttp::Impl {
    Options options;
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::deque<std::shared_ptr<CurlRequest>> queued;  // guarded by mutex
    bool stopping = false;                            // guarded by mutex
    std::thread worker;

    // Worker thread only from here on.
    std::map<CURL*, std::unique_ptr<Transfer>> running;

    std::string sizeError() const { return "response larger than " + std::to_string(options.maxBodyBytes) + " bytes"; }

    void start(std::shared_ptr<CurlRequest> request) {
        auto t = std::make_unique<Transfer>();
        t->request = std::move(request);
        t->limit = options.maxBodyBytes;
        t->easy = curl_easy_init();
        if (!t->easy) return fail(*t->request, "cannot start a transfer");
        CURL* e = t->easy;
        // The protocol limits are what keeps file:// and friends out, so a refused option stops here.
        bool ok = curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_URL, t->request->url().c_str()) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                  (options.useProxy || curl_easy_setopt(e, CURLOPT_PROXY, "") == CURLE_OK);
        if (!ok) {
            curl_easy_cleanup(e);
            return fail(*t->request, "the download library refused the request settings");
        }
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, options.maxRedirects);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_USERAGENT, "ziyou/0.1");
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        if (curl_multi_add_handle(multi, e) != CURLM_OK) {
            curl_easy_cleanup(e);
            return fail(*t->request, "cannot start a transfer");
        }
        running.emplace(e, std::move(t));
    }

    void complete(CURL* easy, CURLcode code) {
        auto it = running.find(easy);
        if (it == running.end()) return;
        std::unique_ptr<Transfer> t = std::move(it->second);
        running.erase(it);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);

        std::string error;
        if (t->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            error = sizeError();
        } else if (code != CURLE_OK) {
            error = curl_easy_strerror(code);
            if (t->errorBuffer[0]) error += std::string(": ") + t->errorBuffer;
        } else if (status >= 400) {
            error = "HTTP " + std::to_string(status);
        }
        if (error.empty())
            t->request->finish(std::move(t->body), {});
        else
            fail(*t->request, error);
    }

    void run() {
        for (;;) {
            std::deque<std::shared_ptr<CurlRequest>> incoming;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                incoming.swap(queued);
            }
            for (auto& r : incoming) start(std::move(r));
            int active = 0;
            curl_multi_perform(multi, &active);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left))
                if (msg->msg == CURLMSG_DONE) complete(msg->easy_handle, msg->data.result);
            // get() and the destructor wake this early.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& [easy, t] : running) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            t->request->finish({}, "cancelled");
        }
        running.clear();
        std::lock_guard lock(mutex);
        for (auto& r : queued) r->finish({}, "cancelled");
        queued.clear();
    }
};

CurlHttp::CurlHttp() : CurlHttp(Options{}) {}

CurlHttp::CurlHttp(Options options) {
    try {
        impl_ = std::make_unique<Impl>();
        impl_->options = options;
        if (!globalInit()) {
            Log::error("The download library failed to start; downloads are off");
            return;
        }
        impl_->multi = curl_multi_init();
        if (!impl_->multi) {
            Log::error("The download library failed to start; downloads are off");
            return;
        }
        impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
    } catch (const std::exception& e) {
        Log::error(std::string("Downloads are off: ") + e.what());
        if (impl_ && impl_->multi) {
            curl_multi_cleanup(impl_->multi);
            impl_->multi = nullptr;
        }
    }
}

CurlHttp::~CurlHttp() {
    if (!impl_) return;
    if (impl_->worker.joinable()) {
        {
            std::lock_guard lock(impl_->mutex);
            impl_->stopping = true;
        }
        curl_multi_wakeup(impl_->multi);
        impl_->worker.join();
    }
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

std::shared_ptr<HttpRequest> CurlHttp::get(const std::string& url) {
    auto request = std::make_shared<CurlRequest>(url);
    if (!hasWebScheme(url)) {
        fail(*request, "only http and https addresses are allowed");
        return request;
    }
    if (!impl_ || !impl_->worker.joinable()) {
        fail(*request, "downloads are off");
        return request;
    }
    try {
        std::lock_guard lock(impl_->mutex);
        impl_->queued.push_back(request);
    } catch (const std::exception& e) {
        fail(*request, e.what());
        return request;
    }
    curl_multi_wakeup(impl_->multi);
    return request;
}

}  // namespace zy
