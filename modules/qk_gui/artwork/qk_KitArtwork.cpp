namespace juce
{
namespace QkKitArtwork
{

    uint32 litSegmentsOfDigit (int digit) noexcept
    {
        // Per segment, the digits that light it.
        static constexpr const char* litIn[] = {
            "012356789", // top, left half
            "02356789",  // top, right half
            "0234789",   // right, upper
            "03456789",  // right, lower
            "01235689",  // bottom, right half
            "01235689",  // bottom, left half
            "0268",      // left, lower
            "045689",    // left, upper
            "245689",    // middle, left half
            "2345689",   // middle, right half
            "1",         // centre, upper
            "1",         // centre, lower
        };

        uint32 mask = 0;

        for (int segment = 0; segment < (int) std::size (litIn); ++segment)
            for (auto* d = litIn[segment]; *d != 0; ++d)
                if (*d - '0' == digit)
                    mask |= (uint32) 1 << segment;

        return mask;
    }

} // namespace QkKitArtwork
} // namespace juce
