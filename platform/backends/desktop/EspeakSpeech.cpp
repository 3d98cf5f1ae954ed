/*
 * Speaks texts through espeak-ng on one worker thread and plays the samples from the main thread.
 * The worker makes the calls into the engine. init() posts a voice job, and settle() takes its
 * answer before other calls rely on the voice. queue() then posts texts tagged with the current
 * generation, the worker turns them into results, and update() hands these to the mixer one at a
 * time. stop() raises the generation, which makes older work stale wherever it has got to. mutex_
 * guards the two queues and the engine's answers.
 */
#include "platform/backends/desktop/EspeakSpeech.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <future>

#include "platform/backends/SharedLibrary.h"
#include "platform/backends/sdl/MixerAudioOut.h"
#include "platform/core/Log.h"

namespace zy {
namespace {

// Serves both as the voice name to ask for and as the language string the engine reports back,
// which settle() compares to decide whether texts become pinyin.
constexpr const char* kPinyinVoice = "cmn-latn-pinyin";
constexpr int kWordsPerMinute = 150;  // a little slower than espeak's 175, for learners

// espeak-ng keeps one engine per process.
std::atomic<bool> g_engineTaken{false};
// espeak-ng 1.51 hangs in a second espeak_ng_Terminate after re-initialising, so only the first
// shutdown of a process terminates; a later engine is released when the process ends.
bool g_terminated = false;

// espeak-ng and its audio libraries are opened by the worker, by their soname, instead of at
// start-up: the dynamic loader's work before the first frame, and every symbol lookup after it,
// grow with each library the program links.
#define ZIYOU_ESPEAK_FUNCTIONS(X) \
    X(espeak_GetCurrentVoice) X(espeak_SetSynthCallback) X(espeak_TextToPhonemes) X(espeak_ng_ClearErrorContext) \
    X(espeak_ng_GetSampleRate) X(espeak_ng_GetStatusCodeMessage) X(espeak_ng_Initialize) X(espeak_ng_InitializeOutput) \
    X(espeak_ng_InitializePath) X(espeak_ng_SetParameter) X(espeak_ng_SetVoiceByName) X(espeak_ng_Synthesize) \
    X(espeak_ng_Terminate)

// One pointer per name in the list, typed by decltype from the header's declaration, so a pointer
// cannot drift from the real signature. decltype does not evaluate its operand, so naming the
// function here creates no link dependency.
struct EspeakApi {
#define ZIYOU_ESPEAK_MEMBER(f) decltype(&::f) f = nullptr;
    ZIYOU_ESPEAK_FUNCTIONS(ZIYOU_ESPEAK_MEMBER)
#undef ZIYOU_ESPEAK_MEMBER
};

EspeakApi g_espeak;  // written once by loadEspeak(), before any use

// Empty when the library is there; why not otherwise. Once per process.
const std::string& loadEspeak() {
    // A function-local static is initialised once even if two workers arrive together; the second
    // waits and then sees the same error text.
    static const std::string error = [] {
        // The engine is process-wide and may outlive any one speech object.
        SharedLibrary lib(ZIYOU_ESPEAK_LIBRARY);
#define ZIYOU_ESPEAK_BIND(f) lib.bind(g_espeak.f, #f);
        ZIYOU_ESPEAK_FUNCTIONS(ZIYOU_ESPEAK_BIND)
#undef ZIYOU_ESPEAK_BIND
        return lib.error();
    }();
    return error;
}

// Handed to onSamples() as user_data. It may live on the worker's stack because synthesis is
// synchronous and has finished with it when the call returns.
struct SynthTarget {
    std::vector<int16_t>* out;
    const std::atomic<uint64_t>* current;
    uint64_t generation;
    bool cancellable;
};

// Returning 0 tells espeak-ng to go on and 1 to abort. The closing call of a synthesis has a null
// wav, so the samples are checked before they are appended.
int onSamples(short* wav, int count, espeak_EVENT* events) {
    auto* t = events ? static_cast<SynthTarget*>(events->user_data) : nullptr;
    if (!t) return 0;
    if (t->cancellable && t->current->load() != t->generation) return 1;  // stop() came: abandon it
    if (wav && count > 0) t->out->insert(t->out->end(), wav, wav + count);
    return 0;
}

std::string statusText(espeak_ng_STATUS st) {
    char buf[512] = {0};
    g_espeak.espeak_ng_GetStatusCodeMessage(st, buf, sizeof buf);
    return buf;
}

}  // namespace

// Lower-cases and turns '_' into '-' before matching: "zh_TW" becomes "zh-tw" and gets the pinyin
// voice, while "en_US" is returned as "en-us" with known set to false.
std::string espeakVoiceFor(const std::string& locale, bool* known) {
    std::string l;
    for (char c : locale) l += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto starts = [&](const char* p) { return l.rfind(p, 0) == 0; };
    if (known) *known = true;
    // Cantonese has to be tested first, since "zh-hk" would also match the "zh-" prefix on the
    // next line.
    if (starts("zh-hk") || starts("zh-mo") || starts("yue") || starts("zh-yue")) return "yue";
    if (l == "zh" || starts("zh-") || starts("cmn")) return kPinyinVoice;
    if (known) *known = false;
    return l;
}

EspeakSpeech::EspeakSpeech(std::shared_ptr<MixerAudioOut> out, std::filesystem::path lexiconFile,
                           std::filesystem::path dictionaryFile)
    : out_(std::move(out)), lexiconFile_(std::move(lexiconFile)), dictionaryFile_(std::move(dictionaryFile)) {}

// The worker must be joined here: destroying a std::thread that is still joinable ends the
// process.
EspeakSpeech::~EspeakSpeech() { shutdown(); }

void EspeakSpeech::post(Job job) {
    {
        // The count rises under the same lock as the push, so the worker cannot finish the job and
        // lower the count first.
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        ++unfinished_;
    }
    wake_.notify_one();
}

bool EspeakSpeech::busy() {
    if (voice_ && out_ && out_->playing(voice_)) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    return unfinished_ > 0 || !results_.empty();
}

void EspeakSpeech::startWorker() {
    // Makes repeated calls harmless, so init() works with or without an earlier warmUp(). After
    // shutdown() has joined the worker, a new one can start.
    if (worker_.joinable()) return;
    worker_ = std::thread([this] { workerMain(); });
}

void EspeakSpeech::warmUp() { startWorker(); }

void EspeakSpeech::workerMain() {
    // Done before any job is answered. prepare() uses reading_ without a lock, and does so only
    // once the voice answer has set pinyinVoice_.
    reading_.load(lexiconFile_, dictionaryFile_);
    std::string failure;
    bool up = false;
    if (const std::string& missing = loadEspeak(); !missing.empty()) {
        failure = "cannot load espeak-ng (" + missing + ")";
    } else if (g_engineTaken.exchange(true)) {
        failure = "another speech engine is running in this process";
    } else {
        g_espeak.espeak_ng_InitializePath(nullptr);
        espeak_ng_ERROR_CONTEXT context = nullptr;
        espeak_ng_STATUS st = g_espeak.espeak_ng_Initialize(&context);
        if (st != ENS_OK) {
            failure = "no espeak-ng data (" + statusText(st) + ")";
            g_espeak.espeak_ng_ClearErrorContext(&context);
        } else if ((st = g_espeak.espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr)) != ENS_OK) {
            failure = "espeak-ng cannot synthesise (" + statusText(st) + ")";
        } else {
            // In synchronous mode the callback runs on this thread, inside espeak_ng_Synthesize,
            // so the sample vector needs no lock.
            g_espeak.espeak_SetSynthCallback(&onSamples);
            g_espeak.espeak_ng_SetParameter(espeakRATE, kWordsPerMinute, 0);
            up = true;
        }
        // Gives the claim back after a failed start so another speech object can try. A worker
        // refused above does not get here, as the claim belongs to someone else.
        if (!up) g_engineTaken = false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        engineUp_ = up;
        if (!up) failure_ = failure;
        if (up) rate_ = g_espeak.espeak_ng_GetSampleRate();
    }

