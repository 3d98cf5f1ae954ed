#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/Http.h"

struct emscripten_fetch_t;

namespace zy {

// GET through the browser (emscripten_fetch), with the error texts and limits of the desktop's
// downloads. The browser follows redirects itself and only reaches other sites that allow it (CORS).
// The stall and total limits (the latter off unless set) are checked by update(), once a frame.
class WebHttp : public Http {
public:
    struct Options {
        double totalTimeoutSeconds = 0;  // 0: none, as on the desktop; the stall limit ends a dead one
        size_t maxBodyBytes = size_t{8} << 20;
    };
    WebHttp();
    explicit WebHttp(Options options);
    ~WebHttp() override;
    WebHttp(const WebHttp&) = delete;
    WebHttp& operator=(const WebHttp&) = delete;

    using Http::get;
    std::shared_ptr<HttpRequest> get(const std::string& url, double stallSeconds) override;
    void update();

    struct Transfer;

private:
    Options options_;
    std::vector<std::unique_ptr<Transfer>> running_;
};

}  // namespace zy
