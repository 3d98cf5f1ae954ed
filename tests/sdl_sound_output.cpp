// What reaches the speakers: the game's sounds, its music and its speech mixed by the real
// SDL_mixer, read back after the mix (the post-mix hook sees exactly what the device is fed).
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backends/desktop/EspeakSpeech.h"
#include "platform/backends/sdl/MixerAudioOut.h"
#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/media/AudioPlayer.h"
#include "platform/services/Prefs.h"
#include "platform/services/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "shell/ClickSound.h"
#include "shell/SoundToggle.h"

namespace zy {
namespace {

// Everything the mixer hands the device from construction on, as interleaved 16-bit samples.
class OutputCapture {
public:
    OutputCapture() { Mix_SetPostMix(&OutputCapture::mixed, this); }
    ~OutputCapture() { Mix_SetPostMix(nullptr, nullptr); }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    void clear() {
        std::lock_guard lock(mutex_);
        samples_.clear();
    }
    std::vector<int16_t> take() {
        std::lock_guard lock(mutex_);
        std::vector<int16_t> out;
        out.swap(samples_);
        return out;
    }
    // What comes out over the next `ms` milliseconds of real time.
    std::vector<int16_t> listen(int ms) {
        clear();
        SDL_Delay(static_cast<Uint32>(ms));
        return take();
    }
    // The next `count` samples, however long a busy machine takes to mix them (up to 5 s).
    std::vector<int16_t> collect(size_t count) {
        for (int waited = 0; waited < 5000; waited += 5) {
            {
                std::lock_guard lock(mutex_);
                if (samples_.size() >= count) break;
            }
            SDL_Delay(5);
        }
        return take();
    }

private:
    static void mixed(void* self, Uint8* stream, int len) {
        auto* c = static_cast<OutputCapture*>(self);
        const auto* s = reinterpret_cast<const int16_t*>(stream);
        std::lock_guard lock(c->mutex_);
        c->samples_.insert(c->samples_.end(), s, s + len / 2);
    }
    std::mutex mutex_;
    std::vector<int16_t> samples_;
};

int peak(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
    int p = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::abs(static_cast<int>(s[i])));
    return p;
}

// Waits (real time) until `done` holds or `ms` have passed.
void waitFor(const std::function<bool()>& done, int ms) {
    for (int waited = 0; waited < ms && !done(); waited += 5) SDL_Delay(5);
}

// A clip decoded by the mixer into its own output format: what the clip sounds like at volume 1.
std::vector<int16_t> decoded(const std::string& file) {
    Mix_Chunk* c = Mix_LoadWAV(file.c_str());
    EXPECT_NE(c, nullptr) << file << ": " << SDL_GetError();
    if (!c) return {};
    const auto* s = reinterpret_cast<const int16_t*>(c->abuf);
    std::vector<int16_t> out(s, s + c->alen / 2);
    Mix_FreeChunk(c);
    return out;
}

class SoundOutput : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        out = std::make_shared<MixerAudioOut>();
        ASSERT_TRUE(out->mixing());
        Uint16 format = 0;
        ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
        ASSERT_EQ(format, AUDIO_S16SYS) << "the capture reads 16-bit samples";
        capture = std::make_unique<OutputCapture>();
        rt.setService<AudioOut>(out);
        rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
        rt.use<Resources>().setRoot(ZIYOU_CONTENT_DIR);
    }
    void TearDown() override {
        capture.reset();
        if (out) out->shutdown();
    }
    // Samples of `seconds` of output.
    size_t span(float seconds) const { return static_cast<size_t>(seconds * static_cast<float>(rate * channels)); }

    LogCapture quiet;
    Runtime rt;
    std::shared_ptr<MixerAudioOut> out;
    std::unique_ptr<OutputCapture> capture;
    int rate = 0, channels = 0;
};

