#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace zy {

class Image;
class Text;

// The short line that says what became of a shared picture, over the game for a few seconds: where
// it was saved (the file's name on `file`) with a button to open it, or that it was not saved and
// why. "Open" shows the picture itself in `viewer`, which wake-up moves onto the notice's canvas,
// over everything, until its close button. The
// game may be paused on a solved word meanwhile, so the notice keeps real time.
class ShareNotice : public Component {
public:
    float seconds = 4;
    std::string fileName = "screenshot";
    Ref<Text> text;
    Ref<Text> file;
    Ref<SceneObject> openButton;
    Ref<SceneObject> viewer;
    Ref<Image> picture;

    void wake() override;
    void frameUpdate() override;
    void Show();
    void Open();
    void Hide();
    void CloseViewer();

private:
    // The texts and the open button as the share service tells the outcome.
    void refresh();

    double shownAt_ = 0;
};

// Shows the notice on `object`, if it is one; sharing goes on without it.
void showShareNotice(SceneObject* object);

}  // namespace zy
