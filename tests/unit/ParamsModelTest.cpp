/*
 * Tests the runtime parameter model that a plugin instance owns: stored values, listener lists for
 * automatable and non-automatable parameters, gesture depth, and what happens when listeners
 * change the lists while a notification walk is in progress. Each test gets a fresh processor
 * through the fixture and reaches its manager through the model reference. Tests register
 * recording listeners, drive changes through the set and gesture methods, and compare what
 * arrived. Every listener is removed again before the test ends so that the model holds no pointer
 * to a destroyed stack object.
 */
#include <gtest/gtest.h>

#include "plugin/Main.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

using namespace ParamData;
using Manager = juce::QkParamsManager;

namespace
{
// One recorded notification. For gestures, value holds 1 for a start and 0 for an end.
struct Call
{
    // Null for records made by the source-less overload.
    Manager::AutomatableParamListener* source;
    int id;
    float value;
};

/** Records every notification, with the source as the model passed it. */
struct RecordingListener : Manager::AutomatableParamListener
{
    using Manager::AutomatableParamListener::paramGestureChanged;

    // Records the sourced call and passes it on to the base class, so any call the base forwards
    // also shows up in values.
    void paramValueChanged (AutomatableParamListener* source, int id, float value) override
    {
        sourcedValues.push_back ({ source, id, value });
        AutomatableParamListener::paramValueChanged (source, id, value);
    }

    // Reached only through the base class's sourced handler, so values holds what survived the
    // base's filtering.
    void paramValueChanged (int id, float value) override { values.push_back ({ nullptr, id, value }); }

    // Stores the gesture flag as 1.0f or 0.0f so that gestures fit the same Call record as values.
    void paramGestureChanged (AutomatableParamListener* source, int id, bool starting) override
    {
        gestures.push_back ({ source, id, starting ? 1.0f : 0.0f });
        AutomatableParamListener::paramGestureChanged (source, id, starting);
    }

    // sourcedValues holds every sourced call, values holds what reached the source-less form, and
    // gestures holds gesture starts and ends.
    std::vector<Call> sourcedValues, values, gestures;
};

// Records every non-automatable change as an id/value pair.
struct RecordingNaListener : Manager::NonAutomatableParamListener
{
    void nonAutomatableParamValueChanged (int id, juce::var value) override { calls.emplace_back (id, value); }
    std::vector<std::pair<int, juce::var>> calls;
};

// Each test constructs its own processor, so values start at the defaults and listener lists start
// empty.
struct ParamsModel : ::testing::Test
{
    ZVEqPluginInstance processor;
    // Declared after processor, so it is bound only once paramsManager exists; it stays valid for
    // the fixture's lifetime.
    Manager& model = *processor.paramsManager;

    // A channel id that nothing else in the product reacts to.
    static constexpr int id = LO_BOOST_CH1;
    // The non-automatable id that every setting walk and registration in these tests targets.
    static constexpr int naId = HINT_DESCRIPTION;
};
} // namespace

TEST_F (ParamsModel, EqualValueNotifiesAgainAndListenersSkipOnlyTheirOwnChanges)
{
    RecordingListener a, b;
    // noInitialValue keeps registration itself silent, so the counts below come only from the set
    // calls.
    model.addParamListener (&a, id, Manager::noInitialValue);
    model.addParamListener (&b, id, Manager::noInitialValue);

    model.setParamValue (&a, id, 3.0f);
    // The same value set twice: b is told both times, so the model does not filter out unchanged
    // values.
    model.setParamValue (&a, id, 3.0f);
    EXPECT_TRUE (a.values.empty()) << "a listener never hears its own change";
    EXPECT_EQ (b.values.size(), 2u) << "an unchanged value is told again";

    // A null source matches no listener, so both a and b hear it.
    model.setParamValue (nullptr, id, 4.0f);
    ASSERT_EQ (a.values.size(), 1u) << "a null source is heard by everyone";
    EXPECT_FLOAT_EQ (a.values[0].value, 4.0f);
    EXPECT_FLOAT_EQ (model.getParamValue (id), 4.0f);

    // Removal before the locals die, since the fixture's model outlives them only until teardown.
    model.removeParamListener (&a, id);
    model.removeParamListener (&b, id);
}

