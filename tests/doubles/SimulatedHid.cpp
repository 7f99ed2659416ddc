/*
 * Simulates HID hardware in memory: each unit keeps a report image and logs under its own lock,
 * and a bus keeps the attachment list and the backends created from it. A Backend filters the
 * bus's attachments by the vendor and product given to start, mirrors them in known, and reports
 * arrivals and removals to its client. runSlice sleeps until the earliest report or reply is due
 * or until woken, then applies due replies and hands due input reports to the client. Output
 * reports go through the unit's receive, which logs them and then applies them at once or queues
 * them. start must come before runSlice, since it sets the client the slice calls.
 */
#include "SimulatedHid.h"

#include <algorithm>

namespace juce
{

// The image always has at least one byte, while sizes and sentLength keep the raw value; with a
// size of 0, one byte is stored and zero bytes are sent.
SimulatedHidUnit::SimulatedHidUnit (int reportSize)
    : report ((size_t) jmax (1, reportSize), 0), sizes{ reportSize, reportSize }, sentLength (reportSize)
{
}

SimulatedHidUnit::~SimulatedHidUnit() = default;

void SimulatedHidUnit::setReportPeriodMs (int ms)
{
    const ScopedLock sl (lock);
    // Kept at 1 ms or more so takeDueReport always moves nextReportTime forward.
    periodMs = jmax (1, ms);
}

void SimulatedHidUnit::setSilent (bool shouldBeSilent)
{
    const ScopedLock sl (lock);
    silent = shouldBeSilent;
}

void SimulatedHidUnit::setRefusingReplies (bool shouldRefuse)
{
    const ScopedLock sl (lock);
    refusing = shouldRefuse;
}

void SimulatedHidUnit::setReplyDelayMs (int delayMs)
{
    const ScopedLock sl (lock);
    // A delay of zero or less makes receive apply each reply at once.
    replyDelayMs = jmax (0, delayMs);
}

void SimulatedHidUnit::setReportSizes (int inputSize, int outputSize)
{
    const ScopedLock sl (lock);
    sizes = { inputSize, outputSize };
    // Resets the sent length, so a call to setSentReportLength has to come after this one.
    sentLength = inputSize;
}

void SimulatedHidUnit::setSentReportLength (int length)
{
    const ScopedLock sl (lock);
    sentLength = length;
}

void SimulatedHidUnit::setOpenResult (HidBackend::OpenResult result)
{
    const ScopedLock sl (lock);
    openResult = result;
}

std::vector<uint8> SimulatedHidUnit::getReport() const
{
    const ScopedLock sl (lock);
    return report;
}

void SimulatedHidUnit::setReportByte (int offset, uint8 value)
{
    const ScopedLock sl (lock);

    // An offset outside the image is ignored.
    if (isPositiveAndBelow (offset, (int) report.size()))
        report[(size_t) offset] = value;
}

void SimulatedHidUnit::updateReport (const std::function<void (uint8*, int)>& change)
{
    const ScopedLock sl (lock);
    // The callback gets the image size and must stay within it.
    change (report.data(), (int) report.size());
}

void SimulatedHidUnit::setHand (std::function<void (uint8*, int)> newHand)
{
    const ScopedLock sl (lock);
    hand = std::move (newHand);
}

std::vector<SimulatedHidUnit::ReceivedReport> SimulatedHidUnit::getReceived() const
{
    const ScopedLock sl (lock);
    return received;
}

int SimulatedHidUnit::getNumReceived() const
{
    const ScopedLock sl (lock);
    return (int) received.size();
}

void SimulatedHidUnit::clearReceived()
{
    const ScopedLock sl (lock);
    received.clear();
}

bool SimulatedHidUnit::isOpen() const
{
    const ScopedLock sl (lock);
    return isOpenNow;
}

int SimulatedHidUnit::getNumOpens() const
{
    const ScopedLock sl (lock);
    return numOpens;
}

int SimulatedHidUnit::getNumOpenAttempts() const
{
    const ScopedLock sl (lock);
    return numOpenAttempts;
}

int SimulatedHidUnit::getNumReportsSent() const
{
    const ScopedLock sl (lock);
    return numSent;
}

void SimulatedHidUnit::applyOutputReport (std::vector<uint8>&, const uint8*, int)
{
}

HidBackend::OpenResult SimulatedHidUnit::open (int64 now)
{
    const ScopedLock sl (lock);
    // Failed attempts are counted too, and they leave the open state and the schedule as they
    // were.
    ++numOpenAttempts;

    if (openResult == HidBackend::OpenResult::opened)
    {
        isOpenNow = true;
        ++numOpens;
        // The first report is due one period after opening, not at once.
        nextReportTime = now + periodMs;
    }

    return openResult;
}

void SimulatedHidUnit::close()
{
    const ScopedLock sl (lock);
    isOpenNow = false;
    // Replies still queued are dropped, while the log of received reports is kept.
    delayedReplies.clear();
}

HidBackend::ReportSizes SimulatedHidUnit::getReportSizes() const
{
    const ScopedLock sl (lock);
    return sizes;
}

int64 SimulatedHidUnit::getNextReportTime() const
{
    const ScopedLock sl (lock);

    // The earliest of the next report and each queued reply's due time; a reply that arrived at 70
    // ms with a 20 ms delay, against a report due at 100 ms, gives 90 ms.
    auto next = nextReportTime;

    for (auto& r : delayedReplies)
        next = jmin (next, r.timeMs + replyDelayMs);

    return next;
}

bool SimulatedHidUnit::takeDueReport (int64 now, uint8* destination, int capacity, int& length)
{
    const ScopedLock sl (lock);

    if (!isOpenNow || now < nextReportTime)
        return false;

    // A late slice sends one report, not a burst of the ones it missed.
    nextReportTime = jmax (nextReportTime + periodMs, now + 1);

    // A silent unit still advances its schedule, so when it stops being silent it resumes on its
    // period.
    if (silent)
        return false;

    // The hand runs only for a report that is actually sent, after any replies applied in this
    // slice.
    if (hand)
        hand (report.data(), (int) report.size());

    // With a capacity of 4096, a sentLength of 80 and a 64-byte image, 64 bytes are copied and 16
    // zero bytes are added; a sentLength below the image size cuts the report short.
    length = jmin (capacity, sentLength);
    std::memcpy (destination, report.data(), (size_t) jmin (length, (int) report.size()));

    if (length > (int) report.size())
        zeromem (destination + report.size(), (size_t) length - report.size());

    ++numSent;
    return true;
}

void SimulatedHidUnit::setStallingWrites (bool shouldStall)
{
    stallingWrites.store (shouldStall);
}

bool SimulatedHidUnit::isWriteStalled() const
{
    return writeStalled.load();
}

void SimulatedHidUnit::receive (const uint8* data, int length, int64 now)
{
    // The wait spins outside the unit's lock, so getters and the test thread are not blocked while
    // a write is held.
    while (stallingWrites.load())
    {
        writeStalled.store (true);
        Thread::sleep (1);
    }

    writeStalled.store (false);
    const ScopedLock sl (lock);

    // Every report is logged first, including those refused or delayed.
    ReceivedReport r{ now, std::vector<uint8> (data, data + length) };
    received.push_back (r);

    if (refusing)
        return;

    // Queued in arrival order and applied by applyDueReplies once arrival time plus the current
    // delay has passed.
    if (replyDelayMs > 0)
        delayedReplies.push_back (std::move (r));
    else
        applyOutputReport (report, data, length);
}

void SimulatedHidUnit::applyDueReplies (int64 now)
{
    const ScopedLock sl (lock);

    // Every entry uses the same current delay and the queue is in arrival order, so the front is
    // always the earliest due.
    while (!delayedReplies.empty() && delayedReplies.front().timeMs + replyDelayMs <= now)
    {
        const auto r = std::move (delayedReplies.front());
        delayedReplies.erase (delayedReplies.begin());
        applyOutputReport (report, r.data.data(), (int) r.data.size());
    }
}

//==============================================================================
class SimulatedHidBus::Backend final : public HidBackend
{
public:
    // Registering under the bus lock lets wakeBackends reach this backend; the shared pointer
    // keeps the bus alive as long as the backend.
    explicit Backend (std::shared_ptr<SimulatedHidBus> b)
        : bus (std::move (b))
    {
        const ScopedLock sl (bus->lock);
        bus->backends.push_back (this);
    }

