#pragma once
// SDL's software renderer on a surface of a window's pixel format (RGB888, what every window has
// here), which is what the game draws with where there is no GPU.
#include <SDL.h>

struct SoftwareOutput {
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    explicit SoftwareOutput(int w = 720, int h = 1280)
        : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888)), renderer(SDL_CreateSoftwareRenderer(surface)) {}
    ~SoftwareOutput() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    SoftwareOutput(const SoftwareOutput&) = delete;
    SoftwareOutput& operator=(const SoftwareOutput&) = delete;
};