// The menu's pieces: the effects player that the sound toggle switches, a button with its click,
// and the music, all with the game's own sounds.
TEST_F(SoundOutput, ClicksAndMusicAreHeardAtTheirVolumesAndMutingSilencesThem) {
    AudioPlayer *effects = nullptr, *music = nullptr;
    SoundToggle* toggle = nullptr;
    Button* button = nullptr;
    ClickSound* click = nullptr;
    rt.world().buildScene("Menu", [&](World& w) {
        SceneObject* sound = w.create("Sound");
        sound->setTag("Sound");
        effects = sound->add<AudioPlayer>();
        SceneObject* m = w.create("Music");
        music = m->add<AudioPlayer>();
        music->clip = rt.use<Resources>().sound("Sounds/music");
        music->loop = true;
        music->volume = 0.45f;
        SceneObject* t = w.create("SoundToggle");
        t->add<Image>();
        toggle = dynamic_cast<SoundToggle*>(t->add(*Registry::find("DuoToggleSound")));
        SceneObject* go = w.create("Go");
        go->add<Image>();
        button = go->add<Button>();
        click = dynamic_cast<ClickSound*>(go->add(*Registry::find("JumblePlaySound")));
        click->sound = rt.use<Resources>().sound("Sounds/click");
    });
    rt.frame(1 / 60.f);
    ASSERT_TRUE(effects && music && toggle && button && click && music->clip && click->sound);
    ASSERT_EQ(toggle->currentState, 1) << "sound is on at first";

    // The music, at the player's volume.
    const std::vector<int16_t> tune = decoded(music->clip->path);
    ASSERT_FALSE(tune.empty());
    // Any stretch of the music as long as this one is at least as loud as the quietest such
    // stretch of its loop: that bounds what is heard from below wherever the loop is.
    const size_t window = span(0.45f);
    ASSERT_GT(tune.size(), window);
    int quietestWindow = INT32_MAX;
    for (size_t at = 0; at < tune.size(); at += span(0.05f)) {
        int p = 0;
        for (size_t i = 0; i < window; ++i) p = std::max(p, std::abs(static_cast<int>(tune[(at + i) % tune.size()])));
        quietestWindow = std::min(quietestWindow, p);
    }
    const int loudest = peak(tune);
    music->play();
    SDL_Delay(60);  // the mixer's next buffer
    capture->clear();
    const std::vector<int16_t> heard = capture->collect(window + span(0.05f));
    ASSERT_GT(heard.size(), window);
    EXPECT_GE(peak(heard), static_cast<int>(0.45f * 0.9f * static_cast<float>(quietestWindow))) << "the music is heard";
    EXPECT_LE(peak(heard), static_cast<int>(0.45f * 1.05f * static_cast<float>(loudest))) << "and no louder than its volume";
    music->setMute(true);
    SDL_Delay(60);
    EXPECT_LE(peak(capture->listen(200)), 2) << "muted music is silent";
    music->stop();

    // A click on the button, at the effects player's volume, then with the sound toggled off.
    const int clickPeak = peak(decoded(click->sound->path));
    ASSERT_GT(clickPeak, 1000);
    struct Case {
        const char* what;
        float volume;
        bool toggledOff;
    };
    const Case cases[] = {{"full volume", 1, false}, {"half volume", 0.5f, false}, {"toggled off", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        effects->volume = c.volume;
        if (c.toggledOff) toggle->ToggleSound();
        rt.frame(1 / 60.f);
        SDL_Delay(60);
        capture->clear();
        button->click();
        const int p = peak(capture->collect(span(0.15f)));  // the click lasts 35 ms
        const float expected = c.toggledOff ? 0 : c.volume * static_cast<float>(clickPeak);
        EXPECT_NEAR(p, expected, 0.1f * static_cast<float>(clickPeak) + 2) << "the click's loudest sample";
    }
    EXPECT_EQ(rt.use<Prefs>().getFloat("SoundVolume", -1), 0);
}

// A word spoken by the desktop's speech reaches the output whole and at full volume; stopping
// silences it at once.
TEST_F(SoundOutput, ASpokenWordIsHeardWholeAndStopSilencesIt) {
    EspeakSpeech speech(out, std::string(ZIYOU_CONTENT_DIR) + "/speech/lexicon.txt");
    speech.init("zh-TW");
    if (!speech.ready() && speech.failure().find("no espeak-ng data") != std::string::npos)
        GTEST_SKIP() << speech.failure();
    ASSERT_TRUE(speech.ready()) << speech.failure();
    const std::vector<int16_t> word = speech.synthesize("你好");
    ASSERT_FALSE(word.empty());
    const int wordPeak = peak(word);
    const float seconds = static_cast<float>(word.size()) / static_cast<float>(speech.sampleRate());

    capture->clear();
    speech.queue("你好");
    waitFor([&] {
        speech.update();
        return !speech.busy();
    }, 5000);
    SDL_Delay(60);
    const std::vector<int16_t> heard = capture->take();
    EXPECT_NEAR(peak(heard), wordPeak, 0.1f * static_cast<float>(wordPeak)) << "the word at full volume";
    // How long it sounds: from the first to the last sample above a twentieth of its peak.
    const int floor = wordPeak / 20;
    auto loud = [&](int16_t s) { return std::abs(static_cast<int>(s)) > floor; };
    auto first = std::find_if(heard.begin(), heard.end(), loud);
    auto last = std::find_if(heard.rbegin(), heard.rend(), loud);
    ASSERT_NE(first, heard.end()) << "nothing was heard";
    const float heardSeconds = static_cast<float>(std::distance(first, last.base())) / static_cast<float>(rate * channels);
    EXPECT_NEAR(heardSeconds, seconds, 0.15f * seconds) << "the whole word, not a part of it";

    speech.queue("你好嗎");
    waitFor([&] {
        speech.update();
        return peak(capture->take()) > floor;
    }, 3000);
    speech.stop();
    SDL_Delay(60);
    EXPECT_LE(peak(capture->listen(300)), 2) << "nothing after stop()";
    speech.shutdown();
}

}  // namespace
}  // namespace zy
