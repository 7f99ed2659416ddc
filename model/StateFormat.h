#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "ParamData.h"

#include <array>

/** The one description of a saved state: the session a host keeps, a preset file, each factory preset. A
    value tree written with JUCE's value-tree stream format:

        <root type>                         the format's version; further properties are ignored
          SNAPSHOT  SNAP_NO                 one per snapshot record, 0 .. 31
            PARAM   NAME PARAM_ID VALUE     one per automatable id, VALUE a double
          SETTINGS
            NA_PARAM NAME PARAM_ID VALUE    one per saved non-automatable id, VALUE in the id's own type

    The reader finds a PARAM by its PARAM_ID and an NA_PARAM by its NAME; the other two are informative.

    History (every format stays readable):
    - "ZVEq_QK_0_9_0_BUILD", the first format, and "xZVE_QK_0_9_0_BUILD", the same layout under a new root
      type: LO Hz, HI BOOST KHz and HI CUT KHz (ids 6, 7, 12, 13, 16, 17) hold their choice index (0 .. 3,
      0 .. 9, 0 .. 2), not their value; PARAM names end in "(LEFT)" / "(RIGHT)"; SELECTED CHANNEL is numbered
      38. A preset file in the first is refused; part of the factory bank is still in the second.
    - "xZVE_QK_0_9_1_BUILD", written since 1.0: those six ids hold their values in Hz like every other id,
      and the names and numbers are today's.

    tests/data/state holds one golden stream of each, read back by the tests, so a change here that loses a
    user's session fails a test. Today's was written by this writer; the two older ones were made once from
    it by the golden test's converter, which follows the layouts above. */
namespace StateFormat
{
constexpr const char* currentRootType = "xZVE_QK_0_9_1_BUILD";
constexpr const char* olderRootType = "xZVE_QK_0_9_0_BUILD";
constexpr const char* oldestRootType = "ZVEq_QK_0_9_0_BUILD";

constexpr const char* snapshotType = "SNAPSHOT";
constexpr const char* settingsType = "SETTINGS";
constexpr const char* paramType = "PARAM";
constexpr const char* settingType = "NA_PARAM";
constexpr const char* snapNoProperty = "SNAP_NO";
constexpr const char* nameProperty = "NAME";
constexpr const char* paramIdProperty = "PARAM_ID";
constexpr const char* valueProperty = "VALUE";

/** The older formats' number of SELECTED CHANNEL in their settings. */
constexpr int olderSelectedChannelId = 38;

/** True for a root type the reader accepts. */
bool isKnownRootType (const juce::Identifier& rootType);

/** True when a format stores ids 6, 7, 12, 13, 16 and 17 as choice indices. */
bool storesChoiceIndices (const juce::Identifier& rootType);

/** The ids a choice-index format stores as choice indices. */
bool isStoredAsChoiceIndex (int id) noexcept;

/** The name a format gives an automatable id: the older ones call the channels LEFT and RIGHT. */
juce::String paramNameIn (const juce::Identifier& rootType, int id);

/** The nodes of a state, for the writer below and the factory bank generator. */
juce::ValueTree makeSnapshot (int snapshot);
juce::ValueTree makeParam (const juce::String& name, int id, double value);
juce::ValueTree makeSetting (int id, const juce::var& value, const juce::Identifier& rootType = currentRootType);

using Rows = std::array<std::array<float, ParamData::numAutomatableParams>, ParamData::numSnapshots>;
using Settings = std::array<juce::var, ParamData::numNonAutomatableParams>;

/** Today's state: every snapshot record and the saved settings (ParamData::isNonAutomatableSaved). */
juce::ValueTree write (const Rows& rows, const Settings& settings);
} // namespace StateFormat
