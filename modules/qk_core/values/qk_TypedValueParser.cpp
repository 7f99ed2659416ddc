namespace juce
{

namespace
{
    // A float holds no more than 39 integer digits; longer operands are refused before they are read, since
    // the double reader loses its exponent beyond a thousand digits and would return a wrong finite value.
    constexpr int maxSignificantIntegerDigits = 39;

    /** Reads an operand that must be one whole number: an optional sign, digits with at most one point, and
        at least one digit. Returns false for anything else, or for a number a float cannot hold. */
    bool readOperand (const String& operand, float& result)
    {
        auto p = operand.getCharPointer();

        if (*p == '-' || *p == '+')
            ++p;

        int digits = 0, significantIntegerDigits = 0;
        bool pointSeen = false;

        for (auto q = p; !q.isEmpty(); ++q)
        {
            const auto c = *q;

            if (c >= '0' && c <= '9')
            {
                ++digits;

                if (!pointSeen && (significantIntegerDigits > 0 || c != '0'))
                    ++significantIntegerDigits;
            }
            else if (c == '.' && !pointSeen)
            {
                pointSeen = true;
            }
            else
            {
                return false;
            }
        }

        if (digits == 0 || significantIntegerDigits > maxSignificantIntegerDigits)
            return false;

        auto reader = operand.getCharPointer();
        const auto value = (float) CharacterFunctions::readDoubleValue (reader);

        if (!reader.isEmpty() || !std::isfinite (value))
            return false;

        result = value;
        return true;
    }

    /** Strips the caller's unit, or its seconds or bels form, and returns the factor it stands for. */
    float stripUnit (String& text, const String& unit)
    {
        if (text.endsWith (unit))
        {
            text = text.dropLastCharacters (unit.length());

            if (unit == "hz" && text.endsWithChar ('k'))
            {
                text = text.dropLastCharacters (1);
                return 1000.0f;
            }
        }
        else if (unit == "ms" && text.endsWithChar ('s'))
        {
            text = text.dropLastCharacters (1);
            return 1000.0f;
        }
        else if (unit == "db" && text.endsWithChar ('b'))
        {
            text = text.dropLastCharacters (1);
            return 10.0f;
        }

        return 1.0f;
    }

    /** Each of * + / : may appear once, a minus must be followed by a digit before the next minus, and a
        second decimal point is only allowed once an operator or a sign has started a second number. */
    bool hasValidCharacters (const String& text)
    {
        int star = 0, plus = 0, slash = 0, colon = 0, dots = 0, pendingMinus = 0;

        for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (c >= '0' && c <= '9')
            {
                if (pendingMinus > 0)
                    --pendingMinus;
            }
            else if (c == '*' || c == '+' || c == '/' || c == ':')
            {
                auto& count = c == '*' ? star : c == '+' ? plus
                                            : c == '/'   ? slash
                                                         : colon;

                if (count > 0)
                    return false;

                ++count;
            }
            else if (c == '-')
            {
                if (pendingMinus > 0)
                    return false;

                pendingMinus = 1;
            }
            else if (c == '.')
            {
                if (dots > 0 && star == 0 && plus == 0 && slash == 0 && colon == 0 && pendingMinus == 0)
                    return false;

                ++dots;
            }
            else
            {
                return false;
            }
        }

        return true;
    }

    /** The index of the operation's operator, or -1. A character at index 0 is a sign, never an operator. */
    int findOperator (const String& text)
    {
        for (auto op : { '/', ':', '*', '+' })
        {
            const auto index = text.indexOfChar (op);

            if (index > 0)
                return index;
        }

        return text.indexOfChar (1, '-');
    }
} // namespace

bool isFormattedToNumber (String& text, String unit)
{
    if (text.isEmpty())
        return false;

    auto multiplier = 1.0f;

    if (unit.isNotEmpty())
    {
        unit = unit.toLowerCase();
        text = text.toLowerCase().trim();
        multiplier = stripUnit (text, unit);
    }

    text = text.trim().replaceCharacter (',', '.').removeCharacters (" ");

    if (text.isEmpty() || !hasValidCharacters (text))
        return false;

    const auto operatorIndex = findOperator (text);

    if (operatorIndex < 0)
    {
        float value = 0.0f;

        if (!readOperand (text, value))
            return false;

        value *= multiplier;

        if (!std::isfinite (value))
            return false;

        text = String (value);
        return true;
    }

    float left = 0.0f, right = 0.0f;

    if (!readOperand (text.substring (0, operatorIndex), left)
        || !readOperand (text.substring (operatorIndex + 1), right))
        return false;

    float result = 0.0f;

    switch (text[operatorIndex])
    {
        case '/':
        case ':':
            if (right == 0.0f)
            {
                text = String (1000.0f);
                return true;
            }

            result = (multiplier * left) / right;
            break;

        case '*':
            result = multiplier * left * right;
            break;
        case '+':
            result = multiplier * (left + right);
            break;
        default:
            result = multiplier * (left - right);
            break;
    }

    if (!std::isfinite (result))
        return false;

    text = String (result, 2);
    return true;
}

} // namespace juce