    ~Backend() override
    {
        const ScopedLock sl (bus->lock);
        bus->backends.erase (std::find (bus->backends.begin(), bus->backends.end(), this));
    }

    // syncAttachments reports the units already attached as arrivals before start returns.
    bool start (uint16 vendor, uint16 product, Client& c) override
    {
        vendorId = vendor;
        productId = product;
        client = &c;
        started = true;
        syncAttachments();
        return true;
    }

    // No removal callbacks are made here; after a later start the same units arrive again.
    void stop() override
    {
        for (auto& d : known)
            d.unit->close();

        known.clear();
        started = false;
    }

    // Looks only at the bus's list, with no vendor or product filter.
    bool isAttached (DeviceId id) override
    {
        const ScopedLock sl (bus->lock);

        for (auto& a : bus->attachments)
            if (a.id == id)
                return true;

        return false;
    }

    OpenResult openDevice (DeviceId id) override
    {
        auto* d = find (id);
        // An id the backend does not know fails to open.
        return d != nullptr ? d->unit->open (hidMonotonicMs()) : OpenResult::failed;
    }

    void closeDevice (DeviceId id) override
    {
        if (auto* d = find (id))
        {
            d->unit->close();
            // Without a context, runSlice sends no reports for this device.
            d->context = nullptr;
        }
    }

    ReportSizes getReportSizes (DeviceId id) override
    {
        auto* d = find (id);
        return d != nullptr ? d->unit->getReportSizes() : ReportSizes{};
    }

    void setInputReportContext (DeviceId id, void* context) override
    {
        if (auto* d = find (id))
            d->context = context;
    }

