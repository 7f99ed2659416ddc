// The product's HID backend on Linux: hidraw device nodes found and watched through libudev.

#include <libudev.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace juce
{

namespace HidReportDescriptor
{
    // A numbered device's reports carry the number first under hidraw, hence the extra byte.
    HidBackend::ReportSizes parseReportSizes (const uint8* data, size_t size)
    {
        // The global items a main item's size depends on; Push and Pop save and restore the whole
        // set through stack.
        struct Globals
        {
            uint32 reportSize = 0, reportCount = 0, reportId = 0;
        };

        Globals globals;
        std::vector<Globals> stack;
        // Bits per report id for Input and Output items; items declared before any Report ID count
        // under id 0.
        std::map<uint32, uint64> inputBits, outputBits;
        bool numbered = false;

        for (size_t i = 0; i < size;)
        {
            const auto prefix = data[i];

            if (prefix == 0xfe) // long item: skipped
            {
                if (i + 1 >= size)
                    break;

                // A long item is the prefix, a data-size byte, a tag byte and that many data
                // bytes, hence 3 plus the size.
                i += 3 + (size_t) data[i + 1];
                continue;
            }

            // A short item's two low prefix bits give 0, 1, 2 or 4 data bytes, the code 3 meaning
            // 4.
            size_t length = (size_t) (prefix & 3);
            if (length == 3)
                length = 4;

            // A truncated item ends the walk; the sizes gathered so far are still returned.
            if (i + 1 + length > size)
                break;

            uint32 value = 0;
            for (size_t b = 0; b < length; ++b)
                value |= (uint32) data[i + 1 + b] << (8 * b);

            // Bits 2 and 3 give the item type (0 main, 1 global) and bits 4 to 7 its tag.
            const int type = (prefix >> 2) & 3;
            const int tag = (prefix >> 4) & 15;

            if (type == 0) // main
            {
                // Only Input (tag 8) and Output (tag 9) main items add reportSize times
                // reportCount bits; Feature and collection items add nothing.
                const auto bits = (uint64) globals.reportSize * globals.reportCount;

                if (tag == 8)
                    inputBits[globals.reportId] += bits;
                else if (tag == 9)
                    outputBits[globals.reportId] += bits;
            }
            else if (type == 1) // global
            {
                switch (tag)
                {
                    case 7:
                        globals.reportSize = value;
                        break;
                    case 9:
                        globals.reportCount = value;
                        break;
                    case 8:
                        globals.reportId = value;
                        numbered = true;
                        break;
                    case 10:
                        stack.push_back (globals);
                        break;
                    case 11:
                        // A Pop with nothing pushed is ignored.
                        if (!stack.empty())
                        {
                            globals = stack.back();
                            stack.pop_back();
                        }
                        break;
                    default:
                        break;
                }
            }

            i += 1 + length;
        }

        auto largest = [numbered] (const std::map<uint32, uint64>& bitsById)
        {
            uint64 bytes = 0;

            for (auto& entry : bitsById)
                bytes = jmax (bytes, (entry.second + 7) / 8);

            // Bits are rounded up to bytes and the largest id wins, plus the number byte when
            // numbered, capped at 1 MiB. Example: size 8 times count 64 under id 1 is 512 bits, 64
            // bytes, reported as 65.
            return bytes == 0 ? -1 : (int) jmin ((uint64) 1 << 20, bytes + (numbered ? 1 : 0));
        };

        return { largest (inputBits), largest (outputBits) };
    }
} // namespace HidReportDescriptor

namespace
{
    // Owns one Device per matching hidraw node. A device's reports reach the client only while its
    // node is open and it has a context, and ids come from a counter that is never wound back.
    class HidrawBackend final : public HidBackend
    {
    public:
        ~HidrawBackend() override
        {
            stop();

            // The wake descriptor outlives stop() and is closed only here.
            if (wakeFd >= 0)
                ::close (wakeFd);
        }

        bool start (uint16 vendor, uint16 product, Client& c) override
        {
            vendorId = vendor;
            productId = product;
            client = &c;

            udevContext = udev_new();

            if (udevContext == nullptr)
                return false;

            // Without a monitor the backend still runs, only without hot-plug events; only a
            // failed udev_new makes start() fail.
            monitor = udev_monitor_new_from_netlink (udevContext, "udev");

            if (monitor != nullptr)
            {
                udev_monitor_filter_add_match_subsystem_devtype (monitor, "hidraw", nullptr);

                if (udev_monitor_enable_receiving (monitor) < 0)
                {
                    udev_monitor_unref (monitor);
                    monitor = nullptr;
                }
            }

            // Enumerating after the monitor is enabled can report a node both ways; consider()
            // drops the second by its syspath.
            if (auto* enumerate = udev_enumerate_new (udevContext))
            {
                udev_enumerate_add_match_subsystem (enumerate, "hidraw");
                udev_enumerate_scan_devices (enumerate);

                for (auto* entry = udev_enumerate_get_list_entry (enumerate); entry != nullptr;
                     entry = udev_list_entry_get_next (entry))
                {
                    if (auto* dev = udev_device_new_from_syspath (udevContext, udev_list_entry_get_name (entry)))
                    {
                        // Arrivals found here reach the client from inside start().
                        consider (dev);
                        udev_device_unref (dev);
                    }
                }

                udev_enumerate_unref (enumerate);
            }

            return true;
        }

        // Lets go of every device without calling hidDeviceRemoved; the pointers are nulled, so a
        // second call, as from the destructor, does nothing.
        void stop() override
        {
            for (auto& d : devices)
                if (d->fd >= 0)
                    ::close (d->fd);

            devices.clear();

            if (monitor != nullptr)
                udev_monitor_unref (monitor);

            if (udevContext != nullptr)
                udev_unref (udevContext);

            monitor = nullptr;
            udevContext = nullptr;
        }

        bool isAttached (DeviceId id) override { return find (id) != nullptr; }

        void wake() override
        {
            if (wakeFd < 0)
                return;

            const uint64_t one = 1;
            // Each write adds one to the eventfd counter; any number of wakes before runSlice
            // reads it is drained by one read.
            [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
        }

        OpenResult openDevice (DeviceId id) override
        {
            auto* d = find (id);

            if (d == nullptr)
                return OpenResult::failed;

            if (d->fd >= 0)
                return OpenResult::opened;

            // Non-blocking, so a read after poll never stalls the HID thread.
            d->fd = ::open (d->devnode.toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);

            if (d->fd >= 0)
                return OpenResult::opened;

            // Only EACCES and EPERM count as a lack of permission; every other failure may be
            // retried on a later pass.
            return (errno == EACCES || errno == EPERM) ? OpenResult::accessDenied : OpenResult::failed;
        }

        void closeDevice (DeviceId id) override
        {
            if (auto* d = find (id))
            {
                if (d->fd >= 0)
                    ::close (d->fd);

                // The device stays listed while attached; clearing its context also drops it from
                // polling until a new context is set.
                d->fd = -1;
                d->context = nullptr;
            }
        }

        ReportSizes getReportSizes (DeviceId id) override
        {
            auto* d = find (id);
            return d != nullptr ? d->sizes : ReportSizes{};
        }

        void setInputReportContext (DeviceId id, void* context) override
        {
            if (auto* d = find (id))
                d->context = context;
        }

        void sendOutputReport (DeviceId id, const uint8* data, int length) override
        {
            auto* d = find (id);

            // Reports longer than 4096 bytes do not fit after the number byte and are dropped
            // without a word.
            if (d == nullptr || d->fd < 0 || length <= 0 || length + 1 > (int) sizeof (writeBuffer))
                return;

            // hidraw takes the report number first; the unit does not number its reports.
            writeBuffer[0] = 0;
            std::memcpy (writeBuffer + 1, data, (size_t) length);
            const auto written = ::write (d->fd, writeBuffer, (size_t) length + 1);
            ignoreUnused (written);
        }

        void runSlice (int timeoutMs) override
        {
            // Without a descriptor to be woken through, never wait for ever.
            if (timeoutMs < 0 && wakeFd < 0)
                timeoutMs = HidManager::sliceMs;

            // At most 32 descriptors: the wake one, the monitor, then devices in list order;
            // devices beyond that are not polled in this slice.
            std::array<pollfd, maxPolled> fds{};
            // Kept parallel to fds, so each device is found again by id once earlier handling in
            // this slice may have removed it.
            std::array<DeviceId, maxPolled> ids{};
            nfds_t count = 0;

            if (wakeFd >= 0)
                fds[count++] = { wakeFd, POLLIN, 0 };

            const auto monitorIndex = count;

            if (monitor != nullptr)
                fds[count++] = { udev_monitor_get_fd (monitor), POLLIN, 0 };

            const auto firstDevice = count;

            for (auto& d : devices)
            {
                if (d->fd >= 0 && d->context != nullptr && count < maxPolled)
                {
                    ids[count] = d->id;
                    fds[count++] = { d->fd, POLLIN, 0 };
                }
            }

            // Nothing to poll: sleeping in its place keeps the caller's loop from spinning.
            if (count == 0)
            {
                Thread::sleep (jmax (0, timeoutMs));
                return;
            }

            // On a timeout or a failed poll nothing is handled.
            if (::poll (fds.data(), count, timeoutMs) <= 0)
                return;

            // fds[0] is the wake descriptor whenever it exists; reading empties its counter so the
            // next poll waits again.
            if (wakeFd >= 0 && (fds[0].revents & POLLIN) != 0)
            {
                uint64_t wakes = 0;
                [[maybe_unused]] const auto drained = ::read (wakeFd, &wakes, sizeof (wakes));
            }

            // An overflowed monitor socket reports an error without data until it is read: read it either way,
            // or every poll would return at once.
            if (monitor != nullptr && (fds[monitorIndex].revents & (POLLIN | POLLERR)) != 0)
                receiveMonitorEvent();

            for (auto i = firstDevice; i < count; ++i)
            {
                if (fds[i].revents == 0)
                    continue;

                // The monitor event above or a callback for an earlier device may have removed
                // this one, which frees its Device.
                auto* d = find (ids[i]);

                if (d == nullptr || d->fd < 0)
                    continue;

                if ((fds[i].revents & POLLIN) != 0)
                {
                    // Each read takes one report off the node, so one report per device is handed
                    // on per slice.
                    const auto n = ::read (d->fd, readBuffer, sizeof (readBuffer));

                    if (n > 0)
                    {
                        if (d->context != nullptr)
                            client->hidInputReport (d->context, readBuffer, (int) n);

                        continue;
                    }

                    // A spurious wake or an interrupted read leaves the device for the next slice.
                    if (n < 0 && (errno == EAGAIN || errno == EINTR))
                        continue;
                }

                // ENODEV, EIO, hang-up: the device went away even if udev has not said so yet.
                if ((fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || (fds[i].revents & POLLIN) != 0)
                    remove (ids[i]);
            }
        }

    private:
        // The syspath is the key that udev's remove events and duplicate arrivals are matched by;
        // devnode is the path opened.
        struct Device
        {
            DeviceId id = 0;
            String syspath, devnode;
            ReportSizes sizes;
            int fd = -1;
            void* context = nullptr;
        };

        static constexpr nfds_t maxPolled = 32;

        // Written by wake() from any thread; made with the backend and closed with it, so a late wake never
        // writes to a descriptor that was closed and handed out again.
        const int wakeFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);

        Device* find (DeviceId id)
        {
            for (auto& d : devices)
                if (d->id == id)
                    return d.get();

            return nullptr;
        }

        // Takes one event per call; actions other than add and remove are ignored.
        void receiveMonitorEvent()
        {
            auto* dev = udev_monitor_receive_device (monitor);

            if (dev == nullptr)
                return;

            const String action (udev_device_get_action (dev));

            if (action == "add")
            {
                consider (dev);
            }
            else if (action == "remove")
            {
                const String syspath (udev_device_get_syspath (dev));

                for (auto& d : devices)
                {
                    if (d->syspath == syspath)
                    {
                        remove (d->id);
                        break;
                    }
                }
            }

            udev_device_unref (dev);
        }

        static int hexAttribute (udev_device* dev, const char* name)
        {
            const auto* text = udev_device_get_sysattr_value (dev, name);
            // -1 when the attribute is missing, which no uint16 id equals.
            return text != nullptr ? String (text).getHexValue32() : -1;
        }

        void consider (udev_device* dev)
        {
            // Vendor and product ids are read from the USB device above the node; a node without
            // one is skipped.
            auto* usb = udev_device_get_parent_with_subsystem_devtype (dev, "usb", "usb_device");
            const auto* devnode = udev_device_get_devnode (dev);

            if (usb == nullptr || devnode == nullptr)
                return;

            if (hexAttribute (usb, "idVendor") != (int) vendorId || hexAttribute (usb, "idProduct") != (int) productId)
                return;

            const String syspath (udev_device_get_syspath (dev));

            // An already known syspath is not added again, covering the overlap of enumeration and
            // monitor events.
            for (auto& d : devices)
                if (d->syspath == syspath)
                    return;

            auto device = std::make_unique<Device>();
            device->id = nextId++;
            device->syspath = syspath;
            device->devnode = devnode;
            device->sizes = readReportSizes (dev);

            // Copied before the move; the callback comes once the device is listed, so the client
            // may open it from inside hidDeviceArrived.
            const auto id = device->id;
            const auto sizes = device->sizes;
            devices.push_back (std::move (device));
            client->hidDeviceArrived (id, sizes);
        }

        /** The report descriptor is world-readable in sysfs, so the sizes are known before the node is opened
            and a foreign device with the same ids is never opened at all. */
        static ReportSizes readReportSizes (udev_device* dev)
        {
            auto* hid = udev_device_get_parent_with_subsystem_devtype (dev, "hid", nullptr);

            if (hid == nullptr)
                return {};

            MemoryBlock descriptor;

            // Without a readable descriptor both sizes stay -1.
            if (!File (String (udev_device_get_syspath (hid)) + "/report_descriptor").loadFileAsData (descriptor))
                return {};

            return HidReportDescriptor::parseReportSizes (static_cast<const uint8*> (descriptor.getData()),
                                                          descriptor.getSize());
        }

        void remove (DeviceId id)
        {
            for (auto it = devices.begin(); it != devices.end(); ++it)
            {
                if ((*it)->id == id)
                {
                    if ((*it)->fd >= 0)
                        ::close ((*it)->fd);

                    // Closed and erased before the client hears of it, and the loop returns at
                    // once since it is no longer valid after the erase.
                    devices.erase (it);
                    client->hidDeviceRemoved (id);
                    return;
                }
            }
        }

        uint16 vendorId = 0, productId = 0;
        Client* client = nullptr;
        udev* udevContext = nullptr;
        udev_monitor* monitor = nullptr;
        std::vector<std::unique_ptr<Device>> devices;
        // Starts at 1, so the 0 that a new Device holds never names an attached one.
        DeviceId nextId = 1;
        uint8 readBuffer[4096]{};
        // One byte larger than a report, for the report number hidraw takes first.
        uint8 writeBuffer[4097]{};
    };
} // namespace

std::unique_ptr<HidBackend> HidBackend::createPlatformBackend()
{
    return std::make_unique<HidrawBackend>();
}

} // namespace juce
