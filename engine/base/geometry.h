// Points, sizes, rectangles and 2D affine transforms in design points (origin bottom left, y up).
#pragma once

#include <algorithm>
#include <cstdint>

namespace eng {

struct Point {
    double x = 0;
    double y = 0;

    constexpr Point() = default;
    constexpr Point(double px, double py) : x(px), y(py) {}

    constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    constexpr Point operator*(double s) const { return {x * s, y * s}; }
    constexpr Point& operator+=(Point o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    constexpr Size() = default;
    constexpr Size(double w, double h) : width(w), height(h) {}
    constexpr bool operator==(const Size&) const = default;
};

// Axis-aligned rectangle; the containment and intersection tests include the edges.
struct Box {
    Point origin;
    Size size;

    constexpr Box() = default;
    constexpr Box(double x, double y, double w, double h) : origin(x, y), size(w, h) {}

    constexpr double minX() const { return origin.x; }
    constexpr double minY() const { return origin.y; }
    constexpr double maxX() const { return origin.x + size.width; }
    constexpr double maxY() const { return origin.y + size.height; }
    constexpr double midX() const { return origin.x + size.width / 2; }
    constexpr double midY() const { return origin.y + size.height / 2; }

    // The box of a node scaled to nothing: it contains and meets nothing.
    static constexpr Box null() { return {0, 0, -1, -1}; }
    constexpr bool isNull() const { return size.width < 0 || size.height < 0; }
    // No area: null, or zero wide or high.
    constexpr bool isEmpty() const { return !(size.width > 0 && size.height > 0); }

    constexpr bool contains(Point p) const {
        return !isNull() && p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    constexpr bool overlaps(const Box& o) const {
        return !isNull() && !o.isNull() &&
               !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() || o.maxY() < minY());
    }
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    constexpr Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    // (this * o): first o, then this.
    constexpr Transform operator*(const Transform& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }

    // The inverse; a singular transform (a scale of 0) maps everything far away so nothing is hit.
    Transform inverse() const;

    // The axis-aligned box around the transformed rectangle.
    Box mapBox(const Box& r) const;
};

struct Rgb {
    uint8_t r = 255, g = 255, b = 255;
};

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

}  // namespace eng
