#pragma once
#include <string>

#include "platform/core/Component.h"

namespace zy {

// The short line that a shared picture was saved, with a button to open it, over the game for a
// few seconds. The game may be paused on a solved word meanwhile, so it keeps real time.
class ShareNotice : public Component {
public:
    float seconds = 4;
    std::string fileName = "screenshot";

    void frameUpdate() override;
    void Show();
    void Open();
    void Hide();

private:
    double shownAt_ = 0;
};

// Shows the notice on `object`, if it is one; sharing goes on without it.
void showShareNotice(SceneObject* object);

}  // namespace zy
