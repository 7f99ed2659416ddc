/*
 * Checks the parameter vocabulary that ZVEqParamsManager exposes statically: ranges, choice lists,
 * rounding and the name tables. No model is built here. Each test asks the manager for one kind of
 * table data and compares it with fixed figures. Custom ranges are probed where snapping changes
 * stops, choice conversions are round-tripped for every id that has a real list, and unknown ids
 * are checked for their fallback answers.
 */
#include <gtest/gtest.h>

#include "model/ParamsManager.h"

using namespace ParamData;
using PM = ZVEqParamsManager;

namespace
{
// One probe of a range: the parameter id, which conversion to run, the input and the expected
// result.
struct MappingCase
{
    int id;
    // Only "snap" and "from" are tested by name in the loop below; any other string, "to"
    // included, runs convertTo0to1.
    const char* what;
    double input;
    double expected;
};
} // namespace

// Cases sit just below and on the points where snapping moves to the next stop. The "from"
// comments give the scaled stop index before rounding, and each one settles ties the way
// RoundingTiesGoToEven expects, e.g. 0.25 gives 0.5, which becomes stop 0.
TEST (ParamVocabulary, CustomMappingsSnapAndConvertAtTheirBoundaries)
{
    // what: "snap" (value -> legal value), "from" (normalised -> value), "to" (value -> normalised)
    const MappingCase cases[] = {
        { HI_CUT_CH1, "snap", 0.9, 1.1 }, // 7 and 11 equally near: the larger stop wins
        { HI_CUT_CH1, "snap", 0.8, 0.7 },
        { HI_CUT_CH1, "from", 0.5, 5.1 },
        { HI_CUT_CH1, "snap", 12.0, 10.0 },
        { HI_CUT_CH1, "snap", -3.0, 0.0 },
        { HI_CUT_CH2, "to", 5.0, 0.51 },
        { HI_BOOST_KHZ_CH1, "snap", 6999.0, 6000.0 },
        { HI_BOOST_KHZ_CH1, "snap", 7000.0, 8000.0 },
        { HI_BOOST_KHZ_CH1, "from", 0.5, 8000.0 }, // rnd(4.5) = 4
        { HI_BOOST_KHZ_CH2, "to", 28000.0, 1.0 },
        { HI_BOOST_KHZ_CH2, "to", 100.0, 0.0 },
        { LO_HZ_CH1, "snap", 24.99, 20.0 },
        { LO_HZ_CH1, "snap", 25.0, 30.0 },
        { LO_HZ_CH1, "from", 0.5, 60.0 }, // rnd(1.5) = 2
        { LO_HZ_CH2, "to", 60.0, 2.0 / 3.0 },
        { HI_CUT_KHZ_CH1, "from", 0.25, 5000.0 },  // rnd(0.5) = 0
        { HI_CUT_KHZ_CH1, "from", 0.75, 20000.0 }, // rnd(1.5) = 2
        { HI_CUT_KHZ_CH1, "snap", 14999.0, 10000.0 },
        { GAIN_CH1, "snap", 2.53, 2.5 },
        { DSP_HPF_SLOPE_CH1, "snap", 17.0, 12.0 },
        { DSP_LPF_FREQUENCY_CH2, "from", 0.0, 1000.0 },
    };

    for (const auto& c : cases)
    {
        const auto range = PM::getRangeForId (c.id);
        const juce::String what (c.what);
        // A nested conditional rather than a switch, because the conversion is chosen by comparing
        // strings.
        const auto actual = what == "snap"   ? range.snapToLegalValue (c.input)
                            : what == "from" ? range.convertFrom0to1 (c.input)
                                             : range.convertTo0to1 (c.input);
        // Linear ranges step by single-precision intervals, so their snapped values are close, not exact.
        EXPECT_NEAR (actual, c.expected, 1e-6) << paramName[c.id] << " " << c.what << " " << c.input;
    }
}

// For every automatable id with a real choice list, index to value to index must come back
// unchanged, with spot checks for values and indices between or outside the choices.
TEST (ParamVocabulary, ChoiceConversionsAreInverseOnLegalValues)
{
    for (int id = 0; id < numAutomatableParams; ++id)
    {
        const auto choices = PM::getChoicesForId (id);

        // The fallback list begins with "CHOICE 1" (see UnknownIdsGetTheFallbacks), so ids with
        // that list have no choice mapping to round-trip.
        if (choices[0] == "CHOICE 1")
            continue;

        for (int index = 0; index < choices.size(); ++index)
        {
            const auto first = id == SNAPSHOT ? 1 : 0; // SNAPSHOT choice ids are 1-based
            const auto value = PM::getValueFromChoiceId (id, index + first);
            EXPECT_EQ (PM::getIdFromChoiceValue (id, value), index + first) << paramName[id] << " " << index;
        }
    }

    EXPECT_EQ (PM::getIdFromChoiceValue (SNAPSHOT, 0.0f), 1);
    EXPECT_EQ (PM::getValueFromChoiceId (SNAPSHOT, 1), 0.0f);
    // Indices outside the list, negative or too large, still return a fixed choice value instead
    // of failing.
    EXPECT_EQ (PM::getValueFromChoiceId (HI_BOOST_KHZ_CH1, -3), 28000.0f);
    EXPECT_EQ (PM::getValueFromChoiceId (LO_HZ_CH2, 17), 100.0f);
    // A value between legal choices still yields an index: slope 18 gives index 2.
    EXPECT_EQ (PM::getIdFromChoiceValue (DSP_HPF_SLOPE_CH1, 18.0f), 2);
    // ENGAGE values are split at the midpoint, so 0.4 gives choice 0 and 0.6 gives choice 1.
    EXPECT_EQ (PM::getIdFromChoiceValue (ENGAGE_CH1, 0.4f), 0);
    EXPECT_EQ (PM::getIdFromChoiceValue (ENGAGE_CH1, 0.6f), 1);
}