// The setting's source must be skipped whether it sits at the front, in the middle or at the end
// of the list.
TEST_F (ParamsModel, NonAutomatableSourceIsSkippedWhereverItIsRegistered)
{
    RecordingNaListener first, middle, last;

    for (auto* l : { &first, &middle, &last })
        model.addNonAutomatableParamListener (l, naId, Manager::noInitialValue);

    // The string converts to juce::var; first and last each get one call carrying it.
    model.setNonAutomatableParamValue (&middle, naId, "hello");

    EXPECT_EQ (first.calls.size(), 1u);
    EXPECT_TRUE (middle.calls.empty());
    ASSERT_EQ (last.calls.size(), 1u);
    EXPECT_EQ (last.calls[0].second.toString(), "hello");

    for (auto* l : { &first, &middle, &last })
        model.removeNonAutomatableParamListener (l, naId);
}

// Gestures are counted by depth: only the begin that raises it from 0 and the end that brings it
// back to 0 are passed on, each with the source that caused it.
TEST_F (ParamsModel, OverlappingGesturesAreToldAsOne)
{
    RecordingListener l, s1, s2;
    model.addParamListener (&l, id, Manager::noInitialValue);

    model.beginParamGesture (&s1, id);
    model.beginParamGesture (&s2, id);
    model.endParamGesture (&s1, id);
    model.endParamGesture (&s2, id);

    // s2's begin and s1's end change the depth only between 1 and 2, so listeners are not told.
    ASSERT_EQ (l.gestures.size(), 2u);
    EXPECT_EQ (l.gestures[0].source, &s1);
    EXPECT_EQ (l.gestures[0].value, 1.0f);
    EXPECT_EQ (l.gestures[1].source, &s2);
    EXPECT_EQ (l.gestures[1].value, 0.0f);
    EXPECT_EQ (model.getGestureDepth (id), 0);

    // An unmatched end goes to -1 silently, and the next begin only brings it back to 0.
    model.endParamGesture (nullptr, id);
    EXPECT_EQ (model.getGestureDepth (id), -1);
    model.beginParamGesture (nullptr, id);
    EXPECT_EQ (model.getGestureDepth (id), 0);
    // Neither the unmatched end nor the begin that returns to 0 notified anything.
    EXPECT_EQ (l.gestures.size(), 2u);

    model.removeParamListener (&l, id);
}

TEST_F (ParamsModel, RegisteringTwiceKeepsOneEntryAndStillSendsTheValue)
{
    RecordingListener l;
    // Set before registering, so the initial value sent on registration is 7.
    model.setParamValue (nullptr, id, 7.0f);

    model.addParamListener (&l, id, Manager::sendInitialValue);
    model.addParamListener (&l, id, Manager::sendInitialValue);
    // Each registration sends the initial value, even for a listener already in the list.
    ASSERT_EQ (l.sourcedValues.size(), 2u);
    // The initial value arrives with a null source, so the listener's own filtering does not drop
    // it.
    EXPECT_EQ (l.sourcedValues[1].source, nullptr);
    EXPECT_EQ (l.values.size(), 2u) << "the initial value reaches the source-less form";

    model.setParamValue (nullptr, id, 1.0f);
    // After registering twice, one change reaches the listener only once, so the list holds no
    // duplicate entry.
    EXPECT_EQ (l.values.size(), 3u) << "one registration, one call";

    model.removeParamListener (&l, id);
    model.setParamValue (nullptr, id, 2.0f);
    EXPECT_EQ (l.values.size(), 3u);
}

