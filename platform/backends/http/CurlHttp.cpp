/*
 * Runs downloads through curl's multi interface on one worker thread. A call of get() queues a
 * request under the mutex and wakes the worker, which turns queue entries into Transfers, drives
 * them together and finishes each request with a body or an error phrase. The first request starts
 * the thread, and the thread loads the library. The queue, the flags and the multi handle are
 * shared under the mutex, while the running transfers belong to the worker alone. Destruction sets
 * the stop flag, wakes and joins the worker, and then releases the multi handle.
 */
#include "platform/backends/http/CurlHttp.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/backends/SharedLibrary.h"
#include "platform/core/Log.h"

namespace zy {
namespace {

// libcurl, and the thirty-odd libraries of TLS, compression and name lookup it pulls in, are
// loaded at the first download instead of at start-up: most sessions download nothing, and the
// dynamic loader and curl's TLS set-up were a good part of the time to the first frame.
struct CurlApi {
    // decltype takes each signature from curl's header without referring to the function itself,
    // so these members need no link against libcurl.
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_wakeup) multi_wakeup;
    decltype(&curl_multi_cleanup) multi_cleanup;
};

CurlApi g_curl{};  // written once by loadCurl(), before any use

// Loads and starts the library once per process; false (logged) when it is missing or fails.
bool loadCurl() {
    // A local static is initialised once even when threads race here. Its result is kept, so a
    // failed load is not tried again in this process, not even by another CurlHttp.
    static const bool ok = [] {
        // curl's global state lives as long as the process.
        SharedLibrary lib(ZIYOU_CURL_LIBRARY);
        if (!lib.opened()) {
            Log::error("cannot load the download library: " + lib.error());
            return false;
        }
        lib.bind(g_curl.global_init, "curl_global_init");
        lib.bind(g_curl.easy_strerror, "curl_easy_strerror");
        lib.bind(g_curl.easy_init, "curl_easy_init");
        lib.bind(g_curl.easy_setopt, "curl_easy_setopt");
        lib.bind(g_curl.easy_getinfo, "curl_easy_getinfo");
        lib.bind(g_curl.easy_cleanup, "curl_easy_cleanup");
        lib.bind(g_curl.multi_init, "curl_multi_init");
        lib.bind(g_curl.multi_add_handle, "curl_multi_add_handle");
        lib.bind(g_curl.multi_remove_handle, "curl_multi_remove_handle");
        lib.bind(g_curl.multi_perform, "curl_multi_perform");
        lib.bind(g_curl.multi_info_read, "curl_multi_info_read");
        lib.bind(g_curl.multi_poll, "curl_multi_poll");
        lib.bind(g_curl.multi_wakeup, "curl_multi_wakeup");
        lib.bind(g_curl.multi_cleanup, "curl_multi_cleanup");
        // The binds are checked together through the error text the library object holds after
        // them, so global_init is not reached once a symbol was reported missing.
        if (!lib.error().empty()) {
            Log::error("the download library " + lib.error());
            return false;
        }
        return g_curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }();
    return ok;
}

// Makes finish() callable from this file, so that the worker and get() can end a request that
// callers hold as a plain HttpRequest.
class CurlRequest : public HttpRequest {
public:
    using HttpRequest::HttpRequest;
    using HttpRequest::finish;
};

// The error text is a fixed phrase (see Http.h); what varies goes to the log only.
void fail(CurlRequest& request, const std::string& error, const std::string& detail = {}) {
    Log::warning("Download of " + request.url() + " failed: " + error + (detail.empty() ? "" : " (" + detail + ")"));
    request.finish({}, error);
}

// Groups curl's codes into phrases; a refused connection, for instance, gives "Failed to connect".
// The default case calls into the library, so loadCurl() must have succeeded before.
std::string errorText(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return http_error::kHostNotFound;
        case CURLE_COULDNT_CONNECT:
            return "Failed to connect";
        case CURLE_OPERATION_TIMEDOUT:
            return "Failed: timed out";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED:
            return "Failed: no secure connection";
        default:
            return std::string("Failed: ") + g_curl.easy_strerror(code);
    }
}

using Clock = std::chrono::steady_clock;

// The state of one running download. curl keeps plain pointers to it (callback data and error
// buffer), so it lives behind a unique_ptr with a fixed address and must outlast its easy handle.
struct Transfer {
    std::shared_ptr<CurlRequest> request;
    CURL* easy = nullptr;
    std::string body;
    size_t limit = 0;
    // Tells an abort by our own size limit from other write errors, which curl reports with the
    // same code.
    bool tooLarge = false;
    Clock::duration stallLimit{};  // zero: none
    Clock::time_point lastReceived;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// Headers count as progress too, so a chain of redirects without bodies does not look stalled.
// Returning less than the full size would make curl abort.
size_t onHeader(char*, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->lastReceived = Clock::now();
    return size * count;
}

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    t->lastReceived = Clock::now();
    // The body never grows past the limit, so this subtraction cannot wrap. With a limit of 100
    // and 90 bytes held, a piece of 10 is taken and one of 11 is refused.
    if (n > t->limit - t->body.size()) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    try {
        // An exception must not travel through curl's C code. Returning 0 instead ends the
        // transfer with a write error, which complete() reports.
        t->body.append(data, n);
    } catch (const std::exception&) {
        return 0;
    }
    return n;
}

}  // namespace

