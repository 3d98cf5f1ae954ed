#pragma once

namespace zy {

// Keys of the choices made on the start menu's settings panel, which services below the game read
// too: the ad service keeps quiet in a relaxed game and shows no house ads once a parent turns them off.
inline constexpr const char* kPlayPaceKey = "PlayPace";  // 0 normal, 1 half speed, 2 no timer
inline constexpr const char* kHouseAdsKey = "HouseAds";  // 0 off; absent or 1 on

}  // namespace zy
