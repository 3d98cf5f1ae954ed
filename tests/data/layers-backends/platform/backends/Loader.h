#pragma once
#include "platform/core/Base.h"
