#pragma once

namespace zy {

class Component;
struct Question;

// Stores an answer to `q` in the learning records: the item is the question and its right answer,
// with every answer (and the picture) kept to ask it again.
void reviewQuestion(Component& from, const Question& q, bool right);

}  // namespace zy
