#include "StateStream.h"

namespace StateStream
{
namespace
{
    // The markers of JUCE's var stream format.
    enum VarMarker
    {
        varInt = 1,
        varBoolTrue = 2,
        varBoolFalse = 3,
        varDouble = 4,
        varString = 5,
        varInt64 = 6,
        varArray = 7,
        varBinary = 8,
        varUndefined = 9
    };

    // Smallest encodings: a node is a one-character type, its terminator and two one-byte counts; a
    // property a one-character name, its terminator and a one-byte length; an array element one byte.
    constexpr size_t minimumNodeSize = 4;
    constexpr size_t minimumPropertySize = 3;
    constexpr size_t minimumArrayElementSize = 1;

    // Bounds on what any stream of ours holds (a full state has about 1,100 nodes and 3,100 properties, the
    // factory bank about 1,500 and 4,300). JUCE adds each property by scanning the earlier ones of its node,
    // so a stream of many small entries could otherwise keep the message thread busy for seconds.
    constexpr int maximumNodes = 8192;
    constexpr int maximumProperties = 32768;
    constexpr int maximumPropertiesPerNode = 256;

    /** Walks the stream the way JUCE's reader will, refusing anything the bytes cannot hold. */
    class Walker
    {
    public:
        Walker (const juce::uint8* d, size_t s, int depth)
            : data (d), size (s), maximumDepth (depth) {}

        bool node (int depth)
        {
            if (depth > maximumDepth)
                return false;

            size_t typeLength = 0;

            if (!string (typeLength) || typeLength == 0)
                return false;

            if (++totalNodes > maximumNodes)
                return false;

            int numProperties = 0;

            if (!count (numProperties, minimumPropertySize) || numProperties > maximumPropertiesPerNode)
                return false;

            totalProperties += numProperties;

            if (totalProperties > maximumProperties)
                return false;

            for (int i = 0; i < numProperties; ++i)
            {
                size_t nameLength = 0;

                if (!string (nameLength) || nameLength == 0 || !value (depth))
                    return false;
            }

            int numChildren = 0;

            if (!count (numChildren, minimumNodeSize))
                return false;

            for (int i = 0; i < numChildren; ++i)
                if (!node (depth + 1))
                    return false;

            return true;
        }

        size_t position = 0;

    private:
        int totalNodes = 0;
        int totalProperties = 0;

        size_t remaining() const noexcept { return size - position; }

        static bool isValidText (const juce::uint8* text, size_t length)
        {
            return juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (text), (int) length);
        }

        bool skip (size_t n) noexcept
        {
            if (n > remaining())
                return false;

            position += n;
            return true;
        }

        /** A zero-terminated string, which must end inside the stream. */
        bool string (size_t& length)
        {
            const auto* start = data + position;
            const auto* end = static_cast<const juce::uint8*> (std::memchr (start, 0, remaining()));

            if (end == nullptr)
                return false;

            length = (size_t) (end - start);
            position += length + 1;
            return isValidText (start, length);
        }

        bool compressedInt (int& result)
        {
            if (remaining() < 1)
                return false;

            const auto sizeByte = data[position++];
            const auto numBytes = (size_t) (sizeByte & 0x7f);

            if (numBytes > 4 || numBytes > remaining())
                return false;

            juce::uint32 magnitude = 0;

            for (size_t i = 0; i < numBytes; ++i)
                magnitude |= (juce::uint32) data[position++] << (8 * i);

            if (magnitude > (juce::uint32) std::numeric_limits<int>::max())
                return false;

            result = (sizeByte & 0x80) != 0 ? -(int) magnitude : (int) magnitude;
            return true;
        }

        /** A count of entries, each at least minimumEntrySize bytes long in what follows. */
        bool count (int& result, size_t minimumEntrySize)
        {
            return compressedInt (result) && result >= 0 && (size_t) result <= remaining() / minimumEntrySize;
        }

        bool value (int depth)
        {
            int numBytes = 0;

            if (!compressedInt (numBytes))
                return false;

            if (numBytes <= 0)
                return true; // JUCE reads a void var and nothing more

            if ((size_t) numBytes > remaining())
                return false;

            const auto end = position + (size_t) numBytes;
            const auto marker = data[position++];
            const auto payload = (size_t) numBytes - 1;

            switch (marker)
            {
                case varInt:
                    return payload == 4 && skip (4);
                case varInt64:
                case varDouble:
                    return payload == 8 && skip (8);
                case varBoolTrue:
                case varBoolFalse:
                    return payload == 0;
                case varString:
                    return isValidText (data + position, payload) && skip (payload);
                case varBinary:
                case varUndefined:
                    return skip (payload);

                case varArray:
                {
                    // Arrays nest like children and count towards the depth.
                    if (depth + 1 > maximumDepth)
                        return false;

                    int numElements = 0;

                    if (!count (numElements, minimumArrayElementSize))
                        return false;

                    for (int i = 0; i < numElements; ++i)
                        if (!value (depth + 1))
                            return false;

                    // JUCE reads the elements, not the declared length: the two must agree.
                    return position == end;
                }

                default:
                    return skip (payload);
            }
        }

        const juce::uint8* data;
        size_t size;
        int maximumDepth;
    };
} // namespace

size_t checkTree (const void* data, size_t size, int maximumDepth)
{
    if (data == nullptr || size == 0 || size > maximumStreamSize)
        return 0;

    Walker walker (static_cast<const juce::uint8*> (data), size, maximumDepth);
    return walker.node (1) ? walker.position : 0;
}

juce::ValueTree readTree (const void* data, size_t size, int maximumDepth)
{
    const auto treeSize = checkTree (data, size, maximumDepth);

    if (treeSize == 0)
        return {};

    juce::MemoryInputStream input (data, treeSize, false);
    return juce::ValueTree::readFromStream (input);
}
} // namespace StateStream
