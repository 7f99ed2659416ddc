#pragma once

namespace juce
{

/** The host's view of one automatable parameter of a QkParamsManager.

    Host writes are a single atomic store: setValue() may be called on the audio thread, so it never
    allocates, locks or posts a message. The owning processor polls every adapter from a message-thread
    timer (dispatchPendingHostWrite) once the manager has been told of a write (noteHostWork), and hands the
    latest value to the model with the adapter as source. Changes made in the model by anyone else are reported
    to the host, gestures included; a state restored on a host thread is not (the host already reads its values
    here and must not take them for edits). */
class QkDawParameter : public AudioProcessorParameter,
                       public QkParamsManager::AutomatableParamListener
{
public:
    QkDawParameter (QkParamsManager& manager,
                    int id,
                    const String& name,
                    NormalisableRange<double> range,
                    float defaultValue,
                    const String& label,
                    Category category = AudioProcessorParameter::genericParameter);

    ~QkDawParameter() override;

    // Host side, any thread.
    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    String getName (int maximumStringLength) const override;
    String getLabel() const override;
    String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const String& text) const override;
    Category getCategory() const override;

    // Model side, on the thread that changed the model.
    using QkParamsManager::AutomatableParamListener::paramGestureChanged;
    using QkParamsManager::AutomatableParamListener::paramValueChanged;
    void paramValueChanged (int id, float value) override;
    void paramGestureChanged (int id, bool starting) override;

    /** Called on the message thread: hands a host write that arrived since the last call to the model.
        Returns true when there was one. */
    bool dispatchPendingHostWrite();

    /** Any thread: a state restored on a host thread shows its value here at once, before the model
        holds it; a host write not yet handed to the model is dropped (the state replaces it). Until the
        model has applied that state, other model changes do not move the value: the state overwrites them. */
    void showRestoredValue (double realValue);

    /** Message thread: the model applies a state itself; a value shown for an earlier one is let go. */
    void stopShowingRestoredValue() noexcept { showingRestoredValue.store (false); }

    /** Message thread. The new name is what getName() returns from now on. */
    void setName (const String& newName);

    int getAutomatableId() const noexcept { return id; }
    const NormalisableRange<double>& getRange() const noexcept { return range; }

    /** Any thread: changes whenever a host write (or a restored state shown on a host thread) changes the
        value, so that the audio thread can take host values without waiting for the model. */
    uint32 getHostValueSerial() const noexcept { return hostValueSerial.load (std::memory_order_acquire); }

    /** Real units to the clamped normalised position, snapping first: what the adapter holds for a model
        value. */
    float normalisedFromReal (double realValue) const;

protected:
    /** For derived classes whose default is known only after their own range is set up. */
    void setDefaultNormalised (float normalised) noexcept;

    QkParamsManager& manager;
    const int id;
    const NormalisableRange<double> range;

private:
    /** Host thread, inside showRestoredValue: lets a report to the host that began before the restored
        value was shown end first, so that the restored value is what stays. */
    void waitForReportToEnd() const noexcept;

    std::atomic<float> value{ 0.0f };
    std::atomic<bool> hostWritePending{ false };
    std::atomic<bool> showingRestoredValue{ false };
    std::atomic<bool> reportUnderWay{ false };
    std::atomic<uint32> hostValueSerial{ 0 };
    float defaultValue = 0.0f;

    mutable SpinLock nameLock;
    String name;
    const String label;

    static constexpr int decimalPlaces = 2;

    JUCE_DECLARE_NON_COPYABLE (QkDawParameter)
};

/** A parameter whose real value is an index into a list of texts. */
class QkDawParameterChoice : public QkDawParameter
{
public:
    QkDawParameterChoice (QkParamsManager& manager,
                          int id,
                          const String& name,
                          StringArray choices,
                          int defaultChoiceIndex,
                          const String& label,
                          Category category = AudioProcessorParameter::genericParameter);

    int getNumSteps() const override { return choices.size(); }
    bool isDiscrete() const override { return true; }
    String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const String& text) const override;

    const StringArray& getChoices() const noexcept { return choices; }

protected:
    const StringArray choices;
};

/** A parameter with a numeric range whose legal values are a list of choices at the positions i / (n - 1). */
class QkDawParameterRangedChoice : public QkDawParameter
{
public:
    QkDawParameterRangedChoice (QkParamsManager& manager,
                                int id,
                                const String& name,
                                NormalisableRange<double> range,
                                StringArray choices,
                                float defaultValue,
                                const String& label);

    int getNumSteps() const override { return choices.size(); }
    bool isDiscrete() const override { return true; }
    String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const String& text) const override;

private:
    const StringArray choices;
};

class QkDawParameterBool : public QkDawParameterChoice
{
public:
    QkDawParameterBool (QkParamsManager& manager, int id, const String& name, int defaultChoiceIndex, const String& label);

    bool isBoolean() const override { return true; }
};

class QkSnapshotParameter : public QkDawParameterChoice
{
public:
    QkSnapshotParameter (QkParamsManager& manager, int id, const String& name, int defaultChoiceIndex, const String& label);

    bool isMetaParameter() const override { return true; }
};

} // namespace juce
