/*
 * Unit tests for ZVEq_ParamBinding, run against the parameter model of a real plugin instance. A
 * LoggingWidget registers as an automatable-parameter listener and logs each value and gesture
 * call it gets, so a test can compare what the widget hears with what a GestureLog records for the
 * model's other listeners. The tests drive the binding through bind, value writes, gesture begin
 * and end, unbind and applyModelChange. They check listener counts and order, echo detection, an
 * out-of-range id and the hint published on hover.
 */
#include <gtest/gtest.h>

#include "controls/ZVEq_ParamBinding.h"
#include "plugin/Main.h"
#include "support/ControlTestSupport.h"

#include <functional>

using namespace ParamData;
using Binding = ZVEq_ParamBinding;
using Events = std::vector<std::string>;

namespace
{
/** A widget as the controls are built: the model's listener, hinted, holding a binding. It logs what the
    model tells it. */
class LoggingWidget : public juce::Qk_ComponentWithHint<juce::Component>,
                      public juce::QkParamsManager::AutomatableParamListener
{
public:
    // The binding gets the widget itself, so binding can register the widget as the parameter's
    // listener; a binding built without one adds no listener, as the last table case checks.
    // OwnWrites decides whether the widget hears its own writes back.
    explicit LoggingWidget (Binding::OwnWrites ownWrites)
        : binding (*this, ownWrites) {}

    using juce::QkParamsManager::AutomatableParamListener::paramGestureChanged;
    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;

    void paramValueChanged (int, float value) override
    {
        // juce::String prints 1.0f as "1" and 2.0f as "2", which gives the "set 1" and "set 2"
        // strings the tests expect.
        heard.push_back ("set " + juce::String (value).toStdString());
    }

    void paramGestureChanged (int, bool starting) override { heard.push_back (starting ? "begin" : "end"); }

    Events heard;
    // Destroying the widget also drops its registration: the parameter loses one listener, as the
    // registration test checks.
    Binding binding;
};

class ParamBindingTest : public ::testing::Test
{
protected:
    ZVEqPluginInstance processor;
    ZVEqParamsManager& model{ *processor.paramsManager };
};

// One row of the table test: act runs on the bound binding, othersHear is what GestureLog records
// for the other listeners, and widgetHears is what the widget logged.
struct WriteCase
{
    const char* name;
    Binding::OwnWrites ownWrites;
    std::function<void (Binding&)> act;
    Events othersHear;
    Events widgetHears;
    bool widgetListens = true; // false: a binding made without the widget, which only writes
};
} // namespace

