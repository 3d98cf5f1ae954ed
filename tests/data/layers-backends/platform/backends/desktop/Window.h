#pragma once
#include "platform/backends/sdl/Draw.h"
#include "platform/backends/web/Page.h"
