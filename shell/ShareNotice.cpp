/*
 * Follows a shared picture from saving to viewing. Show starts the display time, and frameUpdate
 * then asks the share service for the outcome again each frame, so a pending save turns into saved
 * or failed while the notice is up. Open reads the saved file back into the viewer, which suspends
 * the timeout until CloseViewer puts both away.
 */
#include "shell/ShareNotice.h"

#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/AssetHeaders.h"
#include "platform/services/Share.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace zy {

namespace {
void setText(const Ref<Text>& label, const std::string& s) {
    if (Text* t = label.get()) t->text = s;
}
void setShown(const Ref<SceneObject>& o, bool on) {
    if (SceneObject* p = o.get()) p->setActive(on);
}
}  // namespace

// A viewer already directly under the canvas keeps its own layout. Otherwise anchors from 0 to 1
// with zero offsets stretch it to the canvas's full size.
void ShareNotice::wake() {
    // The picture goes over the whole canvas, in front of everything on it, wherever the scene
    // put the notice.
    SceneObject* v = viewer.get();
    SceneObject* canvas = object().parent();
    if (!v || !canvas || v->parent() == canvas) return;
    v->setParent(canvas, false);
    Transform& t = v->transform();
    t.setAnchors({0, 0}, {1, 1});
    t.setOffsetMin({0, 0});
    t.setOffsetMax({0, 0});
}

// Showing again while the notice is up restarts its time and closes a picture left open.
void ShareNotice::Show() {
    shownAt_ = runtime().clock().unscaledTime();
    setShown(viewer, false);
    object().setActive(true);
    refresh();
}

void ShareNotice::refresh() {
    const ShareResult r = runtime().use<Share>().result(fileName);
    switch (r.state) {
        case ShareResult::State::Pending:
            setText(text, "存檔中…");
            setText(file, "");
            break;
        case ShareResult::State::Saved:
            setText(text, "已存到圖片資料夾");
            // Only the last part of the path is shown: "a/b/shot.png" reads "shot.png".
            setText(file, std::filesystem::path(r.file).filename().string());
            break;
        // A share the service has no result for reads as a failure, so the notice never stands
        // without a text.
        case ShareResult::State::Failed:
        case ShareResult::State::None:
            setText(text, "沒有存到圖片");
            setText(file, r.problem);
            break;
    }
    setShown(openButton, r.state == ShareResult::State::Saved);
}

void ShareNotice::Open() {
    const ShareResult r = runtime().use<Share>().result(fileName);
    // The outcome is asked for afresh, as nothing but a saved picture has a file to open.
    if (r.state != ShareResult::State::Saved) return;
    Image* shown = picture.get();
    // A scene without a viewer or picture hands the file to the share service's reveal instead,
    // and the notice is done.
    if (!viewer.get() || !shown) {
        runtime().use<Share>().reveal(fileName);
        Hide();
        return;
    }
    // The picture as it was saved, read back from its file.
    auto sprite = std::make_shared<Sprite>();
    sprite->path = r.file;
    sprite->name = std::filesystem::path(r.file).stem().string();
    // A PNG holds its width and height within the first 24 bytes, so the start of the file is
    // enough to size the sprite.
    std::string header(64, '\0');
    std::ifstream in(r.file, std::ios::binary);
    in.read(header.data(), static_cast<std::streamsize>(header.size()));
    // Cut to what was really read, so a short or missing file does not pass zero padding on as
    // content.
    header.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
    if (!pngSize(MemoryBytes(header), sprite->width, sprite->height)) {
        Log::warning("ShareNotice: " + r.file + " cannot be read back as a PNG");
        setText(text, "圖片打不開");
        setShown(openButton, false);
        return;
    }
    shown->sprite = sprite;
    viewer->setActive(true);
}

// The viewer hangs on the canvas, not under the notice, so hiding the notice alone would leave the
// picture up.
void ShareNotice::CloseViewer() {
    setShown(viewer, false);
    Hide();
}

void ShareNotice::Hide() { object().setActive(false); }

void ShareNotice::frameUpdate() {
    if (SceneObject* v = viewer.get(); v && v->activeSelf()) return;  // stays while the picture is looked at
    refresh();
    // With 4 seconds, a notice shown at 10.0 goes on the first frame at 14.0 or later, even if the
    // save is still pending.
    if (runtime().clock().unscaledTime() - shownAt_ >= seconds) Hide();
}

void showShareNotice(SceneObject* object) {
    if (!object) return;
    if (ShareNotice* n = object->get<ShareNotice>()) n->Show();
}

ZY_REGISTER(ShareNotice, field("seconds", &ShareNotice::seconds), field("fileName", &ShareNotice::fileName),
            field("text", &ShareNotice::text), field("file", &ShareNotice::file), field("openButton", &ShareNotice::openButton),
            field("viewer", &ShareNotice::viewer), field("picture", &ShareNotice::picture), op("Show", &ShareNotice::Show),
            op("Open", &ShareNotice::Open), op("Hide", &ShareNotice::Hide), op("CloseViewer", &ShareNotice::CloseViewer))

}  // namespace zy