    // Runs even when the engine did not start, so that the voice job is still answered and
    // settle() need not wait for its timeout.
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return !jobs_.empty(); });
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Leaves before Done exists, so the Quit job is not counted down here; shutdown() resets
        // the count.
        if (job.kind == Job::Kind::Quit) break;
        // Counted as done once its samples are handed over, below.
        struct Done {
            EspeakSpeech* self;
            // Runs when the loop pass ends, also through continue. By then the samples are in
            // results_, so busy() sees no gap between the two.
            ~Done() {
                std::lock_guard<std::mutex> lock(self->mutex_);
                --self->unfinished_;
            }
        } done{this};
        if (job.kind == Job::Kind::Voice) {
            bool ok = false;
            std::string file, language, warning;
            if (up) {
                const std::string& wanted = job.text;
                // Tries the full name, then the part before the first '-', then Mandarin: "de-xx"
                // is followed by "de" and then the pinyin voice.
                ok = g_espeak.espeak_ng_SetVoiceByName(wanted.c_str()) == ENS_OK;
                if (!ok && wanted.find('-') != std::string::npos)
                    ok = g_espeak.espeak_ng_SetVoiceByName(wanted.substr(0, wanted.find('-')).c_str()) == ENS_OK;
                if (!ok) {
                    warning = "espeak-ng has no voice for '" + wanted + "'; speaking Mandarin instead";
                    ok = g_espeak.espeak_ng_SetVoiceByName(kPinyinVoice) == ENS_OK;
                }
                if (espeak_VOICE* v = g_espeak.espeak_GetCurrentVoice()) {
                    file = v->identifier ? v->identifier : "";
                    language = v->languages && v->languages[0] ? v->languages + 1 : "";  // past the priority byte
                }
                // The pinyin voice must read tone-numbered syllables as Mandarin, not English.
                if (ok && language == kPinyinVoice) {
                    // espeak-ng marks a switch of language inside its phoneme text, so "(en)"
                    // shows that the syllables were read as English. This only warns; the voice
                    // stays in use.
                    const char* probe = "ni3 hao3";
                    const void* p = probe;
                    const char* ph = g_espeak.espeak_TextToPhonemes(&p, espeakCHARS_UTF8, 0);
                    if (ph && std::strstr(ph, "(en)")) warning += (warning.empty() ? "" : "; ") + std::string("the Mandarin voice reads pinyin as English");
                }
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Set together under one lock, so settle() cannot see the answer without the
                // outcome that belongs to it.
                voiceOk_ = ok;
                voiceFile_ = file;
                voiceLanguage_ = language;
                voiceAnswered_ = true;
            }
            if (!warning.empty()) Log::warning("speech: " + warning);
            answered_.notify_all();
            continue;
        }
        if (job.kind == Job::Kind::Phonemes) {
            std::string out;
            if (up) {
                const void* p = job.text.c_str();
                // Each call translates one clause and moves p past it; p becomes null at the end
                // of the text.
                while (p) {
                    const char* ph = g_espeak.espeak_TextToPhonemes(&p, espeakCHARS_UTF8, 0);
                    if (!ph) break;
                    if (!out.empty() && *ph) out += ' ';
                    out += ph;
                }
            }
            job.phonemesDone(std::move(out));
            continue;
        }
        // Speak
        std::vector<int16_t> samples;
        if (up && !job.text.empty()) {
            // A job with a done callback has a caller blocked on its samples, so stop() does not
            // cut it short.
            SynthTarget target{&samples, &generation_, job.generation, !job.done};
            espeak_ng_STATUS st = g_espeak.espeak_ng_Synthesize(job.text.c_str(), job.text.size() + 1, 0, POS_CHARACTER, 0,
                                                       espeakCHARS_UTF8, nullptr, &target);
            if (st != ENS_OK && generation_.load() == job.generation)
                Log::warning("speech: cannot synthesise \"" + job.text + "\": " + statusText(st));
        }
        // Called even with no samples, because synthesize() would otherwise wait on its future for
        // ever.
        if (job.done) {
            job.done(std::move(samples));
        } else if (generation_.load() == job.generation && !samples.empty()) {
            // stop() may still come between the generation check and this lock, which is why
            // update() checks the generation again.
            std::lock_guard<std::mutex> lock(mutex_);
            results_.push_back({job.generation, std::move(samples)});
        }
    }
    if (up) {
        if (!g_terminated) g_espeak.espeak_ng_Terminate();
        g_terminated = true;
        // Released last, so the next engine cannot initialise while this one terminates. The same
        // order protects g_terminated, which has no lock.
        g_engineTaken = false;
    }
}

