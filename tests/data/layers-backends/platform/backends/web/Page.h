#pragma once
#include "platform/backends/sdl/Draw.h"

#include "platform/backends/desktop/Window.h"
