namespace juce
{

namespace
{
    // Halves go to the even neighbour, as the host-facing texts expect.
    int roundHalfToEven (double x) noexcept
    {
        return (int) std::nearbyint (x);
    }

    // Hosts may ask for the text of any value; a non-finite one reads as the start of the range.
    float finiteOrZero (float v) noexcept
    {
        return std::isfinite (v) ? v : 0.0f;
    }

    float choicePosition (int index, int numChoices) noexcept
    {
        return numChoices > 1 ? (float) index / (float) (numChoices - 1) : 0.0f;
    }

    float positionOfMatchingChoice (const StringArray& choices, const String& text) noexcept
    {
        const auto index = choices.indexOf (text, false);
        return index < 0 ? 0.0f : choicePosition (index, choices.size());
    }
} // namespace

//==============================================================================
QkDawParameter::QkDawParameter (QkParamsManager& m,
                                int paramId,
                                const String& paramName,
                                NormalisableRange<double> paramRange,
                                float defaultRealValue,
                                const String& paramLabel,
                                Category)
    : AudioProcessorParameter (1),
      manager (m),
      id (paramId),
      range (std::move (paramRange)),
      name (paramName),
      label (paramLabel)
{
    setDefaultNormalised (normalisedFromReal (defaultRealValue));
}

QkDawParameter::~QkDawParameter() = default;

void QkDawParameter::setDefaultNormalised (float normalised) noexcept
{
    defaultValue = normalised;
    value.store (normalised);
}

float QkDawParameter::normalisedFromReal (double realValue) const
{
    const auto snapped = range.snapToLegalValue (realValue);
    return jlimit (0.0f, 1.0f, (float) range.convertTo0to1 (snapped));
}

float QkDawParameter::getValue() const
{
    return value.load();
}

void QkDawParameter::setValue (float newValue)
{
    // Hosts may send anything: a non-finite value is dropped, the rest is held to 0..1.
    if (! std::isfinite (newValue))
        return;

    newValue = jlimit (0.0f, 1.0f, newValue);

    if (value.exchange (newValue) != newValue)
        hostWritePending.store (true, std::memory_order_release);
}

bool QkDawParameter::dispatchPendingHostWrite()
{
    if (! hostWritePending.exchange (false, std::memory_order_acq_rel))
        return false;

    const auto realValue = range.convertFrom0to1 ((double) value.load());
    manager.setParamValue (this, id, (float) realValue);
    return true;
}

float QkDawParameter::getDefaultValue() const
{
    return defaultValue;
}

String QkDawParameter::getName (int) const
{
    const SpinLock::ScopedLockType lock (nameLock);
    return name;
}

void QkDawParameter::setName (const String& newName)
{
    const SpinLock::ScopedLockType lock (nameLock);
    name = newName;
}

String QkDawParameter::getLabel() const
{
    return label;
}

AudioProcessorParameter::Category QkDawParameter::getCategory() const
{
    return AudioProcessorParameter::genericParameter;
}

String QkDawParameter::getText (float normalisedValue, int) const
{
    const auto realValue = range.snapToLegalValue (range.convertFrom0to1 ((double) finiteOrZero (normalisedValue)));
    return String (realValue, decimalPlaces);
}

float QkDawParameter::getValueForText (const String& text) const
{
    auto t = text.trimStart();

    if (label.isNotEmpty() && t.endsWith (label))
        t = t.dropLastCharacters (label.length());

    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();

    const auto number = t.initialSectionContainingOnly ("0123456789.,-").replaceCharacter (',', '.').getFloatValue();
    return jlimit (0.0f, 1.0f, (float) range.convertTo0to1 ((double) number));
}

void QkDawParameter::paramValueChanged (int, float newValue)
{
    const auto normalised = normalisedFromReal ((double) newValue);
    value.store (normalised);

    // setValue() finds the value unchanged, so the change never travels back to the model.
    setValueNotifyingHost (normalised);
}

void QkDawParameter::paramGestureChanged (int, bool starting)
{
    if (starting)
        beginChangeGesture();
    else
        endChangeGesture();
}

//==============================================================================
QkDawParameterChoice::QkDawParameterChoice (QkParamsManager& m,
                                            int paramId,
                                            const String& paramName,
                                            StringArray choiceTexts,
                                            int defaultChoiceIndex,
                                            const String& paramLabel,
                                            Category category)
    : QkDawParameter (m,
                      paramId,
                      paramName,
                      NormalisableRange<double> (0.0, (double) jmax (1, choiceTexts.size() - 1), 1.0),
                      (float) defaultChoiceIndex,
                      paramLabel,
                      category),
      choices (std::move (choiceTexts))
{
    setDefaultNormalised (choicePosition (defaultChoiceIndex, choices.size()));
}

String QkDawParameterChoice::getText (float normalisedValue, int) const
{
    const auto index = (int) range.snapToLegalValue (range.convertFrom0to1 ((double) finiteOrZero (normalisedValue)));
    return isPositiveAndBelow (index, choices.size()) ? choices[index] : String();
}

float QkDawParameterChoice::getValueForText (const String& text) const
{
    return positionOfMatchingChoice (choices, text);
}

//==============================================================================
QkDawParameterRangedChoice::QkDawParameterRangedChoice (QkParamsManager& m,
                                                        int paramId,
                                                        const String& paramName,
                                                        NormalisableRange<double> paramRange,
                                                        StringArray choiceTexts,
                                                        float defaultValue,
                                                        const String& paramLabel)
    : QkDawParameter (m, paramId, paramName, std::move (paramRange), defaultValue, paramLabel),
      choices (std::move (choiceTexts))
{
}

String QkDawParameterRangedChoice::getText (float normalisedValue, int) const
{
    const auto n = choices.size();
    const auto index = jlimit (0, jmax (0, n - 1), roundHalfToEven ((double) (n - 1) * (double) finiteOrZero (normalisedValue)));
    return choices[index];
}

float QkDawParameterRangedChoice::getValueForText (const String& text) const
{
    return positionOfMatchingChoice (choices, text);
}

//==============================================================================
QkDawParameterBool::QkDawParameterBool (QkParamsManager& m, int paramId, const String& paramName,
                                        int defaultChoiceIndex, const String& paramLabel)
    : QkDawParameterChoice (m, paramId, paramName, StringArray { "OFF", "ON" }, defaultChoiceIndex, paramLabel)
{
}

//==============================================================================
static StringArray makeSnapshotChoices()
{
    StringArray texts;

    for (int i = 1; i <= 32; ++i)
        texts.add (String (i));

    return texts;
}

QkSnapshotParameter::QkSnapshotParameter (QkParamsManager& m, int paramId, const String& paramName,
                                          int defaultChoiceIndex, const String& paramLabel)
    : QkDawParameterChoice (m, paramId, paramName, makeSnapshotChoices(), defaultChoiceIndex, paramLabel)
{
}

} // namespace juce