TEST_F (ParamsModel, IdsOutsideTheTablesAreIgnored)
{
    RecordingListener l;
    RecordingNaListener n;

    // -1 and one past the end bracket the table; every call must be a silent no-op on these ids.
    for (int bad : { -1, numAutomatableParams })
    {
        model.addParamListener (&l, bad, Manager::sendInitialValue);
        model.setParamValue (nullptr, bad, 1.0f);
        model.beginParamGesture (nullptr, bad);
        model.endParamGesture (nullptr, bad);
        model.removeParamListener (&l, bad);
        // Reading an automatable id outside the table returns 0.
        EXPECT_EQ (model.getParamValue (bad), 0.0f);
    }

    for (int bad : { -1, numNonAutomatableParams })
    {
        model.addNonAutomatableParamListener (&n, bad, Manager::sendInitialValue);
        model.setNonAutomatableParamValue (nullptr, bad, 5);
        // Reading a non-automatable id outside the table returns an int var of -1, not a void var.
        const auto v = model.getNonAutomatableParamValue (bad);
        EXPECT_TRUE (v.isInt());
        EXPECT_EQ ((int) v, -1);
    }

    EXPECT_TRUE (l.sourcedValues.empty());
    EXPECT_TRUE (l.gestures.empty());
    EXPECT_TRUE (n.calls.empty());
}

// A listener that writes back during a walk triggers a nested walk, which runs to completion
// before the outer walk resumes.
TEST_F (ParamsModel, ReentrantChangeIsWhatLaterListenersSee)
{
    struct Resetter : Manager::AutomatableParamListener
    {
        using Manager::AutomatableParamListener::paramGestureChanged;
        using Manager::AutomatableParamListener::paramValueChanged;

        explicit Resetter (Manager& m)
            : model (m) {}
        // Resetter overrides only the source-less form and reaches it through the base's sourced
        // handler. Trace: 9 arrives, exceeds 5, and 5 is written with Resetter as source, so the
        // nested walk skips Resetter and gives "after" 5.
        void paramValueChanged (int changedId, float value) override
        {
            // Even if Resetter were called back with 5, 5 > 5 is false, so no further write
            // happens.
            if (value > 5.0f)
                model.setParamValue (this, changedId, 5.0f);
        }
        Manager& model;
    } resetter (model);

    RecordingListener after;
    model.addParamListener (&resetter, id, Manager::noInitialValue);
    model.addParamListener (&after, id, Manager::noInitialValue);

    model.setParamValue (nullptr, id, 9.0f);

    // Depth first: the inner write (5) reaches "after" first, then the outer walk goes on with the stored value.
    ASSERT_EQ (after.values.size(), 2u);
    // Both calls see 5: the outer walk passes on the stored value, not the 9 that started it.
    EXPECT_FLOAT_EQ (after.values[0].value, 5.0f);
    EXPECT_FLOAT_EQ (after.values[1].value, 5.0f);
    EXPECT_FLOAT_EQ (model.getParamValue (id), 5.0f);

    model.removeParamListener (&resetter, id);
    model.removeParamListener (&after, id);
}

// A fresh model holds the vocabulary defaults, and each non-automatable default has its own var
// type.
TEST_F (ParamsModel, StartsWithTheVocabularyDefaults)
{
    for (int i = 0; i < numAutomatableParams; ++i)
        EXPECT_FLOAT_EQ (model.getParamValue (i), automatableDefault[i]) << paramName[i];

    EXPECT_TRUE (model.getNonAutomatableParamValue (CONNECTED_DEV_SN).isInt64());
    EXPECT_TRUE (model.getNonAutomatableParamValue (SCALE_FACTOR).isDouble());
    EXPECT_EQ (model.getNonAutomatableParamValue (SELECTED_PRESET).toString(), "Default");
    // MOUSE_OVER_PARAM starts at the lowest int.
    EXPECT_EQ ((int) model.getNonAutomatableParamValue (MOUSE_OVER_PARAM), std::numeric_limits<int>::min());
    // The default is a three-element array.
    EXPECT_EQ (model.getNonAutomatableParamValue (HANDLE_XYQ_DRAG_HI_BOOST_LEFT).size(), 3);
    EXPECT_EQ ((int) model.getNonAutomatableParamValue (PROCESSOR_BUS_COUNT), 2);

    int saved = 0;

    for (int i = 0; i < numNonAutomatableParams; ++i)
        saved += isNonAutomatableSaved (i) ? 1 : 0;

    // Pins how many non-automatable parameters are marked as saved.
    EXPECT_EQ (saved, 36);
}

