/*
 * Walks a world's object tree and turns its images, texts and sprites into draw list entries; the
 * house ads are built from the same pieces. The usual path is to reject what would be invisible,
 * get a texture from picture or text, place its rectangle in output pixels and hand both to copy.
 * A radial fill instead appends its own triangles to vertex and index arrays shared with other
 * items. World and reference coordinates run y up and output pixels y down, hence the flips in
 * vertical alignment and texture rows.
 */
#include "platform/backends/sdl/SdlRendererParts.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/backends/sdl/HouseAds.h"
#include "platform/core/World.h"
#include "platform/services/Assets.h"
#include "platform/ui/Image.h"
#include "platform/ui/SpriteRenderer.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMesh.h"

// What a world's images, texts and sprites, and the house ads, add to the draw list.
namespace zy {
using namespace sdldraw;

// Handles an object's own components before its children, depth first. The early return skips the
// whole subtree, so children of an inactive or dying object are not visited.
void SdlRenderer::drawObject(SceneObject& o) {
    if (!o.activeInHierarchy() || o.destroyPending()) return;
    const Transform& t = o.transform();
    for (auto& c : o.components()) {
        Component* comp = c.get();
        if (!comp->activeAndEnabled() || comp->destroying()) continue;
        // The first matching type wins, so a component is drawn in one way at most; other kinds of
        // component fall through and add nothing.
        if (auto* img = dynamic_cast<Image*>(comp)) drawImage(*img, t);
        else if (auto* txt = dynamic_cast<Text*>(comp)) drawText(*txt, t);
        else if (auto* mesh = dynamic_cast<TextMesh*>(comp)) drawTextMesh(*mesh, t);
        else if (auto* sr = dynamic_cast<SpriteRenderer*>(comp)) drawSprite(*sr, t);
    }
    for (SceneObject* child : o.children()) drawObject(*child);
}

void SdlRenderer::drawImage(const Image& img, const Transform& t) {
    Rect r = t.rect();
    Color c = img.drawColor();
    if (!(r.w > 0 && r.h > 0) || c.a <= 0) return;
    // Slicing applies only to an unfilled image; with a fill method set, the border is ignored and
    // the sprite is stretched.
    if (img.sprite && img.border.any() && img.fillMethod == Image::Fill::None) return drawSliced(img, t, r, c);
    const Texture* tex = nullptr;
    if (img.sprite) {
        const Sprite& sp = *img.sprite;
        if (img.preserveAspect && sp.width > 0 && sp.height > 0) {
            // The smaller ratio makes the sprite fit both ways. A 200 by 100 sprite in a 100 by
            // 100 rect gets 0.5, so it becomes 100 by 50 with 25 left free above and below.
            float fit = std::min(r.w / static_cast<float>(sp.width), r.h / static_cast<float>(sp.height));
            float w = sp.width * fit, h = sp.height * fit;
            r = {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
        }
        // The picture is requested at the whole image's size, before any fill cuts it, so a
        // changing fill amount does not change the size asked for.
        Placed whole = place(t, r);
        tex = picture(sp, whole.dst.w, whole.dst.h);
        if (!tex) return;
    }
    Image::Fill fill = img.fillMethod;
    float a = img.fillAmount();
    if (fill != Image::Fill::None && a <= 0) return;
    if (fill == Image::Fill::Radial && a < 1) return drawRadial(t, r, tex, c, a, img.fillOrigin, img.fillClockwise);

    // Without a sprite there is no texture, and the same part of the rect is filled with plain
    // colour at the end.
    int tw = tex ? tex->w : 1, th = tex ? tex->h : 1;
    SDL_Rect src{0, 0, tw, th};
    Rect part = r;
    bool far = img.fillOrigin == 1;  // right for horizontal, top for vertical
    // Rect and texture are cut by the same share, so the picture is cropped and not squeezed. At
    // 0.25, a rect 80 wide shows 20 and a texture 200 wide gives 50 columns; filling from the
    // right, these start at 60 and 150. At least one column is kept, so the source is never empty.
    if (fill == Image::Fill::Horizontal && a < 1) {
        part.w = r.w * a;
        if (far) part.x = r.x + r.w - part.w;
        src.w = std::max(1, static_cast<int>(std::lround(tw * a)));
        if (far) src.x = tw - src.w;
    } else if (fill == Image::Fill::Vertical && a < 1) {
        part.h = r.h * a;
        if (far) part.y = r.y + r.h - part.h;
        src.h = std::max(1, static_cast<int>(std::lround(th * a)));
        // A fill from the bottom keeps the rect's lower edge, which is the texture's last rows.
        if (!far) src.y = th - src.h;  // texture rows run downwards
    }
    Placed p = place(t, part);
    if (tex) copy(*tex, &src, p, c);
    else fillRect(p, c);
}

// A pie of the rect around its centre: a triangle fan from the centre to points on the rect's edge,
// with the corners inserted so that the edges stay straight.
void SdlRenderer::drawRadial(const Transform& t, Rect r, const Texture* tex, Color c, float amount, int origin,
                                 bool clockwise) {
    if (amount <= 0 || c.a <= 0) return;
    constexpr float kPi = std::numbers::pi_v<float>;
    const float start[] = {-kPi / 2, 0, kPi / 2, kPi};  // bottom, right, top, left
    float a0 = start[std::clamp(origin, 0, 3)];
    float dir = clockwise ? -1.0f : 1.0f;  // y up: clockwise turns towards negative angles
    // Angles below are offsets from the start angle, running from 0 to this sweep whichever way
    // the pie turns; dir is applied when an offset becomes a real angle.
    float sweep = amount * 2 * kPi;
    Vec2 centre = r.center();
    float hw = r.w / 2, hh = r.h / 2;

    std::vector<float>& steps = steps_;
    steps.clear();
    // Steps of at most about five degrees: a quarter pie gets about 18.
    int n = std::max(2, static_cast<int>(std::ceil(sweep / (kPi / 36))));
    for (int i = 0; i <= n; ++i) steps.push_back(sweep * static_cast<float>(i) / static_cast<float>(n));
    for (float cx : {hw, -hw})
        for (float cy : {hh, -hh}) {
            // Adding two full turns keeps the value positive before fmod, whose result takes the
            // sign of its input. For a square filled clockwise from the bottom, the lower left
            // corner lies at -135 degrees and the start at -90, so the offset is 45, inside a
            // quarter pie's sweep of 90.
            float off = std::fmod(dir * (std::atan2(cy, cx) - a0) + 4 * kPi, 2 * kPi);
            if (off > 0 && off < sweep) steps.push_back(off);
        }
    // The corners were appended after the regular steps; the fan needs its points in order around
    // the edge, or its triangles would overlap.
    std::sort(steps.begin(), steps.end());

    SDL_Color k = sdlColor(c);
    // Each point goes through the full transform, so rotation and scale are already in the
    // vertices. The v coordinate is flipped because texture rows run downwards.
    auto vertex = [&](Vec2 local) {
        Vec2 out = box_.toOutput(t.localToWorld({local.x, local.y, 0}).xy());
        float u = (local.x - r.x) / r.w, v = 1 - (local.y - r.y) / r.h;
        return SDL_Vertex{{out.x, out.y}, k, {u, v}};
    };
    Item it;
    it.kind = Item::Kind::Geometry;
    it.exact = false;
    const Texture& texture = tex ? *tex : white_;
    it.texture = texture.texture;
    it.textureId = texture.id;
    it.color = k;
    // Noted before anything is appended, so that the counts below are just the growth of the
    // shared arrays.
    it.firstVertex = static_cast<int>(verts_.size());
    it.firstIndex = static_cast<int>(indices_.size());
    verts_.push_back(vertex(centre));
    for (float off : steps) {
        float a = a0 + dir * off;
        float dx = std::cos(a), dy = std::sin(a);
        // Distance from the centre to the rect's edge along this direction: the nearer of the
        // vertical and horizontal sides. With half sizes 50 and 20, a 45 degree ray reaches 28.3
        // and ends at (20, 20) from the centre. The threshold avoids dividing by zero when the ray
        // is parallel to a side.
        float reach = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f, std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f);
        verts_.push_back(vertex({centre.x + dx * reach, centre.y + dy * reach}));
    }
    it.vertexCount = static_cast<int>(verts_.size()) - it.firstVertex;
    // Each triangle joins the centre to two neighbouring edge points: 0 1 2, then 0 2 3, and so
    // on.
    for (int i = 1; i + 1 < it.vertexCount; ++i)
        for (int j : {0, i, i + 1}) indices_.push_back(j);  // counted from the item's first vertex
    it.indexCount = static_cast<int>(indices_.size()) - it.firstIndex;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = it.firstVertex; i < it.firstVertex + it.vertexCount; ++i) {
        const SDL_FPoint& q = verts_[static_cast<size_t>(i)].position;
        x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
    it.bounds = outerPixels(x0, y0, x1, y1);
    if (!texture.texture) return;
    push(it);
}

void SdlRenderer::drawText(const Text& txt, const Transform& t) {
    if (txt.text.empty() || txt.color.a <= 0) return;
    Rect r = t.rect();
    if (!(r.w > 0 && r.h > 0)) return;
    Placed area = place(t, r);
    // Text is made at its final pixel size, not scaled afterwards: font size 30 with box scale 1.5
    // and object scale 2 asks for 90. The absolute value keeps a mirrored object's size positive.
    int px = static_cast<int>(std::lround(txt.fontSize * box_.scale * std::fabs(t.lossyScale().y)));
    if (px < 1) return;
    // At least 1, because 0 is the value passed for text that does not wrap.
    int wrap = txt.wrap ? std::max(1, static_cast<int>(std::floor(area.dst.w))) : 0;
    float ax = txt.alignX(), ay = txt.alignY();
    const int fitH = static_cast<int>(std::floor(area.dst.h));
    const Texture* tex = text(txt.text, px, wrap, txt.bold, ax, lookOf(txt.annotation), fitH, txt.readIn, txt.readAt);
    if (!tex) return;
    // The rect's pivot in output pixels. It is made relative to the text's own box below, so that
    // the text turns about the rect's pivot even though its texture has another size and position.
    SDL_FPoint pivot{area.dst.x + area.center.x, area.dst.y + area.center.y};
    Placed p;
    // Whole pixels: glyphs sampled between pixels would blur.
    p.dst = {std::round(area.dst.x + (area.dst.w - static_cast<float>(tex->w)) * ax),
             std::round(area.dst.y + (area.dst.h - static_cast<float>(tex->h)) * (1 - ay)), static_cast<float>(tex->w),
             static_cast<float>(tex->h)};
    p.center = {pivot.x - p.dst.x, pivot.y - p.dst.y};
    p.angle = area.angle;
    copy(*tex, nullptr, p, txt.color);
}

// Has no rect to fit: the text hangs on the object's position, unwrapped and without annotation,
// shifted sideways by its anchor and always centred vertically.
void SdlRenderer::drawTextMesh(const TextMesh& mesh, const Transform& t) {
    if (mesh.text.empty() || mesh.color.a <= 0) return;
    int px = static_cast<int>(std::lround(mesh.fontSize * box_.scale * std::fabs(t.lossyScale().y)));
    if (px < 1) return;
    float ax = mesh.anchorX();
    const Texture* tex = text(mesh.text, px, 0, false, ax, {Annotation::None, style_});
    if (!tex) return;
    Vec2 at = box_.toOutput(t.position().xy());
    Placed p;
    p.dst = {std::round(at.x - static_cast<float>(tex->w) * ax), std::round(at.y - static_cast<float>(tex->h) / 2),
             static_cast<float>(tex->w), static_cast<float>(tex->h)};
    p.center = {at.x - p.dst.x, at.y - p.dst.y};
    // Negated because y runs down in the output, which reverses the direction of a turn.
    p.angle = -t.worldRotationZ();
    copy(*tex, nullptr, p, mesh.color);
}

// The sprite's size is in local units and centred on the object's origin; its picture is requested
// at the size it takes up after placing.
void SdlRenderer::drawSprite(const SpriteRenderer& sr, const Transform& t) {
    if (!sr.sprite || sr.color.a <= 0) return;
    Placed p = place(t, {-sr.size.x / 2, -sr.size.y / 2, sr.size.x, sr.size.y});
    const Texture* tex = picture(*sr.sprite, p.dst.w, p.dst.h);
    if (tex) copy(*tex, nullptr, p, sr.color, sr.flipX, sr.flipY);
}

// Sets text in a rect given in reference units, aligned as in drawText but without rotation.
void SdlRenderer::textIn(std::string_view s, Rect r, float refSize, float ax, float ay, bool bold, Color c) {
    int px = static_cast<int>(std::lround(refSize * box_.scale));
    const Texture* tex = text(s, px, std::max(1, static_cast<int>(r.w * box_.scale)), bold, ax);
    if (!tex) return;
    // The top left corner, since r.y is the rect's lower edge: this is where output pixels start
    // counting down.
    Vec2 a = box_.toOutput({r.x, r.y + r.h});
    float w = r.w * box_.scale, h = r.h * box_.scale;
    Placed p;
    p.dst = {std::round(a.x + (w - static_cast<float>(tex->w)) * ax), std::round(a.y + (h - static_cast<float>(tex->h)) * (1 - ay)),
             static_cast<float>(tex->w), static_cast<float>(tex->h)};
    copy(*tex, nullptr, p, c);
}

void SdlRenderer::drawAds() {
    const Color white{1, 1, 1, 1}, ink{0.1f, 0.1f, 0.12f, 1};
    ads_->shownBanners(banners_);
    for (auto& b : banners_) {
        Rect r = b.rect;
        fillReference(r, b.creative->color);
        textIn("字遊推薦", {r.x + 20, r.y + r.h - 30, 200, 26}, 18, 0, 0.5f, false, white.withAlpha(0.8f));
        // With an inset of 20, a width of r.w - 140 leaves 120 units free of text at the banner's
        // right.
        textIn(b.creative->title, {r.x + 20, r.y + r.h * 0.32f, r.w - 140, r.h * 0.4f}, 32, 0, 0.5f, true, white);
        textIn(b.creative->text, {r.x + 20, r.y + 4, r.w - 140, r.h * 0.32f}, 22, 0, 0.5f, false, white);
    }
    const HouseCreative* ad = ads_->overlayCreative();
    if (!ad) return;
    Vec2 screen = ads_->screen();
    // Added from back to front: the dark veil over the whole screen, the card, its words, then the
    // buttons. Moving the veil later would put it over the card.
    fillReference({0, 0, screen.x, screen.y}, {0, 0, 0, 0.78f});
    Rect card = ads_->overlayCard();
    fillReference(card, ad->color);
    textIn("字遊推薦", {card.x + 30, card.y + card.h - 70, card.w - 60, 50}, 26, 0, 0.5f, false, white.withAlpha(0.85f));
    textIn(ad->title, {card.x + 30, card.y + card.h * 0.55f, card.w - 60, card.h * 0.25f}, 64, 0.5f, 0.5f, true, white);
    // Aligned to the top of its box, so a short text stays right below the title.
    textIn(ad->text, {card.x + 40, card.y + card.h * 0.3f, card.w - 80, card.h * 0.25f}, 36, 0.5f, 1, false, white);
    // Centred by taking off half its width of 340, and 60 units above the card's lower edge.
    Rect cta{card.x + card.w / 2 - 170, card.y + 60, 340, 100};
    fillReference(cta, white);
    textIn("立即前往", cta, 40, 0.5f, 0.5f, true, ad->color);
    Rect close = ads_->closeButton();
    fillReference(close, white);
    textIn("關閉", close, 36, 0.5f, 0.5f, true, ink);
}

}  // namespace zy
