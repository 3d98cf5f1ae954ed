#pragma once
#include <string>

#include "platform/services/PlayerSettings.h"

namespace zy {

class Prefs;

// How hard the clock presses: a younger player, or one learning slowly, picks a relaxed pace on the
// start menu's settings panel. Relaxed games keep their records apart ("<scene>RelaxedHighScore"),
// which no level menu reads, so they never open levels.
enum class PlayPace { Normal = 0, HalfSpeed = 1, NoTimer = 2 };

// The stored choice; anything unknown reads as Normal.
PlayPace storedPlayPace(const Prefs& prefs);
// How fast countdowns run: 1, 0.5 or 0.
float clockRate(PlayPace pace);
// Relaxed paces forgive wrong pairs their time penalty.
inline bool penalisesMistakes(PlayPace pace) { return pace == PlayPace::Normal; }
// The record a game of that pace is kept under.
std::string highScoreKey(const std::string& scene, PlayPace pace);

}  // namespace zy
