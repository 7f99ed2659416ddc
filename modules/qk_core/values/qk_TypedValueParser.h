#pragma once

namespace juce
{

/** Turns what a user typed into a value box into the text of one plain number.

    Understands an optional unit at the end (unit is the caller's unit, compared case-insensitively: "hz"
    also takes "khz" for thousands, "ms" also takes "s" for seconds, "db" also takes "b" for bels; any other
    unit is only stripped; an empty unit turns unit handling off), decimal commas, spaces, a leading sign and
    one operation between two numbers: a+b, a-b, a*b, a/b or a:b. A division by zero gives 1000.

    Returns true when text now holds the resulting number: with two decimals after an operation, in JUCE's
    default form otherwise. Returns false when the entry is not usable: a character that is not part of a
    number, an operator used twice, an operand that is missing or is not one whole number, or a result that
    is not finite. Text is then left lower-cased and trimmed, its unit stripped, commas turned into points and
    spaces removed, and the caller keeps its previous value.

    A plain function without shared state; called on the message thread. */
bool isFormattedToNumber (String& text, String unit);

} // namespace juce
