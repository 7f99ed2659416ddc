#pragma once

namespace juce
{

/** The kit's vector artwork in JUCE's binary path format (made by tools/KitArtworkGenerator.cpp): the
    menu-bar icons and the outlines of the snapshot buttons' slanted sixteen-segment digit cell. */
namespace QkKitArtwork
{
    extern const unsigned char mainMenuIcon[], undoIcon[], redoIcon[], previousIcon[], nextIcon[], usbIcon[];
    extern const size_t mainMenuIconSize, undoIconSize, redoIconSize, previousIconSize, nextIconSize, usbIconSize;

    /** The cell's outlines: the 16 segments in the order of `DigitSegment`, then the decimal point. */
    constexpr int numDigitSegments = 17;
    extern const unsigned char* const digitSegments[numDigitSegments];
    extern const size_t digitSegmentSizes[numDigitSegments];

    enum DigitSegment
    {
        topLeft = 0,
        topRight,
        rightUpper,
        rightLower,
        bottomRight,
        bottomLeft,
        leftLower,
        leftUpper,
        middleLeft,
        middleRight,
        centreUpper,
        centreLower,
        diagonalUpperLeft,
        diagonalUpperRight,
        diagonalLowerLeft,
        diagonalLowerRight,
        decimalPoint
    };

    /** Bit k set when outline k is lit in the digit (0 to 9); the diagonals and the point are never lit. */
    uint32 litSegmentsOfDigit (int digit) noexcept;

    inline Path loadPath (const unsigned char* data, size_t size)
    {
        Path p;
        p.loadPathFromData (data, size);
        return p;
    }
} // namespace QkKitArtwork

} // namespace juce
