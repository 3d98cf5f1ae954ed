/*
 * Makes a set of small images once and moves them by formula whenever the object is enabled. Each
 * scrap keeps the random values drawn for it, and its position and turn are worked out from the
 * elapsed time alone, so a new showing only resets the time and reuses the scraps. When the
 * duration is over they are hidden, not destroyed.
 */
#include "shell/Confetti.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Image.h"

namespace zy {

float Confetti::next() {
    // The unsigned product wraps at 32 bits on purpose. The top 24 bits fit a float exactly, so
    // the result runs from 0 up to but not including 1.
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
}

void Confetti::make() {
    const Vec2 size = object().transform().size();
    const int n = std::clamp(count, 0, 400);
    for (int i = 0; i < n; ++i) {
        Piece p;
        p.object = world().create("Scrap", &object());
        Transform& t = p.object->transform();
        t.setHasRect(true);
        t.setAnchors({0, 0}, {0, 0});
        t.setPivot({0.5f, 0.5f});
        t.setSizeDelta({pieceSize.x * (0.7f + 0.6f * next()), pieceSize.y * (0.7f + 0.6f * next())});
        auto* img = p.object->add<Image>();
        img->raycastTarget = false;
        if (!colors.empty()) img->color = colors[static_cast<size_t>(next() * static_cast<float>(colors.size())) % colors.size()];
        // Measured from the lower left corner: scraps start 20 to 140 units above the top edge,
        // out of the rect.
        p.from = {next() * size.x, size.y + 20 + next() * 120};
        // For a rect 1000 high this is 540 to 960 units; frameUpdate stretches it by 1.6 over the
        // whole duration, so the slowest scraps fade out before they reach the bottom.
        p.fall = (0.45f + 0.35f * next()) * (size.y + 200);
        p.sway = 20 + 40 * next();
        p.phase = next() * 6.283f;
        // Between -360 and 360 degrees per second.
        p.spin = (next() - 0.5f) * 720;
        p.delay = next() * 0.5f;
        pieces_.push_back(p);
    }
}

void Confetti::onEnabled() {
    if (pieces_.empty()) make();
    t_ = 0;
    playing_ = true;
    for (Piece& p : pieces_) p.object->setActive(true);
    // Places the scraps at once, so that they do not show where the last shower left them.
    frameUpdate();
}

// On the unscaled clock: an ending may pause the game under it.
void Confetti::frameUpdate() {
    if (!playing_) return;
    t_ += runtime().clock().unscaledDeltaTime();
    // Keeps the division by d below valid for a duration of 0.
    const float d = std::max(duration, 0.1f);
    if (t_ >= d) {
        playing_ = false;
        for (Piece& p : pieces_) p.object->setActive(false);
        return;
    }
    // Full until the last 0.6 s: with a duration of 2.4 the fade begins at 1.8.
    const float fade = std::clamp((d - t_) / 0.6f, 0.0f, 1.0f);
    for (Piece& p : pieces_) {
        // A scrap waits at its start until its own delay, up to half a second, has passed.
        const float s = std::max(0.0f, t_ - p.delay);
        Transform& t = p.object->transform();
        t.setAnchoredPosition({p.from.x + p.sway * std::sin(p.phase + s * 4), p.from.y - p.fall * s / d * 1.6f});
        t.setLocalRotation({0, 0, p.phase * 57.3f + p.spin * s});
        if (auto* img = p.object->get<Image>()) img->color = img->color.withAlpha(fade);
    }
}

ZY_REGISTER(Confetti, field("count", &Confetti::count), field("duration", &Confetti::duration),
            field("pieceSize", &Confetti::pieceSize), field("colors", &Confetti::colors))

}  // namespace zy
