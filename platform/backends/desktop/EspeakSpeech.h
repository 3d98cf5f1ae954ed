#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/reading/Reading.h"
#include "platform/services/Speech.h"

namespace zy {

class MixerAudioOut;

// The espeak-ng voice for a locale: Mandarin locales get "cmn-latn-pinyin" (the plain "cmn" voice
// reads the pinyin it makes of Chinese as English letters), Cantonese ones "yue". Others are passed
// on lower-cased; `known` is false for those.
std::string espeakVoiceFor(const std::string& locale, bool* known = nullptr);

// Speech with espeak-ng, synthesised into memory on a worker thread and played through the mixer
// on the main thread (update(), once a frame). Texts play one after another in the order queued.
class EspeakSpeech : public Speech {
public:
    // `out` may be null: texts are then synthesised and dropped. The lexicon and the dictionary
    // (content/speech/lexicon.txt, dictionary.txt) are optional.
    explicit EspeakSpeech(std::shared_ptr<MixerAudioOut> out, std::filesystem::path lexiconFile = {},
                          std::filesystem::path dictionaryFile = {});
    ~EspeakSpeech() override;
    EspeakSpeech(const EspeakSpeech&) = delete;
    EspeakSpeech& operator=(const EspeakSpeech&) = delete;

    // Asks the engine for the locale's voice and returns; whatever needs the answer waits for it
    // (about a tenth of a second after the first init), and the next update() takes it as soon as it
    // is there, so the frame that starts speech is not held up. Failure is logged once; the game goes
    // on without speech.
    void init(const std::string& locale) override;
    // Starts the engine and reads the lexicon and the dictionary on the worker now, so that init()
    // finds them ready.
    void warmUp();
    void stop() override;
    void queue(const std::string& text) override;
    void shutdown() override;

    // Starts the next synthesised text once the one playing has ended.
    void update();

    bool ready() {
        settle();
        return ready_;
    }
    // Something is queued, being synthesised or playing: the frame loop should not sleep.
    bool busy();
    // Why init failed ("no espeak-ng data"), empty otherwise.
    const std::string& failure() {
        settle();
        return failure_;
    }
    // The voice in use as espeak-ng names its file ("sit/cmn-Latn-pinyin"), and its language.
    const std::string& voiceFile() {
        settle();
        return voiceFile_;
    }
    const std::string& voiceLanguage() {
        settle();
        return voiceLanguage_;
    }
    int sampleRate() {
        settle();
        return rate_;
    }
    const ReadingEngine& reading() const { return reading_; }
    // The text as espeak-ng gets it: the reading engine's syllables when the voice reads pinyin.
    std::string prepare(const std::string& text);

    // Synthesises at once, on the worker, and returns the samples (mono, sampleRate()).
    std::vector<int16_t> synthesize(const std::string& text);
    // What the voice makes of the text, in espeak-ng's phoneme letters with its tone numbers
    // ("j'i35_| k'o-51_|"), worked out on the worker; empty when speech is not ready.
    std::string phonemes(const std::string& text);
    // The texts started on the mixer since init.
    uint64_t utterancesStarted() const { return started_; }

private:
    struct Job {
        enum class Kind { Voice, Speak, Phonemes, Quit } kind;
        std::string text;
        uint64_t generation = 0;
        std::function<void(std::vector<int16_t>)> done;  // Speak: where the samples go
        std::function<void(std::string)> phonemesDone;
        static Job make(Kind k, std::string text = {}, uint64_t generation = 0, std::function<void(std::vector<int16_t>)> done = {}) {
            return Job{k, std::move(text), generation, std::move(done), {}};
        }
    };
    struct Result {
        uint64_t generation;
        std::vector<int16_t> samples;
    };
    void startWorker();
    void workerMain();
    void post(Job job);
    // Takes the engine's answer to init() once, waiting for it unless `wait` is false; false when
    // it has not come.
    bool settle(bool wait = true);

    std::shared_ptr<MixerAudioOut> out_;
    std::filesystem::path lexiconFile_, dictionaryFile_;
    ReadingEngine reading_;  // loaded by the worker before it answers its first job
    bool pinyinVoice_ = false;

    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_, answered_;
    std::deque<Job> jobs_;
    std::deque<Result> results_;
    int unfinished_ = 0;  // jobs posted and not yet done, under mutex_
    std::atomic<uint64_t> generation_{1};
    bool engineUp_ = false;  // worker side, under mutex_
    bool voiceAnswered_ = false;
    bool voiceOk_ = false;

    bool ready_ = false;
    bool settled_ = true;  // the last init's answer has been taken
    std::string locale_;
    std::string failure_, voiceFile_, voiceLanguage_;
    int rate_ = 22050;
    int voice_ = 0;  // mixer voice of the text playing
    uint64_t started_ = 0;
    bool reportedNotReady_ = false;
};

}  // namespace zy
