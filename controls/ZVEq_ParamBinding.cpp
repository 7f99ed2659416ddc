#include "ZVEq_ParamBinding.h"

#include "model/ParamData.h"

ZVEq_ParamBinding::ZVEq_ParamBinding (Listener& widget, OwnWrites writes) noexcept
    : listener (&widget), ownWrites (writes) {}

ZVEq_ParamBinding::ZVEq_ParamBinding() noexcept
    : listener (nullptr), ownWrites (OwnWrites::heard) {}

ZVEq_ParamBinding::~ZVEq_ParamBinding()
{
    unbind();
}

void ZVEq_ParamBinding::bind (juce::QkParamsManager& newModel, int id, juce::QkParamsManager::ListenerInitState initial)
{
    // Leaving and joining again would move the widget to the end of the id's listeners: the same id
    // goes straight to the model, which keeps a listener where it is and only reports the value.
    if (model != &newModel || paramId != id)
    {
        unbind();
        model = &newModel;
        paramId = id;
    }

    if (isBound() && listener != nullptr)
        model->addParamListener (listener, paramId, initial);
}

void ZVEq_ParamBinding::unbind()
{
    if (isBound())
    {
        while (openGestures > 0)
            endGesture();

        if (listener != nullptr)
            model->removeParamListener (listener, paramId);
    }

    openGestures = 0;
    model = nullptr;
    paramId = -1;
}

bool ZVEq_ParamBinding::isBound() const noexcept
{
    return model != nullptr && model->getAutomatableParameter (paramId) != nullptr;
}

float ZVEq_ParamBinding::getValue() const
{
    return isBound() ? model->getParamValue (paramId) : 0.0f;
}

bool ZVEq_ParamBinding::isEcho (float value) const
{
    return isApplyingModelChange() || (isBound() && juce::roundToInt (getValue()) == juce::roundToInt (value));
}

void ZVEq_ParamBinding::beginGesture()
{
    if (!canWrite())
        return;

    ++openGestures;
    model->beginParamGesture (source(), paramId);
}

void ZVEq_ParamBinding::setValue (float value)
{
    if (canWrite())
        model->setParamValue (source(), paramId, value);
}

void ZVEq_ParamBinding::endGesture()
{
    // Not dropped while a model change is applied: the host is owed the end of a gesture it saw begin.
    if (!isBound() || openGestures == 0)
        return;

    --openGestures;
    model->endParamGesture (source(), paramId);
}

void ZVEq_ParamBinding::setValueInGesture (float value)
{
    beginGesture();
    setValue (value);
    endGesture();
}

int ZVEq_ParamBinding::hintParamId() noexcept
{
    return ParamData::AUTOMATABLE_PARAM_ID;
}
