// Draws the menu-bar kit's icons and the snapshot buttons' digit cell as outlines and writes them, in JUCE's
// binary path format, into a C++ source file of byte arrays. The artwork is ours; its output is committed
// (modules/qk_gui/artwork/qk_KitArtworkData.cpp), so the build does not run this tool. To change an icon,
// edit it here, then:
//   cmake --build <build dir> --target qk_kit_artwork_generator
//   <build dir>/qk_kit_artwork_generator modules/qk_gui/artwork/qk_KitArtworkData.cpp
//
// Every outline is a closed polygon. All outlines of one path run the same way round, except holes, which
// run the other way, so that the non-zero winding rule fills their union.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace
{
struct Point
{
    double x, y;
};

using Polygon = std::vector<Point>;

constexpr double pi = 3.14159265358979323846;

Point operator+ (Point a, Point b) { return { a.x + b.x, a.y + b.y }; }
Point operator- (Point a, Point b) { return { a.x - b.x, a.y - b.y }; }
Point operator* (Point a, double k) { return { a.x * k, a.y * k }; }

double signedArea (const Polygon& p)
{
    double area = 0.0;

    for (size_t i = 0; i < p.size(); ++i)
    {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        area += a.x * b.y - b.x * a.y;
    }

    return area * 0.5;
}

/** The polygon running clockwise on screen (y down), or the other way round for a hole. */
Polygon oriented (Polygon p, bool hole = false)
{
    if ((signedArea (p) < 0.0) != hole)
        return { p.rbegin(), p.rend() };

    return p;
}

Polygon circle (Point centre, double radius, int corners)
{
    Polygon p;

    for (int i = 0; i < corners; ++i)
    {
        const auto a = 2.0 * pi * i / corners;
        p.push_back ({ centre.x + radius * std::cos (a), centre.y + radius * std::sin (a) });
    }

    return oriented (p);
}

Polygon rectangle (double x0, double y0, double x1, double y1)
{
    return oriented ({ { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } });
}

/** A straight bar of the given thickness from a to b with square ends. */
Polygon bar (Point a, Point b, double thickness)
{
    const auto d = b - a;
    const auto length = std::hypot (d.x, d.y);
    const Point n{ -d.y / length * thickness / 2.0, d.x / length * thickness / 2.0 };
    return oriented ({ a + n, b + n, b - n, a - n });
}

/** A bar from a to b whose ends come to a point, as a display segment does: six edges. */
Polygon pointedBar (Point a, Point b, double thickness)
{
    const auto d = b - a;
    const auto length = std::hypot (d.x, d.y);
    const Point u{ d.x / length, d.y / length };
    const Point n{ -u.y, u.x };
    const auto h = thickness / 2.0;
    return oriented ({ a, a + u * h + n * h, b - u * h + n * h, b, b - u * h - n * h, a + u * h - n * h });
}

/** A band of the given thickness along a polyline. */
Polygon band (const std::vector<Point>& line, double thickness)
{
    std::vector<Point> left, right;

    for (size_t i = 0; i < line.size(); ++i)
    {
        const auto& prev = line[i == 0 ? 0 : i - 1];
        const auto& next = line[i + 1 < line.size() ? i + 1 : i];
        const auto d = next - prev;
        const auto length = std::hypot (d.x, d.y);
        const Point n{ -d.y / length * thickness / 2.0, d.x / length * thickness / 2.0 };
        left.push_back (line[i] + n);
        right.push_back (line[i] - n);
    }

    Polygon p (left.begin(), left.end());
    p.insert (p.end(), right.rbegin(), right.rend());
    return oriented (p);
}

using Shape = std::vector<Polygon>;

void transform (Shape& shape, double scaleX, double scaleY, double shear = 0.0, double shearBaseY = 0.0)
{
    for (auto& polygon : shape)
        for (auto& p : polygon)
            p = { (p.x + (shearBaseY - p.y) * shear) * scaleX, p.y * scaleY };
}

/** Moves the shape to the origin and scales it to the given width, keeping its proportions. */
void normalise (Shape& shape, double width)
{
    double minX = 1e9, minY = 1e9, maxX = -1e9;

    for (auto& polygon : shape)
        for (auto& p : polygon)
            minX = std::min (minX, p.x), minY = std::min (minY, p.y), maxX = std::max (maxX, p.x);

    const auto k = width / (maxX - minX);

    for (auto& polygon : shape)
        for (auto& p : polygon)
            p = { (p.x - minX) * k, (p.y - minY) * k };
}

Shape mirrored (Shape shape)
{
    double maxX = -1e9;

    for (auto& polygon : shape)
        for (auto& p : polygon)
            maxX = std::max (maxX, p.x);

    for (auto& polygon : shape)
    {
        for (auto& p : polygon)
            p.x = maxX - p.x;

        polygon = oriented (polygon);
    }

    return shape;
}

//==============================================================================
void writeFloat (std::vector<std::uint8_t>& out, double value)
{
    const auto f = (float) value;
    std::uint32_t bits;
    std::memcpy (&bits, &f, sizeof (bits));

    for (int i = 0; i < 4; ++i) // little-endian, as JUCE's streams write floats
        out.push_back ((std::uint8_t) (bits >> (8 * i)));
}

/** The shape in JUCE's binary path format: 'n' (non-zero winding), per outline 'm' x y, 'l' x y ..., 'c',
    and 'e' at the end. */
std::vector<std::uint8_t> pathData (const Shape& shape)
{
    std::vector<std::uint8_t> out{ 'n' };

    for (const auto& polygon : shape)
    {
        for (size_t i = 0; i < polygon.size(); ++i)
        {
            out.push_back (i == 0 ? 'm' : 'l');
            writeFloat (out, polygon[i].x);
            writeFloat (out, polygon[i].y);
        }

        out.push_back ('c');
    }

    out.push_back ('e');
    return out;
}

//==============================================================================
/** The main-menu monogram: a ring with a tail, like a Q. */
Shape monogram()
{
    const Point centre{ 14.15, 14.15 };
    Shape shape{ circle (centre, 14.15, 48), oriented (circle (centre, 10.2, 48), true) };
    shape.push_back (oriented ({ { 15.6, 19.4 }, { 19.4, 15.6 }, { 28.7, 24.9 }, { 28.7, 26.1 }, { 26.5, 28.3 }, { 24.9, 28.3 } }));
    return shape;
}

/** Undo: an arrowhead pointing left on a band that runs right and hooks back down. */
Shape undoArrow()
{
    const double thickness = 1.1, radius = 1.2;
    std::vector<Point> line{ { 2.4, 2.0 }, { 7.2, 2.0 } };

    for (int i = 1; i <= 12; ++i)
    {
        const auto a = -pi / 2.0 + pi * i / 12.0;
        line.push_back ({ 7.2 + radius * std::cos (a), 2.0 + radius + radius * std::sin (a) });
    }

    line.push_back ({ 5.4, 2.0 + 2.0 * radius });

    Shape shape{ oriented ({ { 0.0, 2.0 }, { 3.0, 0.0 }, { 3.0, 4.0 } }), band (line, thickness) };
    normalise (shape, 10.4);
    return shape;
}

/** The snapshot stepper's arrowhead, pointing left. */
Shape arrowhead()
{
    return { oriented ({ { 0.0, 1.05 }, { 3.1, 0.0 }, { 3.1, 2.1 } }) };
}

/** The USB trident, lying on its side: a round foot, a stem with an arrowhead, a branch ending in a circle
    above and one ending in a square below. */
Shape usbTrident()
{
    const double t = 16.0;
    Shape shape{
        circle ({ 40.0, 100.0 }, 40.0, 40),
        rectangle (60.0, 100.0 - t / 2.0, 385.0, 100.0 + t / 2.0),
        oriented ({ { 450.0, 100.0 }, { 380.0, 68.0 }, { 380.0, 132.0 } }),
        bar ({ 150.0, 100.0 }, { 215.0, 24.0 }, t),
        circle ({ 215.0, 24.0 }, t / 2.0, 16),
        rectangle (215.0, 24.0 - t / 2.0, 300.0, 24.0 + t / 2.0),
        circle ({ 318.0, 24.0 }, 24.0, 32),
        bar ({ 195.0, 100.0 }, { 255.0, 176.0 }, t),
        circle ({ 255.0, 176.0 }, t / 2.0, 16),
        rectangle (255.0, 176.0 - t / 2.0, 325.0, 176.0 + t / 2.0),
        rectangle (322.0, 152.0, 370.0, 200.0),
    };
    normalise (shape, 450.0);
    return shape;
}

/** The 17 outlines of one slanted sixteen-segment digit cell, in this order: top left half, top right
    half, right upper, right lower, bottom right half, bottom left half, left lower, left upper, middle left
    half, middle right half, centre upper, centre lower, the four diagonals (upper left, upper right, lower
    left, lower right) and the decimal point. */
std::vector<Shape> digitCell()
{
    const double l = 0.6, r = 6.6, c = 3.6, top = 0.6, m = 6.0, b = 11.4, g = 0.3, t = 1.1;
    const double dg = 0.9; // diagonals keep further from the joints

    std::vector<Shape> cell{
        { pointedBar ({ l + g, top }, { c - g, top }, t) },
        { pointedBar ({ c + g, top }, { r - g, top }, t) },
        { pointedBar ({ r, top + g }, { r, m - g }, t) },
        { pointedBar ({ r, m + g }, { r, b - g }, t) },
        { pointedBar ({ r - g, b }, { c + g, b }, t) },
        { pointedBar ({ c - g, b }, { l + g, b }, t) },
        { pointedBar ({ l, b - g }, { l, m + g }, t) },
        { pointedBar ({ l, m - g }, { l, top + g }, t) },
        { pointedBar ({ l + g, m }, { c - g, m }, t) },
        { pointedBar ({ c + g, m }, { r - g, m }, t) },
        { pointedBar ({ c, top + g }, { c, m - g }, t) },
        { pointedBar ({ c, m + g }, { c, b - g }, t) },
        { pointedBar ({ l + dg, top + dg }, { c - dg, m - dg }, t * 0.9) },
        { pointedBar ({ r - dg, top + dg }, { c + dg, m - dg }, t * 0.9) },
        { pointedBar ({ l + dg, b - dg }, { c - dg, m + dg }, t * 0.9) },
        { pointedBar ({ r - dg, b - dg }, { c + dg, m + dg }, t * 0.9) },
        { circle ({ r + 1.7, b }, 0.62, 100) },
    };

    // Slant the cell to the right, then scale it to its height of about 12.7 units.
    const auto height = (b + t / 2.0) - (top - t / 2.0);

    for (auto& segment : cell)
        transform (segment, 12.7 / height, 12.7 / height, 0.2, b + t / 2.0);

    // Then widen it to its width of about 10.4 units, decimal point included.
    double minX = 1e9, maxX = -1e9;

    for (auto& segment : cell)
        for (auto& polygon : segment)
            for (auto& p : polygon)
                minX = std::min (minX, p.x), maxX = std::max (maxX, p.x);

    for (auto& segment : cell)
        transform (segment, 10.4 / (maxX - minX), 1.0);

    return cell;
}

//==============================================================================
void writeArray (std::ostream& out, const std::string& name, const std::vector<std::uint8_t>& data)
{
    out << "const unsigned char " << name << "[] = {";

    for (size_t i = 0; i < data.size(); ++i)
        out << (i % 20 == 0 ? "\n    " : " ") << (int) data[i] << (i + 1 < data.size() ? "," : "");

    out << "\n};\nconst size_t " << name << "Size = sizeof (" << name << ");\n\n";
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: qk_kit_artwork_generator <output .cpp>\n";
        return 2;
    }

    std::ofstream out (argv[1]);

    out << "// Generated by tools/KitArtworkGenerator.cpp from outlines drawn there; do not edit by hand.\n"
        << "// clang-format off\n\n"
           "namespace juce\n{\nnamespace QkKitArtwork\n{\n\n";

    const auto undo = undoArrow();
    const auto previous = arrowhead();
    writeArray (out, "mainMenuIcon", pathData (monogram()));
    writeArray (out, "undoIcon", pathData (undo));
    writeArray (out, "redoIcon", pathData (mirrored (undo)));
    writeArray (out, "previousIcon", pathData (previous));
    writeArray (out, "nextIcon", pathData (mirrored (previous)));
    writeArray (out, "usbIcon", pathData (usbTrident()));

    const auto cell = digitCell();

    for (size_t i = 0; i < cell.size(); ++i)
        writeArray (out, "digitSegment" + std::to_string (i), pathData (cell[i]));

    out << "const unsigned char* const digitSegments[numDigitSegments] = {";

    for (size_t i = 0; i < cell.size(); ++i)
        out << (i % 6 == 0 ? "\n    " : " ") << "digitSegment" << i << (i + 1 < cell.size() ? "," : "");

    out << "\n};\n\nconst size_t digitSegmentSizes[numDigitSegments] = {";

    for (size_t i = 0; i < cell.size(); ++i)
        out << (i % 4 == 0 ? "\n    " : " ") << "digitSegment" << i << "Size" << (i + 1 < cell.size() ? "," : "");

    out << "\n};\n\n} // namespace QkKitArtwork\n} // namespace juce\n";
    return out.good() ? 0 : 1;
}