void EspeakSpeech::init(const std::string& locale) {
    // Takes the answer to an earlier init() first, so it is not mistaken for the answer to this
    // one.
    settle();
    bool known = true;
    std::string voice = espeakVoiceFor(locale, &known);
    if (!known) Log::warning("speech: no voice is chosen for the locale '" + locale + "'; trying espeak-ng's '" + voice + "'");
    startWorker();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        voiceAnswered_ = false;
    }
    post(Job::make(Job::Kind::Voice, voice));
    locale_ = locale;
    settled_ = false;
}

bool EspeakSpeech::settle(bool wait) {
    if (settled_) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    bool answered = wait ? answered_.wait_for(lock, std::chrono::seconds(10), [&] { return voiceAnswered_; }) : voiceAnswered_;
    if (!answered && !wait) return false;
    // A timeout settles the matter too: speech stays off until another init().
    settled_ = true;
    if (!answered) failure_ = "espeak-ng did not answer";
    ready_ = answered && engineUp_ && voiceOk_;
    if (ready_) failure_.clear();
    // Judged by the voice really in use, so a locale that fell back to Mandarin also has its texts
    // turned into pinyin.
    pinyinVoice_ = voiceLanguage_ == kPinyinVoice;
    std::string fail = failure_;
    lock.unlock();
    if (ready_) Log::info("speech: voice " + voiceFile_ + " (" + voiceLanguage_ + ") for " + locale_);
    else Log::warning("speech is off: " + (fail.empty() ? std::string("no voice") : fail));
    return true;
}