// Ids with no vocabulary of their own, including out-of-table ids, get a two-entry placeholder
// list and the plain 0 to 1 range.
TEST (ParamVocabulary, UnknownIdsGetTheFallbacks)
{
    // GAIN_CH1 has a numeric range but no choice list, so it gets the same placeholder as -1 and
    // 31.
    for (int id : { -1, 31, (int) GAIN_CH1 })
        EXPECT_EQ (PM::getChoicesForId (id), juce::StringArray ({ "CHOICE 1", "CHOICE 2" })) << id;

    // These known ids share the unknown ids' range: start 0, end 1 and interval 0.
    for (int id : { -1, 31, (int) SNAPSHOT, (int) ENGAGE_CH1, (int) CHANNEL_LINKED })
    {
        const auto range = PM::getRangeForId (id);
        EXPECT_EQ (range.start, 0.0);
        EXPECT_EQ (range.end, 1.0);
        EXPECT_EQ (range.interval, 0.0);
    }

    // Choice conversions for unknown ids answer 0 in both directions.
    EXPECT_EQ (PM::getIdFromChoiceValue (99, 5.0f), 0);
    EXPECT_EQ (PM::getValueFromChoiceId (-4, 2), 0.0f);
}

TEST (ParamVocabulary, IntervalsAreSinglePrecisionConstantsAndDefaultsAreLegal)
{
    // The expected doubles are 0.1f, 0.01f and (float) (10.0 / 33.0) widened to double, so
    // EXPECT_EQ can compare them exactly.
    EXPECT_EQ (PM::getRangeForId (LO_BOOST_CH1).interval, 0.10000000149011612);
    EXPECT_EQ (PM::getRangeForId (DSP_HPF_FREQUENCY_CH1).interval, 0.009999999776482582);
    EXPECT_EQ (PM::getRangeForId (HI_CUT_CH1).interval, 0.3030303120613098);

    for (int id = 0; id < numAutomatableParams; ++id)
    {
        const auto range = PM::getRangeForId (id);
        const auto def = (double) automatableDefault[id];

        // SNAPSHOT's default is pinned to exactly 0 instead of going through the snap check.
        if (id == SNAPSHOT)
            EXPECT_EQ (def, 0.0);
        else
            EXPECT_NEAR (range.snapToLegalValue (def), def, 1e-3) << paramName[id];
    }
}

// Exact ties go to the even neighbour, also for negatives (-1.5 gives -2); other values round to
// the nearest integer.
TEST (ParamVocabulary, RoundingTiesGoToEven)
{
    EXPECT_EQ (PM::roundHalfEven (0.5), 0);
    EXPECT_EQ (PM::roundHalfEven (1.5), 2);
    EXPECT_EQ (PM::roundHalfEven (2.5), 2);
    EXPECT_EQ (PM::roundHalfEven (-1.5), -2);
    EXPECT_EQ (PM::roundHalfEven (3.7), 4);
}

TEST (ParamVocabulary, NameTablesAreClosedAndMonoNamesFollowTheChannels)
{
    // Each table has an entry one past its last id, and that entry is empty.
    EXPECT_STREQ (paramName[numAutomatableParams], "");
    EXPECT_STREQ (paramNameMono[numAutomatableParams], "");
    EXPECT_STREQ (naParamName[numNonAutomatableParams], "");
    EXPECT_STREQ (naParamName[NON_AUTOMATABLE_PARAM_ID], "NON AUTOMATABLE PARAM ID");

    // Below VALVE_ENGAGE, ids come in CH1/CH2 pairs: an even id's full name is its mono name plus
    // " (CH1)", and an odd id has an empty mono name.
    for (int id = 0; id < VALVE_ENGAGE; ++id)
    {
        if (id % 2 == 0)
            EXPECT_EQ (juce::String (paramName[id]), juce::String (paramNameMono[id]) + " (CH1)");
        else
            EXPECT_STREQ (paramNameMono[id], "");
    }

    // From VALVE_ENGAGE on, ids have unpaired mono names, and CHANNEL_LINKED has none.
    EXPECT_STREQ (paramNameMono[VALVE_ENGAGE], "VALVE ENGAGE");
    EXPECT_STREQ (paramNameMono[SNAPSHOT], "SNAPSHOT");
    EXPECT_STREQ (paramNameMono[CHANNEL_LINKED], "");
}
