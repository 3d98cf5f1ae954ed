#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/reading/Reading.h"
#include "platform/services/Speech.h"

namespace zy {

class MixerAudioOut;

// Speech in the browser: espeak-ng compiled for the web, whose Mandarin data the page fetches after
// the first screen, synthesises each text (the reading engine's syllables, as on the desktop: the
// page's voice gets no Chinese characters to look up) and hands the samples back (samplesArrived); they play through the mixer one after
// another. Until that engine is there, or when it cannot load, the browser's own zh-TW voice speaks.
class WebSpeech : public Speech {
public:
    WebSpeech(std::shared_ptr<MixerAudioOut> out, std::filesystem::path lexiconFile, std::filesystem::path dictionaryFile);

    void init(const std::string& locale) override;
    void stop() override;
    void queue(const std::string& text) override;
    void shutdown() override;

    // Once a frame: starts the next synthesised text when the one playing has ended.
    void update();
    // From the page: the samples of the text queued as `generation` (stale ones are dropped).
    void samplesArrived(uint32_t generation, const int16_t* samples, size_t count, int rate);

    std::string prepare(const std::string& text) const;
    uint64_t utterancesStarted() const { return started_; }
    uint64_t samplesPlayed() const { return samplesPlayed_; }
    int peak() const { return peak_; }  // the loudest sample played, 0 to 32767

private:
    struct Ready {
        std::vector<int16_t> samples;
        int rate;
    };
    std::shared_ptr<MixerAudioOut> out_;
    std::filesystem::path lexiconFile_, dictionaryFile_;
    ReadingEngine reading_;
    std::string locale_;
    bool ready_ = false;
    uint32_t generation_ = 1;
    std::deque<Ready> ready_queue_;
    int voice_ = 0;
    uint64_t started_ = 0, samplesPlayed_ = 0;
    int peak_ = 0;
};

}  // namespace zy
