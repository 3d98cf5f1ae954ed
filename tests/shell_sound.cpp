/*
 * Checks sound toggles, music keepers and click sounds against a recording audio output and
 * in-memory preferences, so nothing has to be audible. Components find their AudioPlayer through
 * an object's tag, and the scenes often hold two tagged players to show which one is used.
 * Preferences outlive a scene rebuild within a test and carry the volume from one scene to the
 * next. The recorder also keeps its events across rebuilds, so tests that build repeatedly clear
 * them before counting plays.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/media/AudioPlayer.h"
#include "platform/services/AudioOut.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "shell/ClickSound.h"
#include "shell/MusicKeeper.h"
#include "shell/SoundToggle.h"

namespace zy {
namespace {

constexpr float kFrame = 1 / 60.f;
using Call = RecordingAudioOut::Call;

// The clip has only a name and a length. The name is what the recorded play events are compared
// with.
std::shared_ptr<AudioClip> clipNamed(const std::string& name, float length = 0.2f) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->length = length;
    return c;
}

// Creates a component by its registered name and returns null if the name is unknown or the type
// is not a T. EXPECT is used because a fatal ASSERT cannot return from a function that yields a
// value.
template <class T>
T* addByName(SceneObject* o, const std::string& type) {
    const TypeInfo* info = Registry::find(type);
    EXPECT_NE(info, nullptr) << type << " is not registered";
    return info ? dynamic_cast<T*>(o->add(*info)) : nullptr;
}

// The tag matters more than the name here, since the components under test look up their player by
// it.
AudioPlayer* addSpeaker(World& w, const std::string& name, const std::string& tag, float volume = 1) {
    SceneObject* o = w.create(name);
    o->setTag(tag);
    auto* p = o->add<AudioPlayer>();
    p->volume = volume;
    return p;
}

class ShellSoundBase : public ::testing::Test {
protected:
    // The recorders go in before any scene is built, because components read the stored volume and
    // may play as soon as they wake.
    void SetUp() override {
        rt.setService<AudioOut>(out);
        rt.setService<Prefs>(prefs);
    }
    Runtime rt;
    std::shared_ptr<RecordingAudioOut> out = std::make_shared<RecordingAudioOut>();
    std::shared_ptr<MemoryPrefs> prefs = std::make_shared<MemoryPrefs>();
};

// ---- sound toggle ----

const Color kMaterial{0.2f, 0.4f, 0.6f, 1};

class ShellSoundToggle : public ShellSoundBase {
protected:
    // A scene with both kinds of sound player, so that each toggle shows which one it controls.
    SoundToggle* build(const std::string& type, float soundVolume = 1, float controllerVolume = 1) {
        SoundToggle* t = nullptr;
        rt.world().buildScene("Menu_" + type, [&](World& w) {
            sound = addSpeaker(w, "Sound", "Sound", soundVolume);
            controller = addSpeaker(w, "Controller", "GameController", controllerVolume);
            SceneObject* button = w.create("SoundButton");
            image = button->add<Image>();
            // The toggle takes red, green and blue from the material colour and sets only the
            // alpha itself. The image colour starts at all zeros, so a toggle that never wrote to
            // it would fail expectAlpha.
            image->materialColor = kMaterial;
            image->color = {0, 0, 0, 0};
            t = addByName<SoundToggle>(button, type);
        });
        return t;
    }
    void expectAlpha(float alpha) {
        EXPECT_EQ(image->color, kMaterial.withAlpha(alpha));
    }

    AudioPlayer *sound = nullptr, *controller = nullptr;
    Image* image = nullptr;
};

TEST_F(ShellSoundToggle, FirstLaunchStoresTheSourceVolumeAndTogglingFlipsIt) {
    struct Case {
        const char* type;
        bool controlsController;
    };
    for (const Case& c : {Case{"DuoToggleSound", false}, Case{"JumbleToggleSound", false}, Case{"BrainToggleSound", true}}) {
        SCOPED_TRACE(c.type);
        // Each type needs empty preferences to count as a first launch; otherwise it would wake
        // with the value stored by the type before it.
        prefs = std::make_shared<MemoryPrefs>();
        rt.setService<Prefs>(prefs);
        SoundToggle* t = build(c.type);
        ASSERT_NE(t, nullptr);
        AudioPlayer* controlled = c.controlsController ? controller : sound;
        AudioPlayer* other = c.controlsController ? sound : controller;

        // The fallback of -1 is not a volume, so it tells a missing entry from a stored 0.
        EXPECT_EQ(prefs->getFloat("SoundVolume", -1), 1);
        expectAlpha(1);

        t->ToggleSound();
        EXPECT_EQ(t->currentState, 0);
        EXPECT_EQ(prefs->getFloat("SoundVolume", -1), 0);
        EXPECT_EQ(controlled->volume, 0);
        // The player with the other tag keeps its volume, which shows that the toggle found the
        // right one.
        EXPECT_EQ(other->volume, 1);
        expectAlpha(0.5f);

        t->ToggleSound();
        EXPECT_EQ(prefs->getFloat("SoundVolume", -1), 1);
        EXPECT_EQ(controlled->volume, 1);
        expectAlpha(1);
    }
}

// Muted must read at a glance: the struck-through speaker replaces the picture, not only a tint.
TEST_F(ShellSoundToggle, ShowsTheSpeakerOfEachState) {
    auto on = std::make_shared<Sprite>(), off = std::make_shared<Sprite>();
    on->name = "sound-on";
    off->name = "sound-off";
    SoundToggle* t = build("DuoToggleSound");
    t->spriteOn = on;
    t->spriteOff = off;
    // The component woke inside build(), before it had any sprites, so the state must be applied
    // again for the picture to appear.
    t->SetSound();
    EXPECT_EQ(image->sprite, on);
    t->ToggleSound();
    EXPECT_EQ(image->sprite, off);
    expectAlpha(0.5f);
    t->ToggleSound();
    EXPECT_EQ(image->sprite, on);
}

TEST_F(ShellSoundToggle, WithNothingStoredTheSourceVolumeBecomesTheState) {
    SoundToggle* t = build("DuoToggleSound", 0.6f);
    EXPECT_FLOAT_EQ(t->currentState, 0.6f);
    EXPECT_FLOAT_EQ(prefs->getFloat("SoundVolume", -1), 0.6f);
    // Full opacity belongs to a state of 1. A partial volume such as 0.6 is shown dimmed, just
    // like 0.
    expectAlpha(0.5f);
}

TEST_F(ShellSoundToggle, AStoredVolumeIsAppliedOnWakeAndTheNextToggleFollowsIt) {
    struct Case {
        float stored, alpha, afterToggle;
    };
    // A toggle goes to 0 only from 1. Both 0.3 and 0 go to 1, so a partial volume is first raised
    // to full instead of being muted.
    for (const Case& c : {Case{0.3f, 0.5f, 1}, Case{0, 0.5f, 1}, Case{1, 1, 0}}) {
        SCOPED_TRACE(c.stored);
        // Stored before build(), because waking is when the value reaches the player. The players
        // are created at volume 1, so 0.3 and 0 can only come from the preferences.
        prefs->setFloat("SoundVolume", c.stored);
        SoundToggle* t = build("JumbleToggleSound");
        EXPECT_FLOAT_EQ(sound->volume, c.stored);
        expectAlpha(c.alpha);
        t->ToggleSound();
        EXPECT_FLOAT_EQ(sound->volume, c.afterToggle);
        EXPECT_FLOAT_EQ(prefs->getFloat("SoundVolume", -1), c.afterToggle);
    }
}

TEST_F(ShellSoundToggle, MutingInOneModeMutesTheNextModesSceneOnWake) {
    build("DuoToggleSound")->ToggleSound();
    ASSERT_EQ(sound->volume, 0);
    // The two types control differently tagged players, so the muting can only have travelled
    // through the shared SoundVolume entry.
    build("BrainToggleSound");
    EXPECT_EQ(controller->volume, 0);
    expectAlpha(0.5f);
}

TEST_F(ShellSoundToggle, WithoutASoundObjectItStillStoresAndShowsTheState) {
    SoundToggle* t = nullptr;
    rt.world().buildScene("Bare", [&](World& w) {
        SceneObject* button = w.create("SoundButton");
        image = button->add<Image>();
        image->materialColor = kMaterial;
        t = button->add<DuoToggleSound>();
    });
    // One toggle ends at 0, so the state without a source must have been 1. StartSound then has to
    // cope with having no player at all.
    t->ToggleSound();
    t->StartSound();
    EXPECT_EQ(prefs->getFloat("SoundVolume", -1), 0);
    expectAlpha(0.5f);
}

TEST_F(ShellSoundToggle, StartSoundPlaysTheControlledPlayersOwnClip) {
    SoundToggle* t = build("DuoToggleSound");
    // Assigned after waking, so the clip has to be read from the player when StartSound is called.
    // The single play event also shows that waking alone starts nothing.
    sound->clip = clipNamed("theme");
    t->StartSound();
    auto plays = out->eventsOf(Call::Play);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clip, "theme");
}

// ---- music keeper ----

class ShellMusic : public ShellSoundBase {
protected:
    void SetUp() override {
        ShellSoundBase::SetUp();
        rt.world().setSceneSource(&scenes);
        // The player comes first, as it would start its music before the keeper wakes.
        auto scene = [](std::string keeper, std::string clip) {
            // Captured by value, because this builder runs when a scene loads, long after SetUp
            // and its arguments are gone.
            return [keeper, clip](World& w) {
                SceneObject* m = w.create("Music " + clip);
                m->setTag("Music");
                auto* p = m->add<AudioPlayer>();
                p->clip = clipNamed(clip, 100);
                p->loop = true;
                p->playOnWake = true;
                addByName<MusicKeeper>(m, keeper);
            };
        };
        scenes.add("Matching", scene("DuoGlobalMusic", "theme"));
        scenes.add("Words", scene("JumbleGlobalMusic", "theme2"));
        scenes.add("Quiz", scene("BrainGlobalMusic", "theme3"));
        // A scene without music shows that the survivor does not depend on the next scene bringing
        // a keeper.
        scenes.add("Silent", [](World& w) { w.create("Nothing"); });
    }
    // Starts from the play events and keeps those whose voice exists and has not stopped. Two live
    // voices of the same clip give two entries, so a duplicate cannot hide behind an equal name.
    std::vector<std::string> playingClips() const {
        std::vector<std::string> names;
        for (auto& e : out->eventsOf(Call::Play))
            if (out->voice(e.voice) && !out->voice(e.voice)->stopped) names.push_back(e.clip);
        return names;
    }
    FunctionSceneSource scenes;
};

TEST_F(ShellMusic, TheFirstMusicSurvivesLoadsAndLaterOnesLeaveAtTheEndOfTheFrame) {
    ASSERT_TRUE(rt.world().loadSceneNow("Matching"));
    rt.frame(kFrame);
    // A Ref can still be tested after its object is destroyed, which a raw pointer could not, and
    // the loop below relies on that.
    Ref<SceneObject> first(rt.world().find("Music theme"));
    ASSERT_TRUE(first);
    ASSERT_EQ(out->eventsOf(Call::Play).size(), 1u);
    const int firstVoice = out->eventsOf(Call::Play)[0].voice;

    bool duplicateSeenBeforeEndOfFrame = false;
    // Drawing comes before the end of the frame, so the hook can catch a duplicate that is gone by
    // the time rt.frame returns.
    rt.addHook(Runtime::Phase::Draw, [&] {
        if (rt.world().find("Music theme2")) duplicateSeenBeforeEndOfFrame = true;
    });
    // The last stop is the first scene again, where the newcomer has the survivor's own name and
    // clip. Only the counts and the Ref can tell the two apart there.
    for (const char* next : {"Words", "Silent", "Quiz", "Matching"}) {
        SCOPED_TRACE(next);
        duplicateSeenBeforeEndOfFrame = false;
        rt.world().loadScene(next);
        rt.frame(kFrame);
        EXPECT_TRUE(first);
        EXPECT_EQ(rt.world().findAllWithTag("Music").size(), 1u);
        EXPECT_EQ(playingClips(), std::vector<std::string>{"theme"});
        // The hook looks for one particular object, and only this scene contains it.
        if (std::string(next) == "Words") {
            EXPECT_TRUE(duplicateSeenBeforeEndOfFrame);
        }
    }
    // Duplicates may have had their voices stopped, but the first voice must never appear among
    // the stop events.
    for (auto& s : out->eventsOf(Call::Stop)) EXPECT_NE(s.voice, firstVoice);
    EXPECT_FALSE(out->voice(firstVoice)->stopped);
}

TEST_F(ShellMusic, TwoMusicObjectsWakingInOneSceneLeaveOnePlaying) {
    rt.world().buildScene("Twice", [&](World& w) {
        for (const char* clip : {"a", "b"}) {
            SceneObject* m = w.create(std::string("Music ") + clip);
            m->setTag("Music");
            auto* p = m->add<AudioPlayer>();
            p->clip = clipNamed(clip, 100);
            p->playOnWake = true;
            m->add<DuoGlobalMusic>();
        }
    });
    rt.frame(kFrame);
    // Which of the two stays is left open; the rule is that exactly one object and one voice
    // remain.
    EXPECT_EQ(rt.world().findAllWithTag("Music").size(), 1u);
    EXPECT_EQ(playingClips().size(), 1u);
}

// ---- click sounds ----

class ShellClickSound : public ShellSoundBase {
protected:
    std::vector<RecordingAudioOut::Event> plays() const { return out->eventsOf(Call::Play); }
    std::shared_ptr<AudioClip> tick = clipNamed("tick");
};

TEST_F(ShellClickSound, QuizClickPlaysOnceAtStartUpAtARandomPitchThatStaysOnThePlayer) {
    struct Case {
        float low, high;
    };
    // The first range is the component's default, the second lies wholly outside it, and the third
    // has equal ends, so its pitch must be exactly 1.5.
    for (const Case& c : {Case{0.9f, 1.1f}, Case{0.5f, 0.6f}, Case{1.5f, 1.5f}}) {
        SCOPED_TRACE(c.low);
        std::set<float> pitches;
        for (uint64_t seed = 1; seed <= 8; ++seed) {
            // Seeded before building, so the pitch is drawn from a known sequence; the eight seeds
            // give the spread that is checked after the loop.
            rt.use<Random>().seed(seed);
            out->events.clear();
            AudioPlayer* player = nullptr;
            SceneObject* panel = nullptr;
            rt.world().buildScene("Quiz", [&](World& w) {
                player = addSpeaker(w, "Controller", "GameController");
                addSpeaker(w, "Sound", "Sound");
                panel = w.create("Panel");
                panel->add<Button>();
                auto* s = addByName<ClickSound>(panel, "BrainPlaySound");
                s->sound = tick;
                // For the 0.9 case the range is left unset, which puts the default values
                // themselves under test.
                if (c.low != 0.9f) s->pitchRange = {c.low, c.high};
            });
            EXPECT_TRUE(plays().empty());  // not on enabling
            rt.frame(kFrame);
            // Hiding and showing again must not bring a second play, since this type plays once at
            // start-up.
            panel->setActive(false);
            panel->setActive(true);
            panel->get<Button>()->click();  // no listener of its own
            rt.frame(kFrame);
            auto p = plays();
            ASSERT_EQ(p.size(), 1u);
            EXPECT_EQ(p[0].clip, "tick");
            EXPECT_GE(p[0].pitch, c.low);
            EXPECT_LE(p[0].pitch, c.high);
            // The pitch is not restored after the sound, so whatever this player plays next
            // inherits it unless it sets its own.
            EXPECT_EQ(player->pitch, p[0].pitch);
            pitches.insert(p[0].pitch);
        }
        // A range with equal ends can yield only one pitch, so variety is asked for only where the
        // ends differ.
        if (c.low != c.high) {
            EXPECT_GT(pitches.size(), 1u);
        }
    }
}

TEST_F(ShellClickSound, WordClickPlaysOnEveryShowingAndOnItsButton) {
    struct Case {
        bool playOnStart;
        size_t afterShowTwice;
    };
    // With playOnStart the first showing and the second give one play each, making 2; without it
    // there are none. The click then adds one more in both cases, giving 3 and 1.
    for (const Case& c : {Case{true, 2}, Case{false, 0}}) {
        SCOPED_TRACE(c.playOnStart);
        out->events.clear();
        SceneObject* panel = nullptr;
        AudioPlayer* player = nullptr;
        rt.world().buildScene("Words", [&](World& w) {
            player = addSpeaker(w, "Sound", "Sound");
            addSpeaker(w, "Controller", "GameController");
            panel = w.create("Panel");
            panel->add<Button>();
            auto* s = addByName<ClickSound>(panel, "JumblePlaySound");
            s->sound = tick;
            s->playOnStart = c.playOnStart;
        });
        rt.frame(kFrame);
        panel->setActive(false);
        panel->setActive(true);
        rt.frame(kFrame);
        EXPECT_EQ(plays().size(), c.afterShowTwice);
        panel->get<Button>()->click();
        // Read straight after the click with no frame between, so the button has to trigger the
        // sound at once.
        auto p = plays();
        ASSERT_EQ(p.size(), c.afterShowTwice + 1);
        EXPECT_EQ(p.back().clip, "tick");
        // Unlike the quiz variant, this type leaves the player's pitch at 1.
        EXPECT_EQ(player->pitch, 1);
        EXPECT_EQ(p.back().pitch, 1);
    }
}

TEST_F(ShellClickSound, AClickAfterTheComponentWentPlaysNothing) {
    SceneObject* panel = nullptr;
    rt.world().buildScene("Words", [&](World& w) {
        addSpeaker(w, "Sound", "Sound");
        panel = w.create("Panel");
        panel->add<Button>();
        // playOnStart keeps its default here. The final check wants no plays at all, so it also
        // depends on that default being silent.
        panel->add<JumblePlaySound>()->sound = tick;
    });
    rt.frame(kFrame);
    // Only the component goes; the button stays and is clicked later. The frame in between lets
    // the removal finish, and the button must by then no longer reach the component.
    rt.world().destroy(panel->get<JumblePlaySound>());
    rt.frame(kFrame);
    panel->get<Button>()->click();
    EXPECT_TRUE(plays().empty());
}

TEST_F(ShellClickSound, MissingClipOrSourcePlaysNothing) {
    struct Case {
        const char* what;
        bool withClip;
        std::string tag;
        bool sourceHasPlayer;
        int errors;
    };
    // Of the four cases, only a tagged object that lacks a player is reported as an error. The
    // others stay silent, so a panel may be set up without a sound.
    for (const Case& c : {Case{"no clip", false, "Sound", true, 0}, Case{"empty tag", true, "", true, 0},
                          Case{"no tagged object", true, "Elsewhere", true, 0},
                          Case{"tagged object without a player", true, "Sound", false, 1}}) {
        for (const char* type : {"JumblePlaySound", "BrainPlaySound"}) {
            SCOPED_TRACE(std::string(c.what) + " " + type);
            // A new capture for each combination starts the count at zero, and it exists before
            // the scene is built so that errors from waking are counted too.
            LogCapture log;
            out->events.clear();
            ClickSound* s = nullptr;
            rt.world().buildScene("Any", [&](World& w) {
                SceneObject* src = w.create("Source");
                src->setTag("Sound");
                if (c.sourceHasPlayer) src->add<AudioPlayer>();
                s = addByName<ClickSound>(w.create("Panel"), type);
                if (c.withClip) s->sound = tick;
                s->soundSourceTag = c.tag;
                s->playOnStart = false;
            });
            rt.frame(kFrame);
            s->PlaySound();
            EXPECT_TRUE(plays().empty());
            EXPECT_EQ(log.count(LogLevel::Error), c.errors);
        }
    }
}

}  // namespace
}  // namespace zy
