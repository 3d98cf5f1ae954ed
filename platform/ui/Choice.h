#pragma once
#include <span>
#include <string_view>

namespace zy {

class Component;

using Choices = std::span<const std::string_view>;

// Designer words such as "left|center|right" stay strings in scene data; these turn them into an
// index. Options list the default first; an unknown word falls back to it.
int choiceIndex(std::string_view value, Choices options);

// Logs one error naming the object, the field and the accepted words when `value` is none of them.
// Returns whether it was one of them.
bool checkChoice(const Component& c, std::string_view field, std::string_view value, Choices options);

}  // namespace zy
