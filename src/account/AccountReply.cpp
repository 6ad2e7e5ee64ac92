/*
 * Reads account replies through the Safe helpers, which take any reply shape. The state queries
 * share stateOf, which maps a null state to an absent one; textValue and reasonOr read their keys
 * directly.
 */
#include "account/AccountReply.h"

#include "platform/Safe.h"

#include <QRegularExpression>

namespace AccountReply {

namespace {

QVariant stateOf(const QVariant& reply)
{
    const QVariant state = Safe::objectForKeyInSafe(reply, QStringLiteral("state"));
    // A state that Safe reports as a null object becomes an empty QVariant, so hasState treats it
    // like a missing key.
    return Safe::isNullObject(state) ? QVariant() : state;
}

} // namespace

bool hasState(const QVariant& reply)
{
    return !Safe::isNil(stateOf(reply));
}

bool stateIsZero(const QVariant& reply)
{
    const QVariant state = stateOf(reply);
    // Both the integer and the double value must be 0, so 0.5, whose integer part is 0, does not
    // count as zero.
    if (Safe::isNumber(state))
        return Safe::integerValue(state) == 0 && state.toDouble() == 0.0;
    if (Safe::isString(state)) {
        // Only an optional sign and digits, with blanks around them, match: "0", " -0 " and "000"
        // count, while "0.0" and "0x0" do not.
        static const QRegularExpression integer(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
        const QString text = state.toString();
        return integer.match(text).hasMatch() && Safe::integerValue(text) == 0;
    }
    return false;
}

bool stateIsZeroOrMissing(const QVariant& reply)
{
    return !hasState(reply) || stateIsZero(reply);
}

QString textValue(const QVariant& reply, const QString& key)
{
    const QVariant value = Safe::objectForKeyInSafe(reply, key);
    if (Safe::isString(value))
        return value.toString();
    // Booleans are excluded even when Safe counts them as numbers, and they give empty text.
    if (Safe::isNumber(value) && value.typeId() != QMetaType::Bool)
        return Safe::numberText(value);
    return QString();
}

QString reasonOr(const QVariant& reply, const QString& fallback)
{
    const QVariant reason = Safe::objectForKeyInSafe(reply, QStringLiteral("reasion"));
    if (Safe::isString(reason) && !reason.toString().isEmpty())
        return reason.toString();
    return fallback;
}

} // namespace AccountReply
