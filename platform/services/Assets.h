#pragma once
#include <memory>
#include <string>

namespace zy {

// A picture under the content root. The drawing backend keeps its texture in `texture`.
struct Sprite {
    std::string name;  // file stem: "狗" for Images/狗.svg
    std::string path;  // absolute file path
    int width = 0, height = 0;  // natural size in pixels (0 when unknown)
    mutable std::shared_ptr<void> texture;
};

// A sound under the content root. The audio backend keeps its decoded chunk in `data`.
struct AudioClip {
    std::string name;
    std::string path;
    float length = 0;  // seconds
    mutable std::shared_ptr<void> data;
};

}  // namespace zy