std::string EspeakSpeech::prepare(const std::string& text) {
    settle();
    return pinyinVoice_ ? reading_.read(text).speechText : text;
}

void EspeakSpeech::queue(const std::string& text) {
    settle();
    if (!ready_) {
        if (!reportedNotReady_) Log::warning("speech is not ready; \"" + text + "\" and later texts are not spoken");
        reportedNotReady_ = true;
        return;
    }
    post(Job::make(Job::Kind::Speak, prepare(text), generation_.load()));
}

std::vector<int16_t> EspeakSpeech::synthesize(const std::string& text) {
    settle();
    if (!ready_) return {};
    // std::function needs a copyable callable and a promise can only be moved, hence the shared
    // pointer.
    auto promise = std::make_shared<std::promise<std::vector<int16_t>>>();
    auto future = promise->get_future();
    post(Job::make(Job::Kind::Speak, prepare(text), generation_.load(),
                   [promise](std::vector<int16_t> s) { promise->set_value(std::move(s)); }));
    // Blocks the caller until the worker has also finished the jobs queued before this one.
    return future.get();
}

std::string EspeakSpeech::phonemes(const std::string& text) {
    settle();
    if (!ready_) return {};
    auto promise = std::make_shared<std::promise<std::string>>();
    auto future = promise->get_future();
    Job job = Job::make(Job::Kind::Phonemes, prepare(text));
    job.phonemesDone = [promise](std::string s) { promise->set_value(std::move(s)); };
    post(std::move(job));
    return future.get();
}

void EspeakSpeech::stop() {
    // Raised before the queues are emptied, so a synthesis in progress gives up at its next
    // callback.
    ++generation_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Jobs with a waiting caller stay, since dropping their promise would make future.get()
        // throw.
        jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(), [](const Job& j) { return j.kind == Job::Kind::Speak && !j.done; }),
                    jobs_.end());
        results_.clear();
    }
    if (voice_ && out_) out_->stop(voice_);
    voice_ = 0;
}

void EspeakSpeech::update() {
    // Does not wait for the engine, so a frame is not held up while the voice is being set.
    if (!settle(false) || !ready_) return;
    if (voice_ && out_ && out_->playing(voice_)) return;
    voice_ = 0;
    Result next;
    {
        // Drops results that arrived after stop() cleared the queue: once the generation goes from
        // 1 to 2, a result tagged 1 is discarded unplayed.
        std::lock_guard<std::mutex> lock(mutex_);
        while (!results_.empty() && results_.front().generation != generation_.load()) results_.pop_front();
        if (results_.empty()) return;
        next = std::move(results_.front());
        results_.pop_front();
    }
    ++started_;
    if (out_) voice_ = out_->playSamples(next.samples, rate_, 1.0f);
}

void EspeakSpeech::shutdown() {
    if (!worker_.joinable()) return;
    settle();
    // Removes waiting texts and cuts the current one short, so the worker reaches Quit soon and
    // the join is brief.
    stop();
    post(Job::make(Job::Kind::Quit));
    worker_.join();
    ready_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.clear();
    unfinished_ = 0;
    engineUp_ = false;
}

}  // namespace zy
