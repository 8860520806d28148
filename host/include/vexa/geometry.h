/// @file
/// Points, sizes, rectangles and vectors of device and drawing space.
#pragma once

#include <cstdint>

/// A point in integer device coordinates: column x, row y, rows growing
/// upward. Images of the DCI actions are placed by two of these.
struct VT_DCI_Point {
    std::int32_t x;  ///< The column.
    std::int32_t y;  ///< The row; y grows upward.
};

/// A point in continuous coordinates, for the actions that take points in
/// drawing space (slots 30, 31, 88, 89, 96 and 100).
struct VT_Point {
    float x;  ///< Horizontal coordinate.
    float y;  ///< Vertical coordinate.
};

/// A pair of integers, such as a window size in pixels
/// (VT_Renderer_Options::window_size()).
struct VT_Int_XY {
    std::int32_t x;  ///< The first number: a width, or a column.
    std::int32_t y;  ///< The second number: a height, or a row.
};

/// An integer rectangle in device coordinates, as VT_Renderer_Data::update()
/// receives it. The library does not look at its corners; a renderer decides
/// what a rectangle with left > right or bottom > top means.
struct VT_Int_Rectangle {
    std::int32_t left;  ///< The leftmost column.
    std::int32_t bottom;  ///< The lowest row.
    std::int32_t right;  ///< The rightmost column.
    std::int32_t top;  ///< The highest row.
};

/// A vector in three dimensions: the normals of the textured-triangle actions.
struct VT_Vector {
    float x;  ///< First component.
    float y;  ///< Second component.
    float z;  ///< Third component.
};

/// Texture coordinates of one vertex of the textured-triangle actions.
struct VT_Parameter {
    float u;  ///< First texture coordinate.
    float v;  ///< Second texture coordinate.
    float w;  ///< Third texture coordinate.
};
