/*
 * Carries a non-automatable value from any thread to the model. setValue stores it under a spin
 * flag and schedules one async delivery. On the message thread the delivery copies the value out
 * under the same flag and writes it only if it differs from the model's.
 */
namespace juce
{

ThreadBarierNonAutomatableParameter::ThreadBarierNonAutomatableParameter (QkParamsManager& m, int nonAutomatableId)
    : manager (m), id (nonAutomatableId)
{
}

ThreadBarierNonAutomatableParameter::~ThreadBarierNonAutomatableParameter()
{
    cancelPendingUpdate();
}

void ThreadBarierNonAutomatableParameter::acquire() noexcept
{
    for (;;)
    {
        bool expected = false;

        // A weak exchange may fail spuriously, so the loop retries until it turns the flag from
        // false to true.
        if (spinFlag.compare_exchange_weak (expected, true, std::memory_order_acquire))
            return;
    }
}

void ThreadBarierNonAutomatableParameter::setValue (var value)
{
    // Cancel-then-trigger keeps a single pending delivery that carries the latest value.
    cancelPendingUpdate();

    acquire();
    pendingValue = std::move (value);
    release();

    triggerAsyncUpdate();
}

bool ThreadBarierNonAutomatableParameter::getPendingValue (var& result)
{
    if (!isUpdatePending())
        return false;

    acquire();
    result = pendingValue;
    release();
    return true;
}

void ThreadBarierNonAutomatableParameter::handleAsyncUpdate()
{
    acquire();
    // Copied so the model write and its listeners run with the flag released.
    var copy (pendingValue);
    release();

    // Equal values are skipped, so a repeated hand-over writes nothing.
    if (manager.getNonAutomatableParamValue (id).equals (copy))
        return;

    manager.setNonAutomatableParamValue (nullptr, id, copy);
}

} // namespace juce
