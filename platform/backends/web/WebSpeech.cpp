/*
 * Has the page synthesise text and plays the returned samples through the mixer, one text after
 * another. init() must come before queue(), which sends the current generation along with the
 * text's reading. samplesArrived() accepts only samples bearing that number, and update(), called
 * regularly, starts the next ones once the voice is free.
 */
#include "platform/backends/web/WebSpeech.h"

#include <emscripten/emscripten.h>

#include <algorithm>

#include "platform/backends/sdl/MixerAudioOut.h"
#include "platform/core/Log.h"

namespace zy {
namespace {

// pre.js: ziyouSpeech.speak synthesises with espeak-ng when it is loaded, else asks the browser.
void pageSpeak(uint32_t generation, const std::string& text, const std::string& pinyinText, const std::string& locale) {
    EM_ASM({ ziyouSpeech.speak($0, UTF8ToString($1), UTF8ToString($2), UTF8ToString($3)); }, generation, text.c_str(),
           pinyinText.c_str(), locale.c_str());
}

}  // namespace

WebSpeech::WebSpeech(std::shared_ptr<MixerAudioOut> out, std::filesystem::path lexiconFile, std::filesystem::path dictionaryFile)
    : out_(std::move(out)), lexiconFile_(std::move(lexiconFile)), dictionaryFile_(std::move(dictionaryFile)) {}

void WebSpeech::init(const std::string& locale) {
    locale_ = locale;
    // A repeated init() only changes the locale; after shutdown() the next one loads the reading
    // data again.
    if (!ready_) reading_.load(lexiconFile_, dictionaryFile_);
    ready_ = true;
    EM_ASM({ ziyouSpeech.init(UTF8ToString($0)); }, locale.c_str());
}

std::string WebSpeech::prepare(const std::string& text) const { return reading_.read(text).speechText; }

void WebSpeech::queue(const std::string& text) {
    if (!ready_) {
        Log::warning("speech: \"" + text + "\" queued before init; not spoken");
        return;
    }
    if (text.empty()) return;
    pageSpeak(generation_, text, prepare(text), locale_);
}

void WebSpeech::stop() {
    // Samples still being made for generation 1 arrive when the number is already 2, and
    // samplesArrived() drops them instead of speaking cancelled text.
    ++generation_;
    ready_queue_.clear();
    if (out_ && voice_) out_->stop(voice_);
    voice_ = 0;
    EM_ASM({ ziyouSpeech.stop(); });
}

void WebSpeech::shutdown() {
    if (!ready_) return;
    stop();
    ready_ = false;
}

void WebSpeech::samplesArrived(uint32_t generation, const int16_t* samples, size_t count, int rate) {
    if (generation != generation_ || !ready_ || count == 0) return;
    // The samples are copied, so the caller's buffer need not outlive the call.
    ready_queue_.push_back({std::vector<int16_t>(samples, samples + count), rate});
}

void WebSpeech::update() {
    if (ready_queue_.empty()) return;
    if (out_ && voice_ && out_->playing(voice_)) return;
    Ready next = std::move(ready_queue_.front());
    ready_queue_.pop_front();
    // The entry has already left the queue, so one the mixer refuses is not tried again.
    voice_ = out_ ? out_->playSamples(next.samples, next.rate, 1.0f) : 0;
    if (!voice_) return;  // the mixer could not take it: nothing was heard
    ++started_;
    samplesPlayed_ += next.samples.size();
    for (int16_t v : next.samples) peak_ = std::max(peak_, v < 0 ? -static_cast<int>(v) : static_cast<int>(v));
}

}  // namespace zy
