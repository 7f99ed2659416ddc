#pragma once

namespace juce
{

/** The host's view of one automatable parameter of a QkParamsManager.

    Host writes are a single atomic store: setValue() may be called on the audio thread, so it never
    allocates, locks or posts a message. The owning processor polls every adapter from a message-thread
    timer (dispatchPendingHostWrite) and hands the latest value to the model with the adapter as source.
    Changes made in the model by anyone else are reported to the host, gestures included. */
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
    using QkParamsManager::AutomatableParamListener::paramValueChanged;
    using QkParamsManager::AutomatableParamListener::paramGestureChanged;
    void paramValueChanged (int id, float value) override;
    void paramGestureChanged (int id, bool starting) override;

    /** Called on the message thread: hands a host write that arrived since the last call to the model.
        Returns true when there was one. */
    bool dispatchPendingHostWrite();

    /** Message thread. The new name is what getName() returns from now on. */
    void setName (const String& newName);

    int getAutomatableId() const noexcept { return id; }
    const NormalisableRange<double>& getRange() const noexcept { return range; }

protected:
    /** For derived classes whose default is known only after their own range is set up. */
    void setDefaultNormalised (float normalised) noexcept;

    /** Real units to the clamped normalised position, snapping first. */
    float normalisedFromReal (double realValue) const;

    QkParamsManager& manager;
    const int id;
    const NormalisableRange<double> range;

private:
    std::atomic<float> value { 0.0f };
    std::atomic<bool> hostWritePending { false };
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
