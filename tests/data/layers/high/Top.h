#pragma once
#include <vector>

#include "low/Fine.h"
#include "vendor/lib.h"