struct CurlHttp::Impl {
    Options options;
    std::mutex mutex;
    struct Queued {
        std::shared_ptr<CurlRequest> request;
        double stallSeconds;
    };
    std::deque<Queued> queued;  // guarded by mutex
    bool stopping = false;      // guarded by mutex
    bool off = false;           // guarded by mutex: the library could not be started
    CURLM* multi = nullptr;     // guarded by mutex until the worker is joined; set by the worker
    std::thread worker;         // started by the first request

    // Worker thread only from here on.
    std::map<CURL*, std::unique_ptr<Transfer>> running;

    std::string sizeError() const {
        return "Failed: the response is larger than " + std::to_string(options.maxBodyBytes) + " bytes";
    }

    // Brings one queue entry into the multi handle. Every early return finishes the request with
    // an error, so its holder is not left waiting.
    void start(Queued queued) {
        auto t = std::make_unique<Transfer>();
        t->request = std::move(queued.request);
        t->limit = options.maxBodyBytes;
        if (queued.stallSeconds > 0)
            t->stallLimit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(queued.stallSeconds));
        // The stall clock starts here and not in get(), so time spent in the queue does not count,
        // but waiting for the first header does.
        t->lastReceived = Clock::now();
        t->easy = g_curl.easy_init();
        if (!t->easy) return fail(*t->request, "Failed: cannot start a transfer");
        CURL* e = t->easy;
        // The protocol limits are what keeps file:// and friends out, so a refused option stops here.
        bool ok = g_curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
                  g_curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
                  g_curl.easy_setopt(e, CURLOPT_URL, t->request->url().c_str()) == CURLE_OK &&
                  g_curl.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                  g_curl.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                  (options.useProxy || g_curl.easy_setopt(e, CURLOPT_PROXY, "") == CURLE_OK);
        if (!ok) {
            g_curl.easy_cleanup(e);
            return fail(*t->request, "Failed: the download library refused the request settings");
        }
        // Keeps curl from using signals for its timeouts, which would be unfit for a transfer
        // running on a thread of a larger program.
        g_curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        g_curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        // These options are declared long because easy_setopt takes them as variadic arguments and
        // reads a long; an int would not be converted.
        g_curl.easy_setopt(e, CURLOPT_MAXREDIRS, options.maxRedirects);
        g_curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
        g_curl.easy_setopt(e, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
        // This can refuse a response up front only when the server announces its size; onData()
        // enforces the same limit on what really arrives.
        g_curl.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
        g_curl.easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        g_curl.easy_setopt(e, CURLOPT_USERAGENT, "ziyou/0.1");
        g_curl.easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
        g_curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, onData);
        g_curl.easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        g_curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
        g_curl.easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        if (g_curl.multi_add_handle(multi, e) != CURLM_OK) {
            g_curl.easy_cleanup(e);
            return fail(*t->request, "Failed: cannot start a transfer");
        }
        // Moving the unique_ptr leaves the Transfer where it is, so the pointers given to curl
        // above stay valid. From here on complete() and endStalled() can find it.
        running.emplace(e, std::move(t));
    }

    // Takes the transfer out of the map first, so it is finished once. The handle has to leave the
    // multi handle before it is cleaned up, and the Transfer is freed last, on return.
    void complete(CURL* easy, CURLcode code) {
        auto it = running.find(easy);
        if (it == running.end()) return;
        std::unique_ptr<Transfer> t = std::move(it->second);
        running.erase(it);
        // Read while the handle still exists; it stays 0 when no response came.
        long status = 0;
        g_curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        g_curl.multi_remove_handle(multi, easy);
        g_curl.easy_cleanup(easy);

        std::string error;
        // The flag is tested before the code, because our own abort arrives as a plain write error
        // and would otherwise get the wrong phrase.
        if (t->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            error = sizeError();
        } else if (code != CURLE_OK) {
            // A reply such as 404 is a success to curl, which only reports the transport; the
            // status test that follows turns it into "HTTP 404", and its body is dropped.
            error = errorText(code);
        } else if (status >= 400) {
            error = "HTTP " + std::to_string(status);
        }
        if (error.empty())
            t->request->finish(std::move(t->body), {});
        else
            fail(*t->request, error, t->errorBuffer);
    }

    // Ends every transfer that has received nothing for its limit; returns how long until the next
    // one could stall, in milliseconds, at most `wait`.
    int endStalled(int wait) {
        Clock::time_point now = Clock::now();
        // Collected first and ended afterwards, because erasing from the map inside the loop would
        // invalidate the iterator in use.
        std::vector<CURL*> stalled;
        for (auto& [easy, t] : running) {
            if (t->stallLimit == Clock::duration::zero()) continue;
            Clock::time_point due = t->lastReceived + t->stallLimit;
            if (due <= now) {
                stalled.push_back(easy);
                continue;
            }
            // The cast rounds down, so one is added: with 0.4 ms left the wait is 1 and not 0,
            // which would make the worker spin until the transfer is due.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1;
            if (left < wait) wait = static_cast<int>(left);
        }
        for (CURL* easy : stalled) {
            auto it = running.find(easy);
            std::unique_ptr<Transfer> t = std::move(it->second);
            running.erase(it);
            g_curl.multi_remove_handle(multi, easy);
            g_curl.easy_cleanup(easy);
            auto seconds = std::chrono::duration<double>(t->stallLimit).count();
            fail(*t->request, http_error::kStalled, "nothing received for " + std::to_string(seconds) + " s");
        }
        return wait;
    }

    // Loads the library here, so that the game thread never waits for it.
    void run() {
        // Kept in a local until the lock is held; the other threads must see the handle only under
        // the mutex.
        CURLM* m = loadCurl() ? g_curl.multi_init() : nullptr;
        {
            std::lock_guard lock(mutex);
            // The flag is set and the queue emptied under one lock, so a request either is failed
            // here or meets the flag in get(); none stays queued without a worker.
            if (!m) {
                off = true;
                Log::error("The download library failed to start; downloads are off");
                for (auto& q : queued) fail(*q.request, "Failed: downloads are off");
                queued.clear();
                return;
            }
            multi = m;
        }
        for (;;) {
            std::deque<Queued> incoming;
            {
                std::lock_guard lock(mutex);
                // Tested before new work is taken. What is still queued then is cancelled after
                // the loop.
                if (stopping) break;
                // The swap keeps the lock short: setting up transfers happens without it, so get()
                // is not held up.
                incoming.swap(queued);
            }
            for (auto& r : incoming) start(std::move(r));
            int active = 0;
            // Does what is possible without waiting and calls onHeader() and onData() on this
            // thread, which is why a Transfer needs no lock.
            g_curl.multi_perform(multi, &active);
            int left = 0;
            // The fields of the message are read as arguments before complete() removes the
            // handle, since curl does not keep the message valid after that.
            while (CURLMsg* msg = g_curl.multi_info_read(multi, &left))
                if (msg->msg == CURLMSG_DONE) complete(msg->easy_handle, msg->data.result);
            // The poll lasts up to a second; a transfer with 250 ms left to its stall limit
            // shortens that to 251. A wake-up sent since the queue was taken is not lost, because
            // curl makes the next poll return at once.
            int wait = endStalled(1000);
            // get() and the destructor wake this early.
            g_curl.multi_poll(multi, nullptr, 0, wait, nullptr);
        }
        // Cancelled requests are finished directly and not through fail(), so shutting down logs
        // no warnings.
        for (auto& [easy, t] : running) {
            g_curl.multi_remove_handle(multi, easy);
            g_curl.easy_cleanup(easy);
            t->request->finish({}, "cancelled");
        }
        running.clear();
        std::lock_guard lock(mutex);
        for (auto& q : queued) q.request->finish({}, "cancelled");
        queued.clear();
    }
};

