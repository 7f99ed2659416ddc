#pragma once

#include "RawVst3Host.h"

#include <poll.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/WaitUntil.h"

namespace qkhost
{
/** A host's window frame, as the plug-in's view sees it through the bare VST3 interfaces, with the host's run
    loop behind it when it offers one: run() serves the descriptors and timers the plug-in registered, on the
    thread that calls it (the host's UI thread). A resize is answered as a host does: its own window first
    (resizeHostWindow), then the view's onSize. A frame without a run loop leaves the plug-in to serve its own
    events on its own thread. */
class RunLoopFrame : public Steinberg::IPlugFrame,
                     public Steinberg::Linux::IRunLoop
{
public:
    explicit RunLoopFrame (bool offersRunLoop = true)
        : withRunLoop (offersRunLoop) {}

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override
    {
        if (!onCall ("resizeView") || view == nullptr || newSize == nullptr)
            return Steinberg::kResultFalse;

        resizeHostWindow (newSize->getWidth(), newSize->getHeight());
        return view->onSize (newSize);
    }

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override
    {
        onCall ("registerEventHandler");
        const std::lock_guard<std::mutex> lock (mutex);
        handlers.push_back ({ handler, fd });
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override
    {
        onCall ("unregisterEventHandler");
        return removeEvery (handlers, handler);
    }

    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds) override
    {
        onCall ("registerTimer");
        const std::lock_guard<std::mutex> lock (mutex);
        timers.push_back ({ handler, (juce::uint32) milliseconds, juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds });
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override
    {
        onCall ("unregisterTimer");
        return removeEvery (timers, handler);
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** obj) override
    {
        if (withRunLoop && Steinberg::FUnknownPrivate::iidEqual (interfaceId, Steinberg::Linux::IRunLoop::iid))
        {
            *obj = static_cast<Steinberg::Linux::IRunLoop*> (this);
            return Steinberg::kResultOk;
        }

        return answerFor (static_cast<Steinberg::IPlugFrame*> (this), Steinberg::IPlugFrame::iid, interfaceId, obj);
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    /** Runs the host's loop for a while: the descriptors and timers the plug-in registered, and the host's own
        messages. */
    void run (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        do
        {
            std::vector<Handler> ready;

            {
                std::vector<pollfd> fds;

                {
                    const std::lock_guard<std::mutex> lock (mutex);

                    for (const auto& h : handlers)
                        fds.push_back ({ h.fd, POLLIN, 0 });
                }

                ::poll (fds.data(), (nfds_t) fds.size(), 2);
                const std::lock_guard<std::mutex> lock (mutex);

                for (const auto& fd : fds)
                    if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                        for (const auto& h : handlers)
                            if (h.fd == fd.fd)
                                ready.push_back (h);
            }

            // A callback may register or unregister handlers: each is called only while it is still registered.
            for (const auto& h : ready)
                if (isRegistered (h))
                    h.handler->onFDIsSet (h.fd);

            for (auto* t : dueTimers())
                t->onTimer();

            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        } while (juce::Time::getMillisecondCounter() < end);
    }

    /** Runs the host's loop until the condition holds (or a generous limit passes). */
    ::testing::AssertionResult runUntil (const std::function<bool()>& condition, const std::string& awaited)
    {
        return qktest::waitUntil (condition, awaited, 20000, [this]
                                  { run (5); });
    }

protected:
    /** Every call the plug-in makes into the frame and its run loop, on the thread it came on; false refuses a
        resize. */
    virtual bool onCall (const char*) { return true; }

    virtual void resizeHostWindow (int /*width*/, int /*height*/) {}

private:
    struct Handler
    {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor fd;
    };

    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        juce::uint32 interval, due;
    };

    template <typename Entry, typename Handler>
    Steinberg::tresult removeEvery (std::vector<Entry>& entries, Handler* handler)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        entries.erase (std::remove_if (entries.begin(), entries.end(), [handler] (const Entry& e)
                                       { return e.handler == handler; }),
                       entries.end());
        return Steinberg::kResultOk;
    }

    bool isRegistered (const Handler& h) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::any_of (handlers.begin(), handlers.end(), [&h] (const auto& other)
                            { return other.handler == h.handler && other.fd == h.fd; });
    }

    std::vector<Steinberg::Linux::ITimerHandler*> dueTimers()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto now = juce::Time::getMillisecondCounter();
        std::vector<Steinberg::Linux::ITimerHandler*> due;

        for (auto& t : timers)
            if ((juce::int32) (now - t.due) >= 0)
            {
                t.due = now + t.interval;
                due.push_back (t.handler);
            }

        return due;
    }

    const bool withRunLoop;
    mutable std::mutex mutex;
    std::vector<Handler> handlers;
    std::vector<Timer> timers;
};
} // namespace qkhost
