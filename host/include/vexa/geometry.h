#pragma once

#include <cstdint>

// A point in integer device coordinates.
struct VT_DCI_Point {
    std::int32_t x;
    std::int32_t y;
};

// A point in continuous coordinates.
struct VT_Point {
    float x;
    float y;
};

struct VT_Int_XY {
    std::int32_t x;
    std::int32_t y;
};

struct VT_Int_Rectangle {
    std::int32_t left;
    std::int32_t bottom;
    std::int32_t right;
    std::int32_t top;
};

struct VT_Vector {
    float x;
    float y;
    float z;
};

struct VT_Parameter {
    float u;
    float v;
    float w;
};
