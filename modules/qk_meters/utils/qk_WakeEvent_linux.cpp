#include <semaphore.h>

#include <cerrno>
#include <ctime>

namespace juce
{

// A POSIX semaphore: posting is an atomic increment, plus a futex wake only when a thread waits.
struct QkWakeEvent::Pimpl
{
    Pimpl() { sem_init (&semaphore, 0, 0); }
    ~Pimpl() { sem_destroy (&semaphore); }

    sem_t semaphore;
};

QkWakeEvent::QkWakeEvent()
    : pimpl (std::make_unique<Pimpl>()) {}
QkWakeEvent::~QkWakeEvent() = default;

void QkWakeEvent::signal() const noexcept
{
    sem_post (&pimpl->semaphore);
}

bool QkWakeEvent::wait (int timeoutMilliseconds) const noexcept
{
    timespec deadline{};
    clock_gettime (CLOCK_MONOTONIC, &deadline);
    const auto nanoseconds = (long long) deadline.tv_nsec + (long long) jmax (0, timeoutMilliseconds) * 1000000LL;
    deadline.tv_sec += (time_t) (nanoseconds / 1000000000LL);
    deadline.tv_nsec = (long) (nanoseconds % 1000000000LL);

    int result;

    do
        result = sem_clockwait (&pimpl->semaphore, CLOCK_MONOTONIC, &deadline);
    while (result != 0 && errno == EINTR);

    if (result != 0)
        return false;

    // Auto-reset: signals that arrived before this wait ended are one wake, not several.
    while (sem_trywait (&pimpl->semaphore) == 0)
    {
    }

    return true;
}

} // namespace juce
