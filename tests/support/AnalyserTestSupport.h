#pragma once

#include <qk_meters/qk_meters.h>

#include "support/MessagePump.h"

#include <cmath>
#include <vector>

namespace qktest
{
/** The points a path passes through (sub-path starts, line ends and curve ends), in order. A NaN hides in a
    path's bounds (min and max skip it), so finiteness is checked point by point. */
inline std::vector<juce::Point<float>> pathPoints (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;

    for (juce::Path::Iterator it (path); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
            case juce::Path::Iterator::lineTo:
                points.push_back ({ it.x1, it.y1 });
                break;
            case juce::Path::Iterator::quadraticTo:
                points.push_back ({ it.x2, it.y2 });
                break;
            case juce::Path::Iterator::cubicTo:
                points.push_back ({ it.x3, it.y3 });
                break;
            case juce::Path::Iterator::closePath:
                break;
        }
    }

    return points;
}

/** Every coordinate of the path, control points included, is a finite number. */
inline bool pathIsFinite (const juce::Path& path)
{
    for (juce::Path::Iterator it (path); it.next();)
        for (auto v : { it.x1, it.y1, it.x2, it.y2, it.x3, it.y3 })
            if (!std::isfinite (v))
                return false;

    return true;
}

/** Feeds a sine of amplitude 1, centred on one bin of the engine's current FFT size, to every stream (one
    addBuffer per stream and block, as the processor does) until the running worker publishes a frame;
    then lets the worker finish what is queued, so that no further frame turns up unasked. */
inline bool feedSineUntilFrame (juce::QK_FFT_Processor& engine, int bin, juce::int64& position, int blockSize = 512)
{
    const auto* object = engine.currentProcessor.load();
    const auto w = juce::MathConstants<double>::twoPi * bin / object->getFftSize();
    juce::AudioBuffer<float> block (2, blockSize);
    bool framed = false;

    const auto feedStart = juce::Time::getMillisecondCounter();

    while (!framed && juce::Time::getMillisecondCounter() - feedStart < (juce::uint32) waitLimitMs)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto v = (float) std::sin (w * (double) position++);
            block.setSample (0, i, v);
            block.setSample (1, i, v);
        }

        for (int s = 0; s < engine.numStreams; ++s)
            engine.addBuffer (block);

        for (int wait = 0; wait < 20 && !framed; ++wait)
        {
            framed = engine.hasNewFrame();

            if (!framed)
                juce::Thread::sleep (1);
        }
    }

    // The worker takes what is queued, a hop per pass; a pass reads its hop under the pass lock, so once fewer
    // than a hop wait, taking the lock waits out the last pass.
    const auto hop = engine.currentProcessor.load()->getHopSize();
    const auto start = juce::Time::getMillisecondCounter();

    while (engine.getNumReady() >= hop)
    {
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) waitLimitMs)
            return false;

        juce::Thread::sleep (1);
    }

    {
        const juce::ScopedLock lastPass (engine.getPassLock());
    }

    return framed && engine.hasNewFrame();
}
} // namespace qktest
