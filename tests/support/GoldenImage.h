#pragma once

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

namespace qktest
{
/** The image as it reads back from PNG: saving unpremultiplies translucent pixels, so renders are compared
    with their golden files only after the same round trip. */
inline juce::Image throughPng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    return juce::PNGImageFormat().decodeImage (in).convertedToFormat (juce::Image::ARGB);
}

/** Number of pixels whose ARGB differs. */
inline int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;

    int differences = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                ++differences;

    return differences;
}

/** The largest difference of one colour channel between two pictures of one size (256 when the sizes differ). */
inline int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 256;

    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            for (const auto d : { (int) p.getRed() - (int) q.getRed(), (int) p.getGreen() - (int) q.getGreen(), (int) p.getBlue() - (int) q.getBlue(), (int) p.getAlpha() - (int) q.getAlpha() })
                largest = juce::jmax (largest, std::abs (d));
        }

    return largest;
}

/** An opaque picture of random pixels from the seed: a background on which any wrong blend shows. */
inline juce::Image opaqueNoise (int width, int height, juce::int64 seed)
{
    juce::Random random (seed);
    juce::Image image (juce::Image::ARGB, width, height, false);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xFF000000u));

    return image;
}

/** Compares a render with tests/data/golden/<name>.png. With QK_UPDATE_GOLDEN=1 in the environment the file
    is (re)written instead; a missing file fails. */
inline void expectMatchesGolden (const juce::Image& render, const juce::String& name)
{
    const auto file = juce::File (QK_TEST_DATA_DIR).getChildFile ("golden").getChildFile (name + ".png");

    if (juce::SystemStats::getEnvironmentVariable ("QK_UPDATE_GOLDEN", {}) == "1")
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (render, out);
        return;
    }

    ASSERT_TRUE (file.existsAsFile()) << "missing golden image " << file.getFullPathName();

    const auto golden = juce::ImageFileFormat::loadFrom (file).convertedToFormat (juce::Image::ARGB);
    EXPECT_EQ (countDifferentPixels (throughPng (render), golden), 0) << "render differs from " << name;
}
} // namespace qktest