CurlHttp::CurlHttp() : CurlHttp(Options{}) {}

CurlHttp::CurlHttp(Options options) : impl_(std::make_unique<Impl>()) { impl_->options = options; }

// The flag goes up under the mutex. If the worker has no multi handle yet, it sees the flag on its
// first pass; otherwise the wake-up cuts its poll short. The handle is cleaned up after the join,
// when no thread uses it.
CurlHttp::~CurlHttp() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        if (impl_->multi) g_curl.multi_wakeup(impl_->multi);
    }
    if (impl_->worker.joinable()) impl_->worker.join();
    if (impl_->multi) g_curl.multi_cleanup(impl_->multi);
}

// Failures are reported through the returned request and not by exception or null. The scheme is
// tested before anything is queued, so a refused address does not start the worker.
std::shared_ptr<HttpRequest> CurlHttp::get(const std::string& url, double stallSeconds) {
    auto request = std::make_shared<CurlRequest>(url);
    if (!hasWebScheme(url)) {
        fail(*request, "Failed: only http and https addresses are allowed");
        return request;
    }
    std::unique_lock lock(impl_->mutex);
    if (impl_->off) {
        // Released before the request is finished, so that whatever finishing sets off does not
        // run under the mutex.
        lock.unlock();
        fail(*request, "Failed: downloads are off");
        return request;
    }
    try {
        impl_->queued.push_back({request, stallSeconds > 0 ? stallSeconds : 0});
        // Started under the lock, so two callers cannot both start a worker. A worker that gave up
        // stays joinable and is not replaced.
        if (!impl_->worker.joinable()) impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
    } catch (const std::exception& e) {
        // If the push itself failed, the last entry belongs to another request and must stay. If
        // the thread failed to start, the lock has kept our entry last.
        if (!impl_->queued.empty() && impl_->queued.back().request == request) impl_->queued.pop_back();
        lock.unlock();
        fail(*request, "Failed: cannot start a transfer", e.what());
        return request;
    }
    // Before the worker has its handle, it takes the queue when it starts.
    if (impl_->multi) g_curl.multi_wakeup(impl_->multi);
    return request;
}

}  // namespace zy
