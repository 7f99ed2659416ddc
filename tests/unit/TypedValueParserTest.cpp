#include <gtest/gtest.h>

#include <qk_core/qk_core.h>

#include <random>

namespace
{
struct ParseCase
{
    const char* typed;
    const char* unit;
    bool accepted;
    const char* result;      // the text on success, or the normalised text left behind on refusal
    bool deliberate = false; // a refusal where a plainly wrong number would otherwise be reported as success
};

const ParseCase parseCases[] = {
    // Units and their scale prefixes or suffixes.
    { "2kHz", "Hz", true, "2000" },
    { "2 kHz", "Hz", true, "2000" },
    { "2K HZ", "hz", false, "2k" },
    { "440hz", "Hz", true, "440" },
    { "2k", "Hz", false, "2k" },
    { "2khz/2", "Hz", false, "2khz/2" },
    { "300ms", "ms", true, "300" },
    { "0.3s", "ms", true, "300" },
    { "250", "ms", true, "250" },
    { "-3 dB", "dB", true, "-3" },
    { "1b", "dB", true, "10" },
    { "50%", "%", true, "50" },
    { "5k", "dB", false, "5k" },
    { "hz", "Hz", false, "" },

    // Decimal commas and spaces.
    { "1,5", "", true, "1.5" },
    { "1 000", "", true, "1000" },
    { " 12 ", "", true, "12" },

    // One operation between two numbers.
    { "100+20", "", true, "120.00" },
    { "3*4", "", true, "12.00" },
    { "10/4", "", true, "2.50" },
    { "10:4", "", true, "2.50" },
    { "10/0", "", true, "1000" },
    { "1/4khz", "hz", true, "250.00" },
    { "-5-3", "", true, "-8.00" },
    { "5*-3", "", true, "-15.00" },
    { "+5", "", true, "5" },
    { "1.5+0.5", "", true, "2.00" },
    { "1.5-.5", "", true, "1.00" },

    // Refused by the character rules.
    { "1..5", "", false, "1..5" },
    { "1.5.5", "", false, "1.5.5" },
    { "1.5-0.5", "", false, "1.5-0.5" },
    { "1+2+3", "", false, "1+2+3" },
    { "--5", "", false, "--5" },
    { "2x3", "", false, "2x3" },
    { "e3", "", false, "e3" },
    { "1\t5", "", false, "1\t5" },
    { "   ", "", false, "" },
    { "", "", false, "" },

    // Refused on purpose: a missing operand, an operand that is not one whole number, a result that a float
    // cannot hold. Each would otherwise come back as a wrong number reported as success.
    { "-", "", false, "-", true },
    { ".", "", false, ".", true },
    { "10/", "", false, "10/", true },
    { "10*", "", false, "10*", true },
    { "*10", "", false, "*10", true },
    { "-+5", "", false, "-+5", true },
    { "5-3-1", "", false, "5-3-1", true },
    { "1*2.5.5", "", false, "1*2.5.5", true },
    { "99999999999999999999999999999999999999999", "", false, "99999999999999999999999999999999999999999", true },
    { "99999999999999999999999999999999999999*100", "", false, "99999999999999999999999999999999999999*100", true },
    { "9999999999999999999999999999999999999/0.001", "", false, "9999999999999999999999999999999999999/0.001", true },
};

TEST (TypedValueParser, ParsesUnitsSeparatorsAndOneOperation)
{
    for (const auto& c : parseCases)
    {
        juce::String text (c.typed);
        const auto accepted = juce::isFormattedToNumber (text, c.unit);

        EXPECT_EQ (accepted, c.accepted) << "typed '" << c.typed << "' unit '" << c.unit << "'"
                                         << (c.deliberate ? " (refused on purpose)" : "");
        EXPECT_EQ (text, juce::String (c.result)) << "typed '" << c.typed << "' unit '" << c.unit << "'";
    }
}

// Strings over digits, operators, separators, signs and unit letters, of every length up to 12: the parser
// never crashes and never reports success for a text that is not one finite number.
TEST (TypedValueParser, RandomTextsNeverYieldANonFiniteNumber)
{
    static constexpr char alphabet[] = "0123456789+-*/:.,  kKhHzZmMsSdDbB\tex";
    static constexpr int alphabetSize = (int) sizeof (alphabet) - 1;
    const char* const units[] = { "", "Hz", "ms", "dB", "%" };

    std::mt19937 random (20261214);
    std::uniform_int_distribution<int> pickLength (0, 12), pickChar (0, alphabetSize - 1), pickUnit (0, 4);
    char buffer[16];
    int accepted = 0;

    for (int i = 0; i < 1000000; ++i)
    {
        const auto length = pickLength (random);

        for (int j = 0; j < length; ++j)
            buffer[j] = alphabet[pickChar (random)];

        juce::String text (buffer, (size_t) length);
        const juce::String typed (text);

        if (juce::isFormattedToNumber (text, units[pickUnit (random)]))
        {
            ++accepted;
            const auto value = text.getDoubleValue();
            ASSERT_TRUE (std::isfinite (value)) << "typed '" << typed << "' gave '" << text << "'";

            auto end = text.getCharPointer();
            juce::CharacterFunctions::readDoubleValue (end);
            ASSERT_TRUE (end.isEmpty()) << "typed '" << typed << "' gave '" << text << "'";
        }
    }

    // The alphabet is rich enough that a fair share of the strings are real entries.
    EXPECT_GT (accepted, 1000);
}
} // namespace
