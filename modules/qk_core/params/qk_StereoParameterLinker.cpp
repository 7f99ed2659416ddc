namespace juce
{

QkStereoParameterLinker::QkStereoParameterLinker (QkParamsManager& m, int first, int second, int link)
    : manager (m), linkId (link), firstId (first), secondId (second)
{
    manager.addParamListener (this, firstId, QkParamsManager::noInitialValue);
    manager.addParamListener (this, secondId, QkParamsManager::noInitialValue);
    manager.addParamListener (this, linkId, QkParamsManager::sendInitialValue);
    addActionListener (this);
}

QkStereoParameterLinker::~QkStereoParameterLinker()
{
    manager.removeParamListener (this, firstId);
    manager.removeParamListener (this, secondId);
    manager.removeParamListener (this, linkId);
    removeAllActionListeners();
}

bool QkStereoParameterLinker::isOutsideSource (AutomatableParamListener* source)
{
    return dynamic_cast<QkDawParameter*> (source) != nullptr
           || dynamic_cast<HidAutomatableParameter*> (source) != nullptr;
}

int QkStereoParameterLinker::partnerOf (int id) const noexcept
{
    if (id == firstId)
        return secondId;

    if (id == secondId)
        return firstId;

    return -1;
}

String QkStereoParameterLinker::makeMessage (MessageKind kind, int partnerId, float value)
{
    // Scientific notation with nine decimals carries every float exactly, whatever its magnitude.
    const auto valueText = kind == valueChange ? String ((double) value, 9, true) : String ("0");
    return String ((int) kind) + "|" + String (partnerId) + "|" + valueText;
}

void QkStereoParameterLinker::paramValueChanged (AutomatableParamListener* source, int id, float value)
{
    if (id == linkId)
    {
        linked.store (std::nearbyint (value) == 1.0f, std::memory_order_relaxed);
        return;
    }

    if (source == this || !isLinked() || isOutsideSource (source) || manager.isUnmirroredWriteActive())
        return;

    const auto partner = partnerOf (id);

    if (partner >= 0)
        sendActionMessage (makeMessage (valueChange, partner, value));
}

void QkStereoParameterLinker::paramGestureChanged (AutomatableParamListener* source, int id, bool starting)
{
    // Gestures of outside sources are mirrored: the partner shows the same touch as the channel moved.
    if (source == this || !isLinked() || manager.isUnmirroredWriteActive())
        return;

    const auto partner = partnerOf (id);

    if (partner >= 0)
        sendActionMessage (makeMessage (starting ? gestureBegin : gestureEnd, partner, 0.0f));
}

void QkStereoParameterLinker::actionListenerCallback (const String& message)
{
    // Unlinked between the change and its delivery: the mirror is dropped.
    if (!isLinked())
        return;

    StringArray fields;
    fields.addTokens (message, "|", "\"");

    if (fields.size() < 3)
        return;

    const auto kind = fields[0].getIntValue();
    const auto id = fields[1].getIntValue();

    switch (kind)
    {
        case valueChange:
            manager.setParamValue (this, id, (float) fields[2].getDoubleValue());
            break;
        case gestureBegin:
            manager.beginParamGesture (this, id);
            break;
        case gestureEnd:
            manager.endParamGesture (this, id);
            break;
        default:
            break;
    }
}

} // namespace juce
