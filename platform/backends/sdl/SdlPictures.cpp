/*
 * Loads picture files into textures and keeps them, by path and size bucket, for later frames.
 * picture() looks in the cache first, then decodes, uploads and stores the result, marking it with
 * the current frame. evictPictures() compares that mark with frame_ to free what has gone undrawn,
 * and saves the emptied map nodes in sparePictures_. picture() refills those nodes, so
 * preparePictures() has to stock them before the first frame for early loads to benefit.
 */
#include "platform/backends/sdl/SdlRendererParts.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "platform/core/Log.h"
#include "platform/services/Assets.h"

// Pictures decoded from their files (SVGs at a size bucket) and their cache.
namespace zy {
using namespace sdldraw;

namespace {

constexpr uint64_t kPictureKeepFrames = 600;

// Compares the last four characters without regard to case. The cast to unsigned char is needed
// because tolower is undefined for negative values.
bool isSvg(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext == ".svg";
}

// A null surface gives false and one without an alpha mask true. If the pixels cannot be locked
// the answer is false, which claims nothing about them.
bool surfaceOpaque(SDL_Surface* s) {
    if (!s || !s->format->Amask) return s != nullptr;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    bool opaque = true;
    const SDL_PixelFormat* f = s->format;
    for (int y = 0; y < s->h && opaque; ++y) {
        const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            Uint32 px = 0;
            std::memcpy(&px, row + x * f->BytesPerPixel, std::min<int>(4, f->BytesPerPixel));
            if ((px & f->Amask) != f->Amask) {
                opaque = false;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return opaque;
}

}  // namespace

// Stored keys are hashed through this too, so a view finds its key without building a string.
size_t SdlRenderer::PictureKeyHash::operator()(const PictureKeyView& k) const {
    return (std::hash<std::string_view>{}(k.path) ^ static_cast<size_t>(k.bucket)) * 1099511628211ull;
}

void SdlRenderer::preparePictures() {
    pictures_.reserve(512);
    sparePictures_.reserve(128);
    // The distinct negative buckets keep these 64 keys with empty paths from merging into one
    // entry; picture() itself uses 0 or at least 16.
    for (int i = 0; i < 64; ++i) {
        PictureKey k;
        k.bucket = -1 - i;
        k.path.reserve(256);
        pictures_.emplace(std::move(k), Texture{});
    }
    while (!pictures_.empty()) sparePictures_.push_back(pictures_.extract(pictures_.begin()));
}

// For 100 pixels, 4 * log2(6.25) is about 10.58, so k is 11 and the bucket 108. The 1e-4 keeps a
// size exactly on a step, such as 32, from rounding up to the next. NaN fails the comparison and
// gives 16.
int SdlRenderer::svgBucket(float px) {
    if (!(px > 16)) return 16;
    int k = static_cast<int>(std::ceil(4 * std::log2(px / 16) - 1e-4));
    return std::min(4096, static_cast<int>(std::lround(16 * std::exp2(k / 4.0))));
}

const SdlRenderer::Texture* SdlRenderer::picture(const Sprite& sprite, float drawnW, float drawnH, bool keepPixels) {
    bool svg = isSvg(sprite.path);
    int bucket = svg ? svgBucket(std::max(std::fabs(drawnW), std::fabs(drawnH))) : 0;
    if (auto it = pictures_.find(PictureKeyView{sprite.path, bucket}); it != pictures_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    // Failures are kept by path alone, so an SVG that failed at one size is not tried at another.
    if (failedPictures_.count(sprite.path)) return nullptr;
    SDL_Surface* surface = nullptr;
    if (svg) {
        // The longer side gets the bucket; the other follows the picture's own proportions.
        float aspect = sprite.width > 0 && sprite.height > 0 ? static_cast<float>(sprite.width) / static_cast<float>(sprite.height)
                                                             : (drawnH != 0 ? std::fabs(drawnW / drawnH) : 1.0f);
        // With bucket 108, an aspect of 2 gives 108 by 54, and 0.5 gives 54 by 108.
        int w = aspect >= 1 ? bucket : std::max(1, static_cast<int>(std::lround(bucket * aspect)));
        int h = aspect >= 1 ? std::max(1, static_cast<int>(std::lround(bucket / aspect))) : bucket;
        if (SDL_RWops* rw = SDL_RWFromFile(sprite.path.c_str(), "rb")) {
            surface = IMG_LoadSizedSVG_RW(rw, w, h);
            SDL_RWclose(rw);
        }
    } else {
        surface = IMG_Load(sprite.path.c_str());
    }
    SDL_Texture* tex = surface ? SDL_CreateTextureFromSurface(renderer_, surface) : nullptr;
    if (!tex) {
        Log::error("cannot draw the picture " + sprite.path + ": " + IMG_GetError());
        failedPictures_[sprite.path] = true;
        if (surface) SDL_FreeSurface(surface);
        return nullptr;
    }
    ++stats_.spriteLoads;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    Texture value{tex, surface->w, surface->h, frame_, nextTextureId_++, surfaceOpaque(surface), {0, 0, surface->w, surface->h}};
    if (keepPixels) value.pixels = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    PictureCache::iterator it;
    if (!sparePictures_.empty()) {
        PictureCache::node_type node = std::move(sparePictures_.back());
        sparePictures_.pop_back();
        // A key may be changed only while its node is outside the map. assign() reuses the path's
        // reserved space.
        node.key().path.assign(sprite.path);
        node.key().bucket = bucket;
        node.mapped() = value;
        it = pictures_.insert(std::move(node)).position;
    } else {
        it = pictures_.emplace(PictureKey{sprite.path, bucket}, value).first;
    }
    return &it->second;
}

void SdlRenderer::evictPictures() {
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        // Taken first, because extracting the node invalidates its iterator.
        auto next = std::next(it);
        // A picture last drawn in frame 100 stays through frame 700 and goes at the eviction of
        // frame 720.
        if (it->second.lastUsed + kPictureKeepFrames < frame_) {
            SDL_DestroyTexture(it->second.texture);
            SDL_FreeSurface(it->second.pixels);
            PictureCache::node_type node = pictures_.extract(it);
            // Stopping at the capacity keeps this push from reallocating.
            if (sparePictures_.size() < sparePictures_.capacity()) sparePictures_.push_back(std::move(node));
        }
        it = next;
    }
}

}  // namespace zy
