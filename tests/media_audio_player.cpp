/*
 * Drives an AudioPlayer inside a small Runtime and checks what reaches the audio service, here a
 * RecordingAudioOut that logs plays, stops and volume or pitch changes as events. The fixture
 * installs that service first; build() then makes one object with a player, the tests move time on
 * with rt.frame(), and they read the events back by position, so the order of calls in a test
 * decides which index means what. The last test uses the recorder without a player, to pin down
 * the voice handling the others lean on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/media/AudioPlayer.h"
#include "platform/services/AudioOut.h"

namespace zy {
namespace {

using Call = RecordingAudioOut::Call;

std::shared_ptr<AudioClip> makeClip(std::string name, float length) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->length = length;
    return c;
}

class MediaAudioPlayer : public ::testing::Test {
protected:
    // Runs before build() in each test, so the recorder is in place by the time a player wakes or
    // plays.
    void SetUp() override { rt.setService<AudioOut>(out); }

    // One object with a player set up by `setup` before it wakes.
    template <class Setup>
    AudioPlayer* build(Setup&& setup, bool active = true) {
        AudioPlayer* p = nullptr;
        rt.world().buildScene("T", [&](World& w) {
            object = w.create("Speaker");
            // Set before the player is added, so with `active` false nothing wakes during the
            // build.
            object->setActive(active);
            p = object->add<AudioPlayer>();
            p->clip = click;
            // Comes after the default clip is assigned, so a setup may replace it.
            setup(*p);
        });
        return p;
    }

    Runtime rt;
    std::shared_ptr<RecordingAudioOut> out = std::make_shared<RecordingAudioOut>();
    std::shared_ptr<AudioClip> click = makeClip("click", 0.5f);
    SceneObject* object = nullptr;
};

TEST_F(MediaAudioPlayer, PlayUsesFieldsAndVoiceEndsAfterClipLengthOfUnscaledTime) {
    AudioPlayer* p = build([](AudioPlayer& a) { a.volume = 0.5f, a.pitch = 1.5f; });
    p->play();
    ASSERT_EQ(out->events.size(), 1u);
    const auto& e = out->events[0];
    EXPECT_EQ(e.call, Call::Play);
    EXPECT_EQ(e.clip, "click");
    EXPECT_FLOAT_EQ(e.volume, 0.5f);
    EXPECT_FLOAT_EQ(e.pitch, 1.5f);
    EXPECT_FALSE(e.loop);
    EXPECT_TRUE(p->isPlaying());

    // Pausing the game does not pause sounds.
    rt.clock().setTimeScale(0);
    // The clip lasts 0.5 s: after two frames 0.4 s have passed and the voice still plays, after
    // the third 0.6 s and it has ended. Pitch 1.5 does not shorten this, or the voice would be
    // gone at 0.33 s.
    rt.frame(0.2f);
    rt.frame(0.2f);
    EXPECT_TRUE(p->isPlaying());
    rt.frame(0.2f);
    EXPECT_FALSE(p->isPlaying());
}

TEST_F(MediaAudioPlayer, LoopingVoicePlaysUntilStoppedAndReplayRestarts) {
    AudioPlayer* p = build([](AudioPlayer& a) { a.loop = true; });
    p->play();
    // Two seconds in all, four times the clip's length.
    for (int i = 0; i < 8; ++i) rt.frame(0.25f);
    EXPECT_TRUE(p->isPlaying());
    int first = out->events.at(0).voice;

    p->play();
    // Play, then Stop and Play from the replay: the old voice is stopped before the new one
    // starts.
    ASSERT_EQ(out->events.size(), 3u);
    EXPECT_EQ(out->events[1].call, Call::Stop);
    EXPECT_EQ(out->events[1].voice, first);
    EXPECT_EQ(out->events[2].call, Call::Play);
    EXPECT_TRUE(out->events[2].loop);

    p->stop();
    EXPECT_FALSE(p->isPlaying());
    EXPECT_FALSE(out->playing(out->events[2].voice));
    p->stop();  // nothing left to stop
    // One Stop from the replay and one from the first stop(); the second stop() sends none.
    EXPECT_EQ(out->eventsOf(Call::Stop).size(), 2u);
}

TEST_F(MediaAudioPlayer, VolumePitchAndMuteReachThePlayingVoice) {
    AudioPlayer* p = build([](AudioPlayer& a) { a.loop = true; });
    p->play();
    int voice = out->events[0].voice;

    p->setVolume(0.25f);
    p->pitch = 2;  // written directly: picked up by the next frame
    rt.frame(1 / 60.f);
    rt.frame(1 / 60.f);  // unchanged: nothing more is sent
    p->setMute(true);
    p->setMute(false);

    auto volumes = out->eventsOf(Call::SetVolume);
    auto pitches = out->eventsOf(Call::SetPitch);
    // 0.25 from setVolume, 0 from muting, 0.25 again from unmuting. No frame runs between the two
    // setMute calls, so each is sent at once, and muting leaves the volume field as it was.
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_FLOAT_EQ(volumes[0].volume, 0.25f);
    EXPECT_FLOAT_EQ(volumes[1].volume, 0.0f);
    EXPECT_FLOAT_EQ(volumes[2].volume, 0.25f);
    ASSERT_EQ(pitches.size(), 1u);
    EXPECT_FLOAT_EQ(pitches[0].pitch, 2.0f);
    for (auto& e : volumes) EXPECT_EQ(e.voice, voice);
    EXPECT_FLOAT_EQ(out->voice(voice)->volume, 0.25f);
    EXPECT_FLOAT_EQ(out->voice(voice)->pitch, 2.0f);
}

TEST_F(MediaAudioPlayer, OneShotTakesCurrentSettingsAndOutlivesStop) {
    auto chime = makeClip("chime", 2);
    AudioPlayer* p = build([](AudioPlayer& a) { a.volume = 0.5f, a.pitch = 0.8f; });
    p->play();
    p->playOneShot(chime, 0.5f);
    ASSERT_EQ(out->events.size(), 2u);
    // A copy, because the calls below append to the events and growing a container may move its
    // elements.
    const auto shot = out->events[1];
    EXPECT_EQ(shot.clip, "chime");
    // The player's volume times the shot's own scale: 0.5 * 0.5.
    EXPECT_FLOAT_EQ(shot.volume, 0.25f);
    EXPECT_FLOAT_EQ(shot.pitch, 0.8f);
    EXPECT_FALSE(shot.loop);

    p->stop();
    EXPECT_TRUE(out->playing(shot.voice));
    EXPECT_FALSE(p->isPlaying());
    for (auto& e : out->eventsOf(Call::Stop)) EXPECT_NE(e.voice, shot.voice);

    p->mute = true;
    p->playOneShot(chime);
    // A muted shot is still played, at volume 0; the field is read at the call, with no frame in
    // between.
    EXPECT_FLOAT_EQ(out->events.back().volume, 0.0f);
}

TEST_F(MediaAudioPlayer, PlayOnWakeWaitsForTheObjectToBeActive) {
    build([](AudioPlayer& a) { a.playOnWake = true, a.volume = 0.7f; }, false);
    EXPECT_TRUE(out->events.empty());
    object->setActive(true);
    ASSERT_EQ(out->events.size(), 1u);
    EXPECT_FLOAT_EQ(out->events[0].volume, 0.7f);

    // Only the first time; leaving stops the main voice.
    object->setActive(false);
    object->setActive(true);
    // Two activations give one Play, and the single Stop comes from the deactivation between them.
    EXPECT_EQ(out->eventsOf(Call::Play).size(), 1u);
    EXPECT_EQ(out->eventsOf(Call::Stop).size(), 1u);
}

TEST_F(MediaAudioPlayer, DesignerOperationsAndMissingClip) {
    AudioPlayer* p = build([](AudioPlayer&) {});
    EXPECT_EQ(sendRequest(*object, "Play"), 1);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(sendRequest(*object, "Stop"), 1);
    EXPECT_FALSE(p->isPlaying());
    // Taken before the failing calls, so the last check shows that they sent nothing.
    size_t before = out->events.size();

    LogCapture log;
    p->clip.reset();
    p->play();
    p->playOneShot(nullptr);
    // One error for the cleared clip, one for the null one-shot.
    EXPECT_EQ(log.count(LogLevel::Error), 2);
    EXPECT_TRUE(log.contains("Speaker"));
    EXPECT_EQ(out->events.size(), before);
}

TEST(RecordingAudioOut, KeepsVoicesAndComplainsAboutUnknownOnes) {
    RecordingAudioOut out;
    AudioClip clip;
    clip.name = "ding";
    clip.length = 1;
    int a = out.play(clip, 1, 1, false), b = out.play(clip, 1, 1, false);
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    // With positive voice numbers, a + b + 1 is larger than both and so belongs to neither.
    EXPECT_FALSE(out.playing(a + b + 1));
    EXPECT_EQ(out.voice(a + b + 1), nullptr);

    LogCapture log;
    out.stop(a + b + 1);
    out.setVolume(a + b + 1, 0.5f);
    EXPECT_EQ(log.count(LogLevel::Warning), 2);
    // Still the two plays: calls on an unknown voice warn but are not recorded.
    EXPECT_EQ(out.events.size(), 2u);
}

}  // namespace
}  // namespace zy
