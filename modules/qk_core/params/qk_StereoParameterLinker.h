#pragma once

namespace juce
{

/** Mirrors the changes of one channel pair onto the other channel while the link parameter is on.

    Only changes made inside the plug-in are mirrored: a value that comes from the host's automation or
    from the hardware unit stays on its own channel, and nothing is mirrored while a writer that sets both
    channels itself is at work (QkParamsManager::ScopedUnmirroredWrite). The mirror is applied on the
    message thread in a later turn of the message loop, with the linker as the source, so it is never
    mirrored back. A gesture begin that was mirrored always gets its mirrored end, even when the link goes
    off before the gesture ends, so the partner is never left touched in the host. */
class QkStereoParameterLinker : public ActionListener,
                                public ActionBroadcaster,
                                public QkParamsManager::AutomatableParamListener
{
public:
    QkStereoParameterLinker (QkParamsManager& manager, int firstId, int secondId, int linkId);
    ~QkStereoParameterLinker() override;

    /** Message thread: applies one mirrored change. */
    void actionListenerCallback (const String& message) override;

    using QkParamsManager::AutomatableParamListener::paramGestureChanged;
    using QkParamsManager::AutomatableParamListener::paramValueChanged;

    /** Called on the message thread, where the model changes. */
    void paramValueChanged (AutomatableParamListener* source, int id, float value) override;
    void paramGestureChanged (AutomatableParamListener* source, int id, bool starting) override;

    bool isLinked() const noexcept { return linked.load (std::memory_order_relaxed) && manager.channelsMayMirror(); }
    int getFirstId() const noexcept { return firstId; }
    int getSecondId() const noexcept { return secondId; }

    enum MessageKind
    {
        valueChange = 1,
        gestureBegin = 2,
        gestureEnd = 3
    };

    /** The text of one mirror message. The value is written with enough digits to come back as the
        same float. */
    static String makeMessage (MessageKind kind, int partnerId, float value);

    /** True for the sources whose values are not mirrored: host and hardware adapters (HidAutomatableParameter,
        declared with the USB HID layer of this module). */
    static bool isOutsideSource (AutomatableParamListener* source);

private:
    int partnerOf (int id) const noexcept;

    /** 0 for the first id, 1 for the second, -1 for any other. */
    int slotOf (int id) const noexcept;

    QkParamsManager& manager;
    const int linkId;
    const int firstId;
    const int secondId;
    std::atomic<bool> linked{ false };

    // Mirrored gestures still open, per target id (first, second): begins posted whose end is not yet
    // posted, and begins applied whose end is not yet applied. Message thread only.
    int beginsSent[2] = {};
    int beginsApplied[2] = {};

    JUCE_DECLARE_NON_COPYABLE (QkStereoParameterLinker)
};

} // namespace juce
