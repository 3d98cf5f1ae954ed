#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "platform/services/Http.h"

namespace zy {

// Downloads on one worker thread that drives every transfer at once. Only http and https are
// spoken, redirects included; TLS certificates are verified. The game thread never waits on it.
class CurlHttp : public Http {
public:
    struct Options {
        long connectTimeoutMs = 10'000;
        // 0: none. A large bank on a slow link takes what it takes; a dead one ends by the
        // request's stall limit, and no body grows past maxBodyBytes.
        long totalTimeoutMs = 0;
        long maxRedirects = 5;
        size_t maxBodyBytes = size_t{8} << 20;
        // False ignores the proxy settings of the environment (tests talk to loopback directly).
        bool useProxy = true;
    };

    CurlHttp();
    explicit CurlHttp(Options options);
    // Requests still running finish at once with the error "cancelled".
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    using Http::get;
    std::shared_ptr<HttpRequest> get(const std::string& url, double stallSeconds) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zy
