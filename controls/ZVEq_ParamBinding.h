#pragma once

#include <qk_core/qk_core.h>

/** What ties a widget to one automatable parameter of the model: the id, the model, the listener
    registration, the echo rule, the gesture calls and the hover hint. A widget holds one as a member, so its
    own class hierarchy stays as it is; the widget stays the model's listener and the binding registers it.

    How a widget uses it:

    @code
    class MyKnob : public juce::Qk_ComponentWithHint<juce::Slider>,
                   public juce::QkParamsManager::AutomatableParamListener
    {
    public:
        void bindTo (juce::QkParamsManager& model, int id)
        {
            binding.bind (model, id, juce::QkParamsManager::noInitialValue); // or sendInitialValue
            binding.publishHint (*this);                                      // hovering names the id
            onDragStart = [this] { binding.beginGesture(); };
            onValueChange = [this] { binding.setValue ((float) getValue()); };
            onDragEnd = [this] { binding.endGesture(); };
        }

        // A change from anywhere but this widget: the display follows, and anything the display's own
        // notifications try to write meanwhile is dropped, so the model never hears its change echoed back.
        void paramValueChanged (int, float value) override
        {
            const auto fromModel = binding.applyModelChange();
            setValue (value, juce::sendNotificationSync);
        }

        void mouseDoubleClick (const juce::MouseEvent&) override { binding.setValueInGesture (0.0f); }

    private:
        ZVEq_ParamBinding binding { *this };  // its destructor leaves the listener list
    };
    @endcode

    Writes carry the widget as their source, so the model does not call the widget back for them; a widget that
    redraws from the model's notification of its own write (the valve lamp) asks for OwnWrites::heard and writes
    with no source. A widget whose display notifies it of every change, a toggle button's click for one, asks
    isEcho first: a value the model already holds came from the model, and writing it back would open a gesture
    the user never made.

    A widget that writes an id without listening to it, a chart handle whose part node hears the band's ids
    and reports them to it, holds a binding made without a widget: binding it registers nothing, and its
    writes carry no source.

    Gestures the binding opened and did not close are closed when it is unbound or destroyed, so a widget that
    goes away in the middle of a press never leaves the host's gesture open. Message thread only. */
class ZVEq_ParamBinding
{
public:
    using Listener = juce::QkParamsManager::AutomatableParamListener;

    enum class OwnWrites
    {
        notHeard, // writes carry the widget as source: the model does not tell it about them
        heard     // writes carry no source: the widget hears them like any other change
    };

    explicit ZVEq_ParamBinding (Listener& widget, OwnWrites ownWrites = OwnWrites::notHeard) noexcept;

    /** For a widget that writes the id but does not listen to it: nothing is registered, writes carry no
        source. */
    ZVEq_ParamBinding() noexcept;

    ~ZVEq_ParamBinding();

    /** Registers the widget for the id after leaving any earlier id. With sendInitialValue the widget hears
        the current value at once, with no source. Binding again to the id already bound registers nothing
        more: the widget keeps its place among the id's listeners and its open gestures stay open, as when
        a listener registers again with the model. An id outside the model's table is kept, so the widget
        can still name it, but nothing is registered or written. */
    void bind (juce::QkParamsManager& model, int id, juce::QkParamsManager::ListenerInitState initial);

    /** Closes the gestures still open and leaves the listener list. */
    void unbind();

    bool isBound() const noexcept;
    int getId() const noexcept { return paramId; }
    juce::QkParamsManager* getModel() const noexcept { return model; }

    /** The model's current value, 0 while unbound. */
    float getValue() const;

    /** True when writing value would only echo the model: it already holds it (both rounded to whole steps,
        the resolution of the switches and buttons), or a model change is being applied. */
    bool isEcho (float value) const;

    /** While the returned object lives the widget is applying a change that came from the model: every
        write and gesture through this binding is dropped. Nests. */
    class ModelChangeScope
    {
    public:
        explicit ModelChangeScope (ZVEq_ParamBinding& b) noexcept
            : binding (&b) { ++binding->modelChangeDepth; }
        ModelChangeScope (ModelChangeScope&& other) noexcept
            : binding (std::exchange (other.binding, nullptr)) {}
        ~ModelChangeScope()
        {
            if (binding != nullptr)
                --binding->modelChangeDepth;
        }

    private:
        ZVEq_ParamBinding* binding;
        JUCE_DECLARE_NON_COPYABLE (ModelChangeScope)
    };

    [[nodiscard]] ModelChangeScope applyModelChange() noexcept { return ModelChangeScope (*this); }
    bool isApplyingModelChange() const noexcept { return modelChangeDepth > 0; }

    void beginGesture();
    void setValue (float value);

    /** Ends one gesture this binding began; an end without a begin does nothing. */
    void endGesture();

    /** A whole gesture in one call: begin, set, end. */
    void setValueInGesture (float value);

    /** Hovering the widget writes the bound id into AUTOMATABLE PARAM ID (the hint bar's), leaving writes -1.
        Does nothing while unbound or for an id below 0. */
    template <class ComponentClass>
    void publishHint (juce::Qk_ComponentWithHint<ComponentClass>& widget) const
    {
        if (model != nullptr && paramId >= 0)
            widget.setHintParamId (*model, hintParamId(), paramId);
    }

private:
    static int hintParamId() noexcept;
    bool canWrite() const noexcept { return isBound() && modelChangeDepth == 0; }
    Listener* source() const noexcept { return ownWrites == OwnWrites::heard ? nullptr : listener; }

    Listener* const listener; // null for a binding that only writes
    const OwnWrites ownWrites;
    juce::QkParamsManager* model = nullptr;
    int paramId = -1;
    int openGestures = 0;
    int modelChangeDepth = 0;

    JUCE_DECLARE_NON_COPYABLE (ZVEq_ParamBinding)
};