// Listeners removed during a walk before being reached are skipped, those added are reached in the
// same walk, and re-adding never causes a second call. The same rules hold for value, gesture and
// setting walks.
TEST_F (ParamsModel, ListenersJoiningAndLeavingDuringAWalkAreCalledOnceOrNever)
{
    /** A listener of both tables that counts its calls and may act on the lists from inside its first one. */
    struct Walker : Manager::AutomatableParamListener, Manager::NonAutomatableParamListener
    {
        using Manager::AutomatableParamListener::paramGestureChanged;
        using Manager::AutomatableParamListener::paramValueChanged;

        void paramValueChanged (int, float) override { hit(); }
        void paramGestureChanged (int, bool) override { hit(); }
        void nonAutomatableParamValueChanged (int, juce::var) override { hit(); }

        // std::exchange clears onFirstCall before running it, so the action runs once even if it
        // starts a nested walk that calls this walker again.
        void hit()
        {
            ++calls;

            if (auto act = std::exchange (onFirstCall, nullptr))
                act();
        }

        std::function<void()> onFirstCall;
        int calls = 0;
    };

    // Which list is walked and which kind of notification drives the walk.
    enum class Walk
    {
        value,
        gesture,
        setting
    };

    // Sends add, remove and a walk either to the automatable id or to naId, so that one table of
    // cases covers all three walks.
    struct Lists
    {
        Manager& model;
        Walk walk;

        void add (Walker* l) const
        {
            if (walk == Walk::setting)
                model.addNonAutomatableParamListener (l, naId, Manager::noInitialValue);
            else
                model.addParamListener (l, id, Manager::noInitialValue);
        }

        void remove (Walker* l) const
        {
            if (walk == Walk::setting)
                model.removeNonAutomatableParamListener (l, naId);
            else
                model.removeParamListener (l, id);
        }

        // A gesture walk is a begin, which notifies only because the depth starts at 0.
        void run() const
        {
            if (walk == Walk::value)
                model.setParamValue (nullptr, id, 1.0f);
            else if (walk == Walk::gesture)
                model.beginParamGesture (nullptr, id);
            else
                model.setNonAutomatableParamValue (nullptr, naId, 1);
        }

        // Closes the gesture that run opened, so that the next gesture walk starts again from
        // depth 0 and notifies.
        void finish() const
        {
            if (walk == Walk::gesture)
                model.endParamGesture (nullptr, id);
        }
    };

    using Walkers = std::array<std::unique_ptr<Walker>, 4>; // a, b, c registered in that order; d not

    // bDoes runs inside b's first call, in the middle of the first walk.
    struct Case
    {
        const char* what;
        std::function<void (const Lists&, Walkers&)> bDoes;
        // For example, "b removes c, after it" expects c at 0, because c leaves before the walk
        // reaches it.
        std::array<int, 4> calls;       // per walker; -1 where it was deleted
        std::array<bool, 4> stillThere; // registered after the walk
        bool nests = false;             // walks the id again from inside: value and setting walks only
    };

    const Case cases[] = {
        { "b leaves", [] (auto& l, auto& w)
          { l.remove (w[1].get()); },
          { 1, 1, 1, 0 },
          { true, false, true, false } },
        { "b removes a, before it", [] (auto& l, auto& w)
          { l.remove (w[0].get()); },
          { 1, 1, 1, 0 },
          { false, true, true, false } },
        { "b removes c, after it", [] (auto& l, auto& w)
          { l.remove (w[2].get()); },
          { 1, 1, 0, 0 },
          { true, true, false, false } },
        { "b removes and deletes c", [] (auto& l, auto& w)
          { l.remove (w[2].get()); w[2].reset(); },
          { 1, 1, -1, 0 },
          { true, true, false, false } },
        { "b adds d", [] (auto& l, auto& w)
          { l.add (w[3].get()); },
          { 1, 1, 1, 1 },
          { true, true, true, true } },
        { "b leaves and joins again", [] (auto& l, auto& w)
          { l.remove (w[1].get()); l.add (w[1].get()); },
          { 1, 1, 1, 0 },
          { true, true, true, false } },
        { "b removes c and adds it again", [] (auto& l, auto& w)
          { l.remove (w[2].get()); l.add (w[2].get()); },
          { 1, 1, 1, 0 },
          { true, true, true, false } },
        { "b removes a and c, then adds c, then d", [] (auto& l, auto& w)
          {
              // a was already called, so removing it must not make the walk skip c.
              l.remove (w[0].get());
              l.remove (w[2].get());
              l.add (w[2].get());
              l.add (w[3].get());
          },
          { 1, 1, 1, 1 },
          { false, true, true, true } },
        { "b removes c and adds d, which adds c again once the walk passed c's slot", [] (auto& l, auto& w)
          {
              // c's old slot is passed when d runs, so c is added again behind the walk and is
              // reached once.
              l.remove (w[2].get());
              l.add (w[3].get());
              w[3]->onFirstCall = [&l, &w]
              { l.add (w[2].get()); };
          },
          { 1, 1, 1, 1 },
          { true, true, true, true } },
        { "b removes a and walks the id again", [] (auto& l, auto& w)
          {
              // Nested walk: b and c are called again inside it, and the outer walk then reaches
              // c, so b and c end with 2 and a with 1.
              l.remove (w[0].get());
              l.run();
          },
          { 1, 2, 2, 0 },
          { false, true, true, false },
          true },
    };

    for (auto walk : { Walk::value, Walk::gesture, Walk::setting })
    {
        const Lists lists{ model, walk };

        for (const auto& c : cases)
        {
            // A nested begin only raises the gesture depth without notifying, so the nesting case
            // does not apply to gesture walks.
            if (c.nests && walk == Walk::gesture)
                continue;

            const auto what = juce::String (c.what) + " (walk " + juce::String ((int) walk) + ")";
            Walkers w;

            // New walkers for every case, so call counts and hooks start clean.
            for (auto& p : w)
                p = std::make_unique<Walker>();

            // a, b and c are registered in that order; d stays out until a case adds it.
            for (int i = 0; i < 3; ++i)
                lists.add (w[(size_t) i].get());

            auto* b = w[1].get();
            // Captures by reference; valid because the walk runs in this same scope.
            b->onFirstCall = [&]
            { c.bDoes (lists, w); };

            lists.run();

            for (size_t i = 0; i < w.size(); ++i)
            {
                // -1 marks a walker the case deleted, which cannot be read.
                if (c.calls[i] >= 0)
                {
                    EXPECT_EQ (w[i]->calls, c.calls[i]) << what << ", walker " << i;
                }
            }

            // A second run must see only the final lists, so each still-registered walker counts
            // exactly one call.
            lists.finish();

            // Who is left is heard once by the next walk; the holes are gone.
            for (auto& p : w)
                if (p != nullptr)
                    p->calls = 0;

            // Hooks were spent in the first walk, so this run cannot change the lists.
            lists.run();

            for (size_t i = 0; i < w.size(); ++i)
            {
                if (w[i] != nullptr)
                {
                    EXPECT_EQ (w[i]->calls, c.stillThere[i] ? 1 : 0) << what << ", walker " << i;
                }
            }

            lists.finish();

            // Removal during a walk must not leave null entries in either listener list once the
            // walks are over.
            const auto holesLeft = walk == Walk::setting ? model.getNonAutomatableParameter (naId)->listeners.contains (nullptr)
                                                         : model.getAutomatableParameter (id)->listeners.contains (nullptr);
            EXPECT_FALSE (holesLeft) << what;

            // Every surviving walker is removed, registered or not, before the array frees it.
            for (auto& p : w)
                if (p != nullptr)
                    lists.remove (p.get());
        }
    }
}
