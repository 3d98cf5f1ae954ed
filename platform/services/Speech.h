#pragma once
#include <memory>
#include <string>
#include <vector>

namespace zy {

// Reads words aloud. Texts queue up and are spoken one after another; stop() drops the rest.
class Speech {
public:
    static std::shared_ptr<Speech> makeDefault();  // a RecordingSpeech
    virtual ~Speech();
    virtual void init(const std::string& locale) = 0;  // "zh-TW"
    virtual void stop() = 0;
    virtual void queue(const std::string& text) = 0;
    virtual void shutdown() = 0;
};

// Keeps what a speech engine would have been asked, in order: "init zh-TW", "queue 狗", "stop",
// "shutdown".
class RecordingSpeech : public Speech {
public:
    void init(const std::string& locale) override;
    void stop() override;
    void queue(const std::string& text) override;
    void shutdown() override;

    std::vector<std::string> calls;
    std::string locale;
    std::vector<std::string> queued;  // since the last stop (or init)
    std::vector<std::string> spoken;  // every text ever queued
    bool initialised = false;  // init called, no shutdown since
    bool shutDown = false;  // shutdown called, no init since
};

}  // namespace zy
