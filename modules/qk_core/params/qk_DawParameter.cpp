namespace juce
{

namespace
{
    // Halves go to the even neighbour, as the host-facing texts expect.
    int roundHalfToEven (double x) noexcept
    {
        return (int) std::nearbyint (x);
    }

    // Hosts may ask for the text of any position: a non-finite one reads as the start of the range, and
    // the others are held to 0..1 before the range (which asserts on anything outside) converts them.
    float heldPosition (float v) noexcept
    {
        return std::isfinite (v) ? jlimit (0.0f, 1.0f, v) : 0.0f;
    }

    // The same for a value in real units: held to the range, a NaN reading as its start.
    double heldToRange (const NormalisableRange<double>& range, double v) noexcept
    {
        return std::isnan (v) ? range.start : jlimit (range.start, range.end, v);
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
    : AudioProcessorParameter (1), manager (m), id (paramId), range (std::move (paramRange)), name (paramName), label (paramLabel)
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
    const auto snapped = heldToRange (range, range.snapToLegalValue (heldToRange (range, realValue)));
    return jlimit (0.0f, 1.0f, (float) range.convertTo0to1 (snapped));
}

float QkDawParameter::getValue() const
{
    return value.load();
}

void QkDawParameter::setValue (float newValue)
{
    // Hosts may send anything: a non-finite value is dropped, the rest is held to 0..1.
    if (!std::isfinite (newValue))
        return;

    newValue = jlimit (0.0f, 1.0f, newValue);

    if (value.exchange (newValue) != newValue)
    {
        hostValueSerial.fetch_add (1, std::memory_order_acq_rel);
        hostWritePending.store (true, std::memory_order_release);
        manager.noteHostWork();
    }
}

bool QkDawParameter::dispatchPendingHostWrite()
{
    if (!hostWritePending.exchange (false, std::memory_order_acq_rel))
        return false;

    const auto realValue = range.convertFrom0to1 ((double) value.load());
    manager.setParamValue (this, id, (float) realValue);
    return true;
}

void QkDawParameter::showRestoredValue (double realValue)
{
    showingRestoredValue.store (true);
    waitForReportToEnd();
    hostWritePending.store (false, std::memory_order_release);
    value.store (normalisedFromReal (realValue));
    hostValueSerial.fetch_add (1, std::memory_order_acq_rel);
    manager.noteHostWork();
}

void QkDawParameter::waitForReportToEnd() const noexcept
{
    // A report takes microseconds. The wait is bounded all the same, for a host that holds up our report
    // (inside its own performEdit) while it restores: the restored value is then shown without waiting.
    const auto deadline = Time::getMillisecondCounterHiRes() + 100.0;

    while (reportUnderWay.load() && Time::getMillisecondCounterHiRes() < deadline)
        Thread::yield();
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
    const auto realValue = range.snapToLegalValue (range.convertFrom0to1 ((double) heldPosition (normalisedValue)));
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
    return jlimit (0.0f, 1.0f, (float) range.convertTo0to1 (heldToRange (range, (double) number)));
}

void QkDawParameter::paramValueChanged (int, float newValue)
{
    // A state the host restored: the value is already shown, and the host reads it back itself (getValue, the
    // controller's own update). Reported, it would reach the host as an edit it never made. A host write made
    // since the value was shown stays and reaches the model next.
    if (manager.isAlreadyShownWriteActive())
    {
        showingRestoredValue.store (false);
        return;
    }

    // A state shown on a host thread meanwhile wins over this report: either the report sees it and is not
    // made, or the host thread sees the report under way and shows its value after the report has ended.
    reportUnderWay.store (true);

    if (showingRestoredValue.load())
    {
        reportUnderWay.store (false);
        return;
    }

    const auto normalised = normalisedFromReal ((double) newValue);
    value.store (normalised);

    // setValue() finds the value unchanged, so the change never travels back to the model.
    manager.getProcessor().reportToHost ([this, normalised]
                                         { setValueNotifyingHost (normalised); });

    reportUnderWay.store (false);
}

void QkDawParameter::paramGestureChanged (int, bool starting)
{
    // A restored state is no gesture of the user's.
    if (manager.isAlreadyShownWriteActive())
        return;

    manager.getProcessor().reportToHost ([this, starting]
                                         {
                                             if (starting)
                                                 beginChangeGesture();
                                             else
                                                 endChangeGesture(); });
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
                      category)
    , choices (std::move (choiceTexts))
{
    setDefaultNormalised (choicePosition (defaultChoiceIndex, choices.size()));
}

String QkDawParameterChoice::getText (float normalisedValue, int) const
{
    const auto index = (int) range.snapToLegalValue (range.convertFrom0to1 ((double) heldPosition (normalisedValue)));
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
                                                        float defaultPlainValue,
                                                        const String& paramLabel)
    : QkDawParameter (m, paramId, paramName, std::move (paramRange), defaultPlainValue, paramLabel), choices (std::move (choiceTexts))
{
}

String QkDawParameterRangedChoice::getText (float normalisedValue, int) const
{
    const auto n = choices.size();
    const auto index = jlimit (0, jmax (0, n - 1), roundHalfToEven ((double) (n - 1) * (double) heldPosition (normalisedValue)));
    return choices[index];
}

float QkDawParameterRangedChoice::getValueForText (const String& text) const
{
    return positionOfMatchingChoice (choices, text);
}

//==============================================================================
QkDawParameterBool::QkDawParameterBool (QkParamsManager& m, int paramId, const String& paramName, int defaultChoiceIndex, const String& paramLabel)
    : QkDawParameterChoice (m, paramId, paramName, StringArray{ "OFF", "ON" }, defaultChoiceIndex, paramLabel)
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

QkSnapshotParameter::QkSnapshotParameter (QkParamsManager& m, int paramId, const String& paramName, int defaultChoiceIndex, const String& paramLabel)
    : QkDawParameterChoice (m, paramId, paramName, makeSnapshotChoices(), defaultChoiceIndex, paramLabel)
{
}

} // namespace juce
