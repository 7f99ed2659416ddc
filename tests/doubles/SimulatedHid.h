#pragma once

#include <qk_core/qk_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace juce
{

/** A hardware unit that exists only in memory, for tests and benchmarks. It sends its report image as an
    input report every period while it is open and takes output reports the way a derived class says.
    Every function may be called from any thread. */
class SimulatedHidUnit
{
public:
    explicit SimulatedHidUnit (int reportSize = 64);
    virtual ~SimulatedHidUnit();

    //==============================================================================
    void setReportPeriodMs (int periodMs);
    /** A silent unit stays attached and open but sends nothing. */
    void setSilent (bool shouldBeSilent);
    /** Output reports are still logged but not applied. */
    void setRefusingReplies (bool shouldRefuse);
    /** Output reports take effect this long after they arrived. */
    void setReplyDelayMs (int delayMs);
    /** While on, a write of an output report does not return (the writer, the HID thread, waits), as with a
        unit whose endpoint stalls. */
    void setStallingWrites (bool shouldStall);
    /** True while a write is held by setStallingWrites. */
    bool isWriteStalled() const;
    /** The sizes the unit declares; set them before attaching. */
    void setReportSizes (int inputSize, int outputSize);
    /** The length of the input reports it actually sends (normally its declared input size). */
    void setSentReportLength (int length);
    void setOpenResult (HidBackend::OpenResult result);

    //==============================================================================
    std::vector<uint8> getReport() const;
    void setReportByte (int offset, uint8 value);
    /** Changes the report image under the unit's lock. */
    void updateReport (const std::function<void (uint8* report, int size)>& change);
    /** A hand on the unit's controls: changes the report image under the unit's lock right before each report
        is sent (on the HID thread), so it sees every reply applied before that report. Empty to let go. */
    void setHand (std::function<void (uint8* report, int size)> hand);

    //==============================================================================
    struct ReceivedReport
    {
        int64 timeMs = 0;
        std::vector<uint8> data;
    };

    std::vector<ReceivedReport> getReceived() const;
    int getNumReceived() const;
    void clearReceived();

    bool isOpen() const;
    int getNumOpens() const;
    /** Every attempt to open it, successful or not. */
    int getNumOpenAttempts() const;
    int getNumReportsSent() const;

protected:
    /** Called with the unit's lock held when an output report takes effect. The default ignores it. */
    virtual void applyOutputReport (std::vector<uint8>& report, const uint8* data, int length);

private:
    friend class SimulatedHidBus;

    // HID thread, through the simulated backend.
    HidBackend::OpenResult open (int64 now);
    void close();
    HidBackend::ReportSizes getReportSizes() const;
    int64 getNextReportTime() const;
    bool takeDueReport (int64 now, uint8* destination, int capacity, int& length);
    void receive (const uint8* data, int length, int64 now);
    void applyDueReplies (int64 now);

    mutable CriticalSection lock;
    std::vector<uint8> report;
    std::vector<ReceivedReport> received;
    std::vector<ReceivedReport> delayedReplies;
    std::function<void (uint8*, int)> hand;
    HidBackend::ReportSizes sizes;
    HidBackend::OpenResult openResult = HidBackend::OpenResult::opened;
    int sentLength = 64;
    int periodMs = 20;
    int replyDelayMs = 0;
    bool silent = false, refusing = false, isOpenNow = false;
    std::atomic<bool> stallingWrites{ false }, writeStalled{ false };
    int numOpens = 0, numOpenAttempts = 0, numSent = 0;
    int64 nextReportTime = 0;

    JUCE_DECLARE_NON_COPYABLE (SimulatedHidUnit)
};

/** A USB bus of simulated units. Backends created from it see the units attached to it, with the usual
    arrivals and removals; a unit detached and attached again is a new device, as after a re-plug. */
class SimulatedHidBus : public std::enable_shared_from_this<SimulatedHidBus>
{
public:
    SimulatedHidBus();
    ~SimulatedHidBus();

    /** Any thread; the running backend reports the unit within one slice. */
    void attach (std::shared_ptr<SimulatedHidUnit> unit, uint16 vendorId = 0x04d8, uint16 productId = 0xf080);
    void detach (const std::shared_ptr<SimulatedHidUnit>& unit);
    void detachAll();
    int getNumAttached() const;

    std::unique_ptr<HidBackend> createBackend();

private:
    class Backend;

    struct Attachment
    {
        HidBackend::DeviceId id;
        std::shared_ptr<SimulatedHidUnit> unit;
        uint16 vendorId, productId;
    };

    void wakeBackends();

    mutable CriticalSection lock;
    std::vector<Attachment> attachments;
    std::vector<Backend*> backends;
    HidBackend::DeviceId nextId = 1;

    JUCE_DECLARE_NON_COPYABLE (SimulatedHidBus)
};

} // namespace juce