TEST_F (ParamBindingTest, GesturesAndEchoesReachTheRightListeners)
{
    using O = Binding::OwnWrites;
    const Events gesture{ "begin", "set 1", "end" };

    // For example, "unbinding closes the gestures left open" makes two begins and then unbinds,
    // yet the others hear only one begin and one end, and the write after unbinding reaches no
    // one.
    const WriteCase cases[] = {
        { "whole gesture, own writes not heard", O::notHeard, [] (Binding& b)
          { b.setValueInGesture (1.0f); },
          gesture,
          {} },
        { "whole gesture, own writes heard", O::heard, [] (Binding& b)
          { b.setValueInGesture (1.0f); },
          gesture,
          gesture },
        { "begin, set, end in steps", O::notHeard, [] (Binding& b)
          {
              b.beginGesture();
              b.setValue (1.0f);
              b.endGesture(); },
          gesture,
          {} },
        { "writes while applying a model change are dropped", O::notHeard, [] (Binding& b)
          {
              // Held until the lambda returns, so the write after it is dropped for every
              // listener, the model's other listeners included.
              const auto fromModel = b.applyModelChange();
              b.setValueInGesture (1.0f); },
          {},
          {} },
        { "an end the model is owed still goes out inside a model change", O::notHeard, [] (Binding& b)
          {
              b.beginGesture();
              // The begin already went out before the model change, so its end is still sent,
              // while the value written in between is dropped.
              const auto fromModel = b.applyModelChange();
              b.setValue (1.0f);
              b.endGesture(); },
          { "begin", "end" },
          {} },
        { "an end without a begin is dropped", O::notHeard, [] (Binding& b)
          {
              // An end with no open gesture sends nothing, and the plain setValue after it still
              // reaches the others as a bare "set 1" with no gesture around it.
              b.endGesture();
              b.setValue (1.0f); },
          { "set 1" },
          {} },
        { "unbinding closes the gestures left open", O::notHeard, [] (Binding& b)
          {
              b.beginGesture();
              b.beginGesture();
              b.unbind();
              b.setValueInGesture (1.0f); },
          { "begin", "end" },
          {} },
        { "binding again to the same id keeps the gesture open", O::notHeard, [] (Binding& b)
          {
              b.beginGesture();
              // Rebinding to the same id keeps the open gesture, so the later set and end complete
              // one begin, set, end sequence.
              b.bind (*b.getModel(), b.getId(), juce::QkParamsManager::noInitialValue);
              b.setValue (1.0f);
              b.endGesture(); },
          gesture,
          {} },
        { "a binding that only writes registers nothing and writes with no source", O::heard, [] (Binding& b)
          { b.setValueInGesture (1.0f); },
          gesture,
          {},
          false },
    };

    for (const auto& c : cases)
    {
        // Each case starts from 0, so its write of 1 is a change of value.
        model.setParamValue (nullptr, VALVE_ENGAGE, 0.0f);
        LoggingWidget widget (c.ownWrites);
        Binding writerOnly;
        auto& binding = c.widgetListens ? widget.binding : writerOnly;

        const auto& listeners = model.getAutomatableParameter (VALVE_ENGAGE)->listeners;
        const auto listenersBefore = listeners.size();
        binding.bind (model, VALVE_ENGAGE, juce::QkParamsManager::noInitialValue);
        EXPECT_EQ (listeners.size() - listenersBefore, c.widgetListens ? 1 : 0) << c.name;
        // Started after bind, so the log holds only what act sends.
        qktest::GestureLog others (model, VALVE_ENGAGE);

        c.act (binding);

        EXPECT_EQ (others.take(), c.othersHear) << c.name;
        EXPECT_EQ (widget.heard, c.widgetHears) << c.name;
        // Every case must leave no gesture open in the model, including the cases that drop an end
        // or unbind.
        EXPECT_EQ (model.getGestureDepth (VALVE_ENGAGE), 0) << c.name;
    }
}

TEST_F (ParamBindingTest, AValueTheModelAlreadyHoldsIsAnEcho)
{
    LoggingWidget widget (Binding::OwnWrites::notHeard);
    EXPECT_FALSE (widget.binding.isEcho (0.0f)) << "unbound";

    widget.binding.bind (model, VALVE_ENGAGE, juce::QkParamsManager::noInitialValue);
    model.setParamValue (nullptr, VALVE_ENGAGE, 1.0f);

    struct
    {
        float value;
        bool echo;
    } const cases[] = { { 1.0f, true }, { 0.6f, true }, { 0.0f, false }, { 0.4f, false } };

    // With the model at 1, the values 1 and 0.6 count as echoes of it, while 0 and 0.4 do not.
    for (const auto& c : cases)
        EXPECT_EQ (widget.binding.isEcho (c.value), c.echo) << c.value;

    const auto fromModel = widget.binding.applyModelChange();
    // While the guard lives, isEcho returns true for any value, even one the model does not hold.
    EXPECT_TRUE (widget.binding.isEcho (0.0f)) << "anything is an echo while a model change is applied";
}

