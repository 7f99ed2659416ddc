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

int QkStereoParameterLinker::slotOf (int id) const noexcept
{
    if (id == firstId)
        return 0;

    return id == secondId ? 1 : -1;
}

void QkStereoParameterLinker::paramGestureChanged (AutomatableParamListener* source, int id, bool starting)
{
    if (source == this)
        return;

    const auto partner = partnerOf (id);

    if (partner < 0)
        return;

    auto& open = beginsSent[slotOf (partner)];

    // Gestures of outside sources are mirrored: the partner shows the same touch as the channel moved.
    // A begin that was mirrored has its end mirrored too, whatever the link and the writers do meanwhile,
    // and an end whose begin was not mirrored (linked in the middle of a gesture) is not.
    if (starting)
    {
        if (!isLinked() || manager.isUnmirroredWriteActive())
            return;

        ++open;
        sendActionMessage (makeMessage (gestureBegin, partner, 0.0f));
        return;
    }

    if (open == 0)
        return;

    --open;
    sendActionMessage (makeMessage (gestureEnd, partner, 0.0f));
}

void QkStereoParameterLinker::actionListenerCallback (const String& message)
{
    StringArray fields;
    fields.addTokens (message, "|", "\"");

    if (fields.size() < 3)
        return;

    const auto kind = fields[0].getIntValue();
    const auto id = fields[1].getIntValue();
    const auto slot = slotOf (id);

    if (slot < 0)
        return;

    auto& open = beginsApplied[slot];

    // Unlinked between the change and its delivery: a value or a begin is dropped. An end closes a begin
    // that was applied, linked or not by now, and only such a one.
    switch (kind)
    {
        case valueChange:
            if (isLinked())
                manager.setParamValue (this, id, (float) fields[2].getDoubleValue());

            break;

        case gestureBegin:
            if (isLinked())
            {
                ++open;
                manager.beginParamGesture (this, id);
            }

            break;

        case gestureEnd:
            if (open > 0)
            {
                --open;
                manager.endParamGesture (this, id);
            }

            break;

        default:
            break;
    }
}

} // namespace juce
