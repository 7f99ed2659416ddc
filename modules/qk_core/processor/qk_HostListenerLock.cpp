namespace juce
{

namespace
{
    // The processor keeps the lock that guards its listener list to itself. An explicit instantiation may
    // name a private member (access is not checked there), so this one hands out a pointer to it; nothing
    // else of the processor is touched, and a framework that renames or drops the member stops the build
    // here instead of failing quietly.
    struct ProcessorListenerLock
    {
        using Member = CriticalSection AudioProcessor::*;
        friend Member memberOf (ProcessorListenerLock);
    };

    template <typename Tag, typename Tag::Member member>
    struct MemberOf
    {
        friend typename Tag::Member memberOf (Tag) { return member; }
    };

    template struct MemberOf<ProcessorListenerLock, &AudioProcessor::listenerLock>;
} // namespace

const CriticalSection& QkPluginInstance::getHostListenerLock() const noexcept
{
    return this->*memberOf (ProcessorListenerLock{});
}

} // namespace juce
