#pragma once
#include "platform/core/Base.h"
#include "platform/backends/Loader.h"
#include "platform/backends/desktop/Window.h"
