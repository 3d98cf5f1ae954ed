/*
 * Checks two HTTP clients that share one request interface: an in-memory fake with canned answers,
 * and the libcurl client talking to a server on the loopback address. A get() hands back a request
 * that the tests poll with done() before they read its text or error. For the fake each poll also
 * moves a delayed answer forward, while the curl tests wait in waitDone() with real sleeps. The
 * curl fixture keeps the table of server replies, the client options and the captured log, and the
 * server's list of served paths shows which requests truly went out. Whether the curl library is
 * loaded is noted before the first test, since a later download would hide the answer.
 */
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/http/CurlHttp.h"
#include "tests/loopback_peers.h"
#include "platform/core/Log.h"
#include "platform/services/FakeHttp.h"

namespace zy {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using test::RefusingPort;

// ---- FakeHttp -----------------------------------------------------------------------------------

TEST(HttpFake, CannedAnswersArriveAtOnceByDefault) {
    // The capture has to exist before the first request, because the warnings are counted at the
    // end: one for the canned failure and one for the address with no canned answer, none for the
    // success.
    LogCapture log;
    FakeHttp http;
    http.respond("https://example.test/bank.xml", "<bank>字</bank>");
    http.fail("https://example.test/down", "HTTP 503");
    struct Case {
        std::string url;
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"https://example.test/bank.xml", "<bank>字</bank>", ""},
        {"https://example.test/down", "", "HTTP 503"},
        {"https://example.test/unknown", "", "HTTP 404"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto request = http.get(c.url);
        ASSERT_NE(request, nullptr);
        EXPECT_TRUE(request->done());
        EXPECT_EQ(request->url(), c.url);
        EXPECT_EQ(request->text(), c.text);
        EXPECT_EQ(request->error(), c.error);
    }
    // Failures are logged as the real downloader logs them.
    EXPECT_EQ(log.count(LogLevel::Warning), 2);
    EXPECT_TRUE(log.contains("https://example.test/unknown"));
}

// Asking done() is itself the poll. With a delay of 3 the first three calls return false and the
// fourth true. Reading text() in between gives an empty string and does not use up a poll,
// otherwise the loop would see the request finish early.
TEST(HttpFake, ADelayedRequestFinishesAfterThatManyPolls) {
    for (int delay : {1, 3}) {
        SCOPED_TRACE(delay);
        FakeHttp http;
        http.respond("u", "body");
        http.setDelayPolls(delay);
        auto request = http.get("u");
        for (int i = 0; i < delay; ++i) {
            EXPECT_FALSE(request->done()) << "poll " << i;
            EXPECT_EQ(request->text(), "");
        }
        EXPECT_TRUE(request->done());
        EXPECT_EQ(request->text(), "body");
        // Once finished, a request stays finished however often it is asked.
        EXPECT_TRUE(request->done());
        EXPECT_EQ(request->error(), "");
    }
}

// The answer is fixed when get() is called, so the first request still delivers "first" although
// the canned body changes while it waits. The request for "b" is dropped at once, yet its address
// stays in the record.
TEST(HttpFake, RecordsEveryRequestedUrlInOrderAndAnswersAsTheyWereWhenAsked) {
    FakeHttp http;
    http.respond("a", "first");
    http.setDelayPolls(2);
    auto early = http.get("a");
    http.respond("a", "second");
    http.get("b");
    auto late = http.get("a");
    EXPECT_EQ(http.requestedUrls(), (std::vector<std::string>{"a", "b", "a"}));
    // The empty body is enough, since the calls in the condition use up the delay. The second
    // request is only polled once the first is done: with a delay of 2 the condition holds four
    // times and fails on the fifth pass.
    while (!early->done() || !late->done()) {
    }
    EXPECT_EQ(early->text(), "first");
    EXPECT_EQ(late->text(), "second");
}

TEST(HttpFake, AHangingRequestEndsOnlyByItsStallLimit) {
    LogCapture log;
    FakeHttp http;
    // The fake reads this variable through the lambda, so adding to it moves time without any
    // sleeping.
    double now = 100;
    http.setClock([&] { return now; });
    http.hang("slow");
    auto limited = http.get("slow", 3);
    auto unlimited = http.get("slow");
    now += 2.9;
    EXPECT_FALSE(limited->done());
    now += 0.1;
    EXPECT_TRUE(limited->done());
    EXPECT_EQ(limited->error(), http_error::kStalled);
    EXPECT_EQ(limited->text(), "");
    // Far more silence does not end a request made without a limit. An omitted limit is recorded
    // as 0, and only the limited request leaves a warning.
    now += 1000;
    EXPECT_FALSE(unlimited->done());
    EXPECT_EQ(http.requestedStallLimits(), (std::vector<double>{3, 0}));
    EXPECT_EQ(log.count(LogLevel::Warning), 1);
    // The limit concerns silence only: an answer that arrives is not cut.
    http.respond("quick", "body");
    EXPECT_EQ(http.get("quick", 0.001)->text(), "body");
}

// ---- CurlHttp against a loopback server ---------------------------------------------------------

// Polls like the frame loop would, giving up after a generous bound so a fault cannot hang the run.
bool waitDone(const HttpRequest& request, std::chrono::seconds bound = 20s) {
    // A steady clock keeps the bound right even if the system time is changed during the run. The
    // bound is looked at only after done() has said no, so a finished request returns true however
    // late it is noticed.
    auto until = std::chrono::steady_clock::now() + bound;
    while (!request.done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Builds a raw chunked reply: each piece is preceded by its length in hexadecimal, and a chunk of
// length 0 ends the body. A body of 4096 bytes in pieces of 500 gives eight chunks marked 1f4 and
// a last one of 96 bytes marked 60. No total length is announced, so the client can only find out
// by counting. The piece size must be above zero or the loop would not advance.
std::string chunked(const std::string& body, size_t piece) {
    std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (size_t i = 0; i < body.size(); i += piece) {
        std::string part = body.substr(i, piece);
        char size[16];
        std::snprintf(size, sizeof size, "%zx", part.size());
        out += std::string(size) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// Most of these characters take several bytes in UTF-8, so cutting the text every 7 bytes splits
// some of them. The body comes out right only if the bytes are joined untouched.
const std::string kGreeting = "你好，世界！字遊 — ziyou ✓";

// Each test gets a fresh fixture, so the log and the list of served paths start empty. Clients are
// local to the test bodies and are therefore destroyed before the server they talk to.
class HttpCurl : public ::testing::Test {
protected:
    // The body limit is small so that the table can sit on both sides of it: /exact has just 1024
    // bytes and must pass, /big has 4096 and must fail. Proxy use is off so that requests go
    // straight to the loopback server.
    static CurlHttp::Options options() {
        CurlHttp::Options o;
        o.useProxy = false;
        o.maxBodyBytes = 1024;
        return o;
    }
    LogCapture log;
    LoopbackServer server{{
        {"/hello", LoopbackServer::ok(kGreeting)},
        {"/exact", LoopbackServer::ok(std::string(1024, 'x'))},
        {"/missing", LoopbackServer::status(404, "Not Found")},
        {"/broken", LoopbackServer::status(500, "Internal Server Error")},
        {"/moved", LoopbackServer::redirect("/hello")},
        {"/to-file", LoopbackServer::redirect("file:///etc/passwd")},
        {"/loop", LoopbackServer::redirect("/loop")},
        {"/big", LoopbackServer::ok(std::string(4096, 'x'))},
        {"/big-chunked", {chunked(std::string(4096, 'y'), 500)}},
        {"/small-chunked", {chunked(kGreeting, 7)}},
        {"/stall", {"", true}},
        {"/trickle", {ok(kSlowBody).raw, false, 60ms}},
    }};

    // Being static, this string is ready before a fixture is built, so the reply table above can
    // use it although it is declared further down.
    static inline const std::string kSlowBody = std::string(200, 's');
    static LoopbackServer::Reply ok(const std::string& body) { return LoopbackServer::ok(body); }
};

// Callers sort error texts by what they contain, in this order; a number in the address must not
// pass for a status.
std::string sortedAs(const std::string& error) {
    // The order of the checks decides the result when a text contains more than one of these
    // marks. A text that fits none comes back whole behind a prefix, so HTTP 500 becomes "as is:
    // HTTP 500".
    if (error.find("404") != std::string::npos) return "404";
    if (error.find("Host Not Found") != std::string::npos) return "host";
    if (error.find("Failed") != std::string::npos) return "failed";
    return "as is: " + error;
}

TEST_F(HttpCurl, ErrorTextsSortByStatusHostAndFailure) {
    RefusingPort refusing;
    // The path contains 404 on purpose. If the error text quoted the address, this refused
    // connection would be sorted as a missing page instead of a failure.
    const std::string refused = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/404/bank.xml";

    CurlHttp http(options());
    struct Case {
        std::string name;
        std::string url;
        double stall;
        std::string sorted;
    };
    // A stall limit of 0 means none, so only the silent server gets one. The .invalid ending is
    // reserved for names that do not resolve, and that address also carries 404 twice as a trap
    // for the sorting.
    const std::vector<Case> cases = {
        {"an error status", server.url("/missing"), 0, "404"},
        {"another status", server.url("/broken"), 0, "as is: HTTP 500"},
        {"a refused port", refused, 0, "failed"},
        {"a host that cannot exist", "http://bank404.quiz.invalid/404", 0, "host"},
        {"a server that accepts and never answers", server.url("/stall"), 0.3, "failed"},
        {"an oversized body", server.url("/big"), 0, "failed"},
        {"an address that is not a web address", "ftp://127.0.0.1/404", 0, "failed"},
        {"too many redirects", server.url("/loop"), 0, "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case so that the single warning belongs to this request. The warning
        // has to be written by the time done() turns true, because it is counted straight after
        // the wait.
        log.clear();
        auto request = http.get(c.url, c.stall);
        ASSERT_TRUE(waitDone(*request));
        EXPECT_EQ(sortedAs(request->error()), c.sorted) << request->error();
        EXPECT_EQ(request->text(), "");
        // The details are in the log, with the address.
        EXPECT_EQ(log.count(LogLevel::Warning), 1);
        EXPECT_TRUE(log.contains(c.url));
    }
}

TEST_F(HttpCurl, TheStallLimitCountsSilenceNotTheWholeDownload) {
    CurlHttp http(options());
    auto start = std::chrono::steady_clock::now();
    auto stalled = http.get(server.url("/stall"), 0.25);
    ASSERT_TRUE(waitDone(*stalled));
    EXPECT_EQ(stalled->error(), http_error::kStalled);
    // The start is taken before the request is made, so a result under 250 ms can only mean that
    // the limit fired too early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);

    // About a second in all, never more than 60 ms without a byte.
    auto slow = http.get(server.url("/trickle"), 0.5);
    ASSERT_TRUE(waitDone(*slow));
    EXPECT_EQ(slow->error(), "");
    EXPECT_EQ(slow->text(), kSlowBody);

    // Without a limit the silent server is still waited for.
    auto patient = http.get(server.url("/stall"));
    // Longer than the 0.25 s that ended the first request to the same path, so a limit carried
    // over from it would show here.
    std::this_thread::sleep_for(400ms);
    EXPECT_FALSE(patient->done());
}

TEST_F(HttpCurl, BodiesArriveIntactWhetherSizedChunkedOrRedirected) {
    CurlHttp http(options());
    struct Case {
        std::string path;
        std::string body;
        std::vector<std::string> served;
    };
    const std::vector<Case> cases = {
        {"/hello", kGreeting, {"/hello"}},
        {"/small-chunked", kGreeting, {"/small-chunked"}},
        {"/exact", std::string(1024, 'x'), {"/exact"}},
        {"/moved", kGreeting, {"/moved", "/hello"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The server's list grows through the whole test, so its length beforehand marks where
        // this request's paths begin. For /moved the new part is /moved followed by /hello, while
        // the request still reports the address it was asked for.
        size_t before = server.paths().size();
        auto request = http.get(server.url(c.path));
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->url(), server.url(c.path));
        ASSERT_TRUE(waitDone(*request));
        EXPECT_EQ(request->error(), "");
        EXPECT_EQ(request->text(), c.body);
        auto paths = server.paths();
        EXPECT_EQ(std::vector<std::string>(paths.begin() + long(before), paths.end()), c.served);
    }
    EXPECT_EQ(log.count(LogLevel::Warning), 0);
}

TEST_F(HttpCurl, FailuresBecomeErrorTextAndAreLogged) {
    CurlHttp http(options());
    struct Case {
        std::string path;
        std::string errorPart;
        std::vector<std::string> served;
    };
    // An empty error part matches any text, so those two cases only require that some error is
    // set. The redirect to a file ends after one served path, as the target must not be followed.
    // The loop is served six times: the first request and five followed redirects. The chunked
    // body announces no length, so its limit has to be applied while the bytes arrive.
    const std::vector<Case> cases = {
        {"/missing", "HTTP 404", {"/missing"}},
        {"/broken", "HTTP 500", {"/broken"}},
        {"/big", "larger than 1024 bytes", {"/big"}},
        {"/big-chunked", "larger than 1024 bytes", {"/big-chunked"}},
        {"/to-file", "", {"/to-file"}},
        {"/loop", "", std::vector<std::string>(6, "/loop")},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        log.clear();
        size_t before = server.paths().size();
        auto request = http.get(server.url(c.path));
        ASSERT_TRUE(waitDone(*request));
        EXPECT_FALSE(request->error().empty());
        EXPECT_NE(request->error().find(c.errorPart), std::string::npos) << request->error();
        EXPECT_EQ(request->text(), "");
        EXPECT_EQ(log.count(LogLevel::Warning), 1);
        EXPECT_TRUE(log.contains(server.url(c.path)));
        auto paths = server.paths();
        EXPECT_EQ(std::vector<std::string>(paths.begin() + long(before), paths.end()), c.served);
    }
}

// The table above accepts the status anywhere in the text; here nothing may stand around it.
TEST_F(HttpCurl, StatusErrorsReadExactly) {
    CurlHttp http(options());
    auto request = http.get(server.url("/missing"));
    ASSERT_TRUE(waitDone(*request));
    EXPECT_EQ(request->error(), "HTTP 404");
}

TEST_F(HttpCurl, ARefusedConnectionIsAnError) {
    RefusingPort refusing;
    CurlHttp http(options());
    auto request = http.get("http://127.0.0.1:" + std::to_string(refusing.port()) + "/hello");
    ASSERT_TRUE(waitDone(*request));
    EXPECT_FALSE(request->error().empty());
    EXPECT_EQ(request->text(), "");
}

// Refusal happens inside get(), so done() is true at once with no waiting. The scheme is compared
// without regard to case: FILE is refused like file, and HTTP is accepted like http. An address
// without a scheme is refused too, not completed to a web address.
TEST_F(HttpCurl, OnlyWebAddressesAreTried) {
    CurlHttp http(options());
    const std::vector<std::string> refused = {
        "file:///etc/passwd",
        "FILE:///etc/passwd",
        "ftp://127.0.0.1/",
        "gopher://127.0.0.1/",
        "127.0.0.1/hello",
        "",
    };
    for (auto& url : refused) {
        SCOPED_TRACE(url);
        auto request = http.get(url);
        ASSERT_NE(request, nullptr);
        EXPECT_TRUE(request->done());
        EXPECT_FALSE(request->error().empty());
        EXPECT_EQ(request->text(), "");
    }
    // Has to come before the accepted request below, which does reach the server.
    EXPECT_TRUE(server.paths().empty());

    std::string upper = server.url("/hello").replace(0, 4, "HTTP");
    auto request = http.get(upper);
    ASSERT_TRUE(waitDone(*request));
    EXPECT_EQ(request->text(), kGreeting);
}

// No stall limit is passed, so the 300 ms total limit is what ends this request. Its error must
// differ from "cancelled", the text used when the client is destroyed.
TEST_F(HttpCurl, ASilentServerTimesOut) {
    CurlHttp::Options o = options();
    o.totalTimeoutMs = 300;
    CurlHttp http(o);
    auto request = http.get(server.url("/stall"));
    ASSERT_TRUE(waitDone(*request));
    EXPECT_FALSE(request->error().empty());
    EXPECT_NE(request->error(), "cancelled");
}

TEST_F(HttpCurl, ManyRequestsRunTogether) {
    CurlHttp http(options());
    std::vector<std::shared_ptr<HttpRequest>> requests;
    // A stalled one must not hold up the rest.
    auto stalled = http.get(server.url("/stall"));
    // Odd numbers ask for the greeting and even ones for the missing page, six of each, so an
    // answer handed to the wrong request would be noticed.
    for (int i = 0; i < 12; ++i) requests.push_back(http.get(server.url(i % 2 ? "/hello" : "/missing")));
    for (size_t i = 0; i < requests.size(); ++i) {
        ASSERT_TRUE(waitDone(*requests[i]));
        EXPECT_EQ(requests[i]->error(), i % 2 ? "" : "HTTP 404");
        EXPECT_EQ(requests[i]->text(), i % 2 ? kGreeting : "");
    }
    // Still open after all the others have finished, which shows they did not wait for it in a
    // queue.
    EXPECT_FALSE(stalled->done());
}

TEST_F(HttpCurl, DestroyingTheClientCancelsWhatIsInFlight) {
    // Held outside the inner block so that the requests outlive their client and can be read after
    // it is gone.
    std::vector<std::shared_ptr<HttpRequest>> requests;
    {
        CurlHttp http(options());
        for (int i = 0; i < 3; ++i) requests.push_back(http.get(server.url("/stall")));
        // Waits until the server has seen all three paths, so that these requests are really under
        // way when the client is destroyed.
        auto until = std::chrono::steady_clock::now() + 20s;
        while (server.paths().size() < 3 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
        ASSERT_EQ(server.paths().size(), 3u);
        // Queued but possibly not yet started.
        requests.push_back(http.get(server.url("/stall")));
    }
    // There is no waiting here: the client's destructor must have finished every request, started
    // or not, before it returns.
    for (auto& r : requests) {
        EXPECT_TRUE(r->done());
        EXPECT_EQ(r->error(), "cancelled");
        EXPECT_EQ(r->text(), "");
    }
}

// With RTLD_NOLOAD, dlopen returns a handle only if the library is already in the process and does
// not load it. A handle obtained this way counts as one more reference, so it is closed again to
// leave the state as it was.
bool curlLoaded() {
    void* lib = dlopen(ZIYOU_CURL_LIBRARY, RTLD_LAZY | RTLD_NOLOAD);
    if (lib) dlclose(lib);
    return lib != nullptr;
}
// Before any test runs: only a program that links the library has it loaded now.
const bool g_curlLoadedAtStart = curlLoaded();

// Start-up does not pay for the download library: it is loaded by the first download.
TEST_F(HttpCurl, TheLibraryIsLoadedByTheFirstDownloadOnly) {
    auto loaded = curlLoaded;
    ASSERT_FALSE(g_curlLoadedAtStart) << ZIYOU_CURL_LIBRARY << " was loaded with the program";
    // The library can stay in the process after another test's download, and then this test could
    // no longer tell who loaded it.
    if (loaded()) GTEST_SKIP() << "an earlier download in this process loaded " << ZIYOU_CURL_LIBRARY;
    {
        CurlHttp idle(options());
        CurlHttp http(options());
        EXPECT_TRUE(http.get("file:///etc/passwd")->done());
        EXPECT_FALSE(loaded()) << "made, refusing a file address, or destroyed unused";
    }
    // Asked again after both clients are gone, so that their destructors are covered as well.
    EXPECT_FALSE(loaded());
    CurlHttp http(options());
    auto request = http.get(server.url("/hello"));
    ASSERT_TRUE(waitDone(*request));
    EXPECT_EQ(request->text(), kGreeting);
    EXPECT_TRUE(loaded());
}

TEST_F(HttpCurl, AnIdleClientShutsDownCleanly) {
    // Each turn builds a client and destroys it at once without a request, so the destructor must
    // return with nothing to wait for. The download afterwards shows that these shutdowns leave
    // later clients working.
    for (int i = 0; i < 5; ++i) CurlHttp http(options());
    CurlHttp http(options());
    auto request = http.get(server.url("/hello"));
    ASSERT_TRUE(waitDone(*request));
    EXPECT_EQ(request->text(), kGreeting);
}

}  // namespace
}  // namespace zy
