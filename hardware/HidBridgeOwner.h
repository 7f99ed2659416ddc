#pragma once

/** What a bridge tells the instance that owns it. The bridges live below the processor and know it only
    through this. */
class HidBridgeOwner
{
public:
    virtual ~HidBridgeOwner() = default;

    /** The bound unit closed or went away. Called on the HID thread, or on the message thread when the
        registry unbinds the bridge; it must neither block nor wait for the message thread. */
    virtual void connectionLost() = 0;
};
