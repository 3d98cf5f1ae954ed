#pragma once
#include <cstddef>

// What the OpenCC module (app/OpenccTables.cpp, opened with dlopen) offers: each entry of the table
// in `file` handed to `entry` in order, or false with why in `error`.
using ZiyouOpenccEntry = void (*)(void* sink, const char* key, const char* const* values, size_t count);
using ZiyouReadOpenccTable = bool (*)(const char* file, void* sink, ZiyouOpenccEntry entry, char* error, size_t errorSize);
