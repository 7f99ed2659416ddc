#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Reading value-tree streams that come from outside: host states, preset files.

    JUCE's reader trusts the counts and lengths in a stream (it reserves storage for a declared child
    count and allocates a declared binary length) and returns a shorter tree for a stream cut between
    entries. The stream is therefore walked first, without allocating, and handed to JUCE only when every
    count and length fits in the bytes that follow and the tree is no deeper than allowed. Bytes after the
    tree are accepted: hosts append their own data. */
namespace StateStream
{
/** Streams above this size are refused unread: a full state is about 60 KiB, and the cap bounds what
    JUCE's reader may reserve for declared counts to a few MiB. */
constexpr size_t maximumStreamSize = (size_t) 1024 * 1024;

/** Nesting of the state format: root, SNAPSHOT or SETTINGS, PARAM or NA_PARAM. */
constexpr int stateDepth = 3;

/** The number of bytes the first tree of the stream takes, or 0 when the stream is refused. */
size_t checkTree (const void* data, size_t size, int maximumDepth);

/** The first tree of the stream, or an invalid tree when the stream is refused. */
juce::ValueTree readTree (const void* data, size_t size, int maximumDepth = stateDepth);
} // namespace StateStream