TEST_F (ParamBindingTest, RegistrationFollowsTheBindingAndEndsWithIt)
{
    model.setParamValue (nullptr, GAIN_CH1, 2.0f);
    auto widget = std::make_unique<LoggingWidget> (Binding::OwnWrites::notHeard);

    // sendInitialValue reports the current value 2 to the widget at once, and getValue reads the
    // same 2 back.
    widget->binding.bind (model, GAIN_CH1, juce::QkParamsManager::sendInitialValue);
    EXPECT_EQ (widget->heard, Events{ "set 2" });
    EXPECT_FLOAT_EQ (widget->binding.getValue(), 2.0f);

    // Binding to another id leaves the first; binding again to the same id registers once.
    widget->binding.bind (model, GAIN_CH2, juce::QkParamsManager::noInitialValue);
    // A second bind to GAIN_CH2 adds no second registration: the widget hears the GAIN_CH2 write
    // once and the GAIN_CH1 write not at all.
    widget->binding.bind (model, GAIN_CH2, juce::QkParamsManager::noInitialValue);
    widget->heard.clear();
    model.setParamValue (nullptr, GAIN_CH1, 3.0f);
    model.setParamValue (nullptr, GAIN_CH2, 4.0f);
    EXPECT_EQ (widget->heard, Events{ "set 4" });

    const auto listeners = model.getAutomatableParameter (GAIN_CH2)->listeners.size();
    widget.reset();
    EXPECT_EQ (model.getAutomatableParameter (GAIN_CH2)->listeners.size(), listeners - 1);
}

TEST_F (ParamBindingTest, BindingAgainToTheSameIdKeepsItsPlaceAndReportsTheValue)
{
    LoggingWidget first (Binding::OwnWrites::notHeard), second (Binding::OwnWrites::notHeard);
    first.binding.bind (model, GAIN_CH1, juce::QkParamsManager::noInitialValue);
    second.binding.bind (model, GAIN_CH1, juce::QkParamsManager::noInitialValue);

    model.setParamValue (nullptr, GAIN_CH1, 2.0f);
    first.heard.clear();

    // Rebinding with sendInitialValue reports 2 again, yet first stays ahead of second in the
    // listener list.
    first.binding.bind (model, GAIN_CH1, juce::QkParamsManager::sendInitialValue);

    EXPECT_EQ (first.heard, Events{ "set 2" });
    const auto& listeners = model.getAutomatableParameter (GAIN_CH1)->listeners;
    const auto place = listeners.indexOf (&first);
    EXPECT_TRUE (place >= 0 && place < listeners.indexOf (&second)) << "still heard before the widget bound after it";
}

TEST_F (ParamBindingTest, AnIdOutsideTheTableWritesNothing)
{
    LoggingWidget widget (Binding::OwnWrites::notHeard);
    // getNumAutomatableParams is one past the last valid id, so the binding stays unbound, reads 0
    // and writes and reports nothing.
    widget.binding.bind (model, model.getNumAutomatableParams(), juce::QkParamsManager::sendInitialValue);

    EXPECT_FALSE (widget.binding.isBound());
    widget.binding.setValueInGesture (1.0f); // must not reach any record
    EXPECT_TRUE (widget.heard.empty());
    EXPECT_EQ (widget.binding.getValue(), 0.0f);
}

TEST_F (ParamBindingTest, HoveringPublishesTheBoundId)
{
    LoggingWidget widget (Binding::OwnWrites::notHeard);
    // Publishing before bind leaves hintCallback empty.
    widget.binding.publishHint (widget);
    EXPECT_FALSE (widget.hintCallback) << "nothing to publish while unbound";

    widget.binding.bind (model, LO_CUT_CH2, juce::QkParamsManager::noInitialValue);
    widget.binding.publishHint (widget);
    // The widget needs a size for mouseAtCentre to give a point inside it.
    widget.setBounds (0, 0, 10, 10);

    widget.mouseEnter (qktest::mouseAtCentre (widget));
    // Entering writes the bound id into AUTOMATABLE_PARAM_ID, and leaving sets it back to -1.
    EXPECT_EQ ((int) model.getNonAutomatableParamValue (AUTOMATABLE_PARAM_ID), LO_CUT_CH2);
    widget.mouseExit (qktest::mouseAtCentre (widget));
    EXPECT_EQ ((int) model.getNonAutomatableParamValue (AUTOMATABLE_PARAM_ID), -1);
}