    void sendOutputReport (DeviceId id, const uint8* data, int length) override
    {
        if (auto* d = find (id))
            d->unit->receive (data, length, hidMonotonicMs());
    }

    void runSlice (int timeoutMs) override
    {
        auto now = hidMonotonicMs();
        // A negative timeout means waiting only for a due report or a wake.
        auto wakeAt = timeoutMs < 0 ? std::numeric_limits<int64>::max() : now + timeoutMs;

        // Only devices with a context count, since only those are sent reports.
        for (auto& d : known)
            if (d.context != nullptr)
                wakeAt = jmin (wakeAt, d.unit->getNextReportTime());

        // Waits until woken by attach, detach or wake().
        if (wakeAt == std::numeric_limits<int64>::max())
            wakeEvent.wait (-1);
        else if (wakeAt > now)
            wakeEvent.wait ((int) (wakeAt - now));

        // A stop during the wait ends the slice before any client call.
        if (!started)
            return;

        // Synced after the wait, so the attach or detach that woke it is reported in this slice.
        syncAttachments();
        now = hidMonotonicMs();

        // Index loop: a callback may close a device but never adds or removes one here.
        for (size_t i = 0; i < known.size(); ++i)
        {
            auto unit = known[i].unit;
            // Due replies are applied before the report is taken, so the report shows them.
            unit->applyDueReplies (now);

            int length = 0;

            if (known[i].context != nullptr && unit->takeDueReport (now, buffer, (int) sizeof (buffer), length))
                client->hidInputReport (known[i].context, buffer, length);
        }
    }

    void wake() override { wakeEvent.signal(); }

private:
    struct Known
    {
        DeviceId id;
        std::shared_ptr<SimulatedHidUnit> unit;
        void* context = nullptr;
    };

    Known* find (DeviceId id)
    {
        for (auto& d : known)
            if (d.id == id)
                return &d;

        return nullptr;
    }

    void syncAttachments()
    {
        // Matching attachments are copied under the bus lock, and the client callbacks below run
        // after it is released.
        std::vector<Attachment> current;

        {
            const ScopedLock sl (bus->lock);

            for (auto& a : bus->attachments)
                if (a.vendorId == vendorId && a.productId == productId)
                    current.push_back (a);
        }

        // Walks backward so an erase does not skip the next entry.
        for (size_t i = known.size(); i-- > 0;)
        {
            const auto id = known[i].id;
            const bool stillThere = std::any_of (current.begin(), current.end(), [id] (auto& a)
                                                 { return a.id == id; });

            if (!stillThere)
            {
                known[i].unit->close();
                known.erase (known.begin() + (long) i);
                client->hidDeviceRemoved (id);
            }
        }

        for (auto& a : current)
        {
            // Removals are reported before arrivals; a re-attached unit has a new id, so it
            // appears as a removal followed by an arrival.
            if (find (a.id) == nullptr)
            {
                // Its context stays null until the client sets it through setInputReportContext.
                known.push_back ({ a.id, a.unit, nullptr });
                client->hidDeviceArrived (a.id, a.unit->getReportSizes());
            }
        }
    }

    std::shared_ptr<SimulatedHidBus> bus;
    Client* client = nullptr;
    uint16 vendorId = 0, productId = 0;
    bool started = false;
    std::vector<Known> known;
    WaitableEvent wakeEvent;
    uint8 buffer[4096]{};
};

//==============================================================================
SimulatedHidBus::SimulatedHidBus() = default;
SimulatedHidBus::~SimulatedHidBus() = default;

void SimulatedHidBus::attach (std::shared_ptr<SimulatedHidUnit> unit, uint16 vendor, uint16 product)
{
    {
        const ScopedLock sl (lock);
        // Ids start at 1 and only increase, so none is reused.
        attachments.push_back ({ nextId++, std::move (unit), vendor, product });
    }

    // Wakes a waiting runSlice so it syncs without waiting out its timeout.
    wakeBackends();
}

void SimulatedHidBus::detach (const std::shared_ptr<SimulatedHidUnit>& unit)
{
    {
        const ScopedLock sl (lock);
        // Removes every attachment of this unit, if it was attached more than once.
        attachments.erase (std::remove_if (attachments.begin(), attachments.end(), [&unit] (auto& a)
                                           { return a.unit == unit; }),
                           attachments.end());
    }

    wakeBackends();
}

void SimulatedHidBus::detachAll()
{
    {
        const ScopedLock sl (lock);
        attachments.clear();
    }

    wakeBackends();
}

int SimulatedHidBus::getNumAttached() const
{
    const ScopedLock sl (lock);
    return (int) attachments.size();
}

void SimulatedHidBus::wakeBackends()
{
    // Holding the bus lock here stops a backend from being destroyed mid-loop, since its
    // destructor takes the same lock.
    const ScopedLock sl (lock);

    for (auto* b : backends)
        b->wake();
}

std::unique_ptr<HidBackend> SimulatedHidBus::createBackend()
{
    // shared_from_this needs the bus to be owned by a shared_ptr.
    return std::make_unique<Backend> (shared_from_this());
}

} // namespace juce
