// Built with library names that no system has (see CMakeLists.txt): the sound and speech
// libraries the game opens when it needs them are missing, and the game must go on without them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/desktop/EspeakSpeech.h"
#include "platform/backends/sdl/MixerAudioOut.h"
#include "platform/core/Log.h"

namespace zy {
namespace {

TEST(MissingLibraries, SoundSaysSoOnceAndEveryCallStillAnswers) {
    LogCapture log;
    AudioClip clip;
    clip.name = "tone";
    clip.path = "/no/such/tone.wav";
    // The path leads to no file, so the length is set by hand; it must be long enough for the
    // one-shot voice to be still playing when checked below.
    clip.length = 30;
    MixerAudioOut out(MixerAudioOut::Open::Later);
    MixerAudioOut::preload();
    out.open();
    // The second open fails like the first but must not log again, so the error count stays at 1.
    out.open();
    // An assert, not an expect: the next check's message reads the first log line, which needs a
    // non-empty log.
    ASSERT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("cannot load the sound library")) << log.lines().front().message;
    EXPECT_FALSE(out.mixing());

    int once = out.play(clip, 1, 1, false);
    int loop = out.play(clip, 0.5f, 1, true);
    EXPECT_NE(once, 0);
    EXPECT_NE(loop, once);
    EXPECT_TRUE(out.playing(once)) << "silent voices last as long as their clips";
    out.setVolume(loop, 0.25f);
    out.setPitch(loop, 2);
    EXPECT_TRUE(out.playing(loop));
    out.stop(loop);
    EXPECT_FALSE(out.playing(loop));
    EXPECT_NE(out.playSamples(std::vector<int16_t>(2205, 100), 22050, 1), 0);
    out.shutdown();
    // Counted after shutdown, so the total of 1 is the open error alone: playing, stopping and
    // shutting down added nothing.
    EXPECT_EQ(log.count(LogLevel::Error) + log.count(LogLevel::Warning), 1);
}

TEST(MissingLibraries, SpeechIsOffWithTheReasonAndTheGameGoesOn) {
    LogCapture log;
    EspeakSpeech speech(nullptr);
    speech.init("zh-TW");
    EXPECT_FALSE(speech.ready());
    EXPECT_NE(speech.failure().find("cannot load espeak-ng"), std::string::npos) << speech.failure();
    EXPECT_TRUE(speech.synthesize("你好").empty());
    speech.queue("你好");
    speech.update();
    speech.shutdown();
    int off = 0;
    // Each match adds 1, whatever the line's level; the calls made after the failed init must not
    // repeat the notice.
    for (const auto& line : log.lines()) off += line.message.find("speech is off") != std::string::npos;
    EXPECT_EQ(off, 1);
}

}  // namespace
}  // namespace zy
