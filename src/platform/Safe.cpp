/*
 * Answers kind questions about QVariant trees decoded from JSON or XML and reads from them without
 * throwing, except for the two plain calls, which throw ParseError on a value of the wrong kind.
 * Lookups give back an invalid QVariant for anything missing. integerValue and numberText turn
 * numbers and numeric text into 64-bit integers and into decimal text.
 */
#include "platform/Safe.h"

#include <cmath>
#include <limits>

namespace Safe {

bool isNil(const QVariant& v) { return !v.isValid(); }

bool isNullObject(const QVariant& v) { return v.typeId() == QMetaType::Nullptr; }

bool isDictionary(const QVariant& v) { return v.typeId() == QMetaType::QVariantMap; }

// A QStringList counts as a list too, and objectAtIndexInSafe reads it through toList as a list of
// strings.
bool isList(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}

bool isString(const QVariant& v) { return v.typeId() == QMetaType::QString; }

// Bool counts as a number here, so integerValue and numberText accept true and false like
// integers.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QVariant nullObject() { return QVariant::fromValue(nullptr); }

QVariant objectAtIndexInSafe(const QVariant& list, qsizetype index)
{
    if (!isList(list) || index < 0)
        return {};
    const QVariantList l = list.toList();
    if (index >= l.size())
        return {};
    return l.at(index);
}

QVariant objectForKeyInSafe(const QVariant& dict, const QString& key)
{
    // Only a null key is refused here; an empty but non-null key is looked up like any other.
    if (!isDictionary(dict) || key.isNull())
        return {};
    // The map is read in place through constData, and the cast holds only because isDictionary has
    // just checked the type id.
    const QVariantMap* m = static_cast<const QVariantMap*>(dict.constData());
    auto it = m->constFind(key);
    return it == m->constEnd() ? QVariant() : it.value();
}

void setObjectInSafe(QVariantMap& dict, const QVariant& object, const QString& key)
{
    // An invalid object leaves any value already stored under key untouched rather than removing
    // it.
    if (key.isNull() || !object.isValid())
        return;
    dict.insert(key, object);
}

void addObjectInSafe(QVariantList& list, const QVariant& object)
{
    if (object.isValid())
        list.append(object);
}

QVariant plainLookup(const QVariant& dict, const QString& key)
{
    if (isNil(dict))
        return {};
    // The null object is not a dictionary either, so a JSON null here throws instead of reading as
    // nil.
    if (!isDictionary(dict))
        throw ParseError("lookup of \"" + key.toStdString() + "\" on a value that is not a dictionary");
    return objectForKeyInSafe(dict, key);
}

bool plainEqualsString(const QVariant& value, const QString& text)
{
    if (isNil(value))
        return false;
    if (!isString(value))
        throw ParseError("string comparison with a value that is not a string");
    return value.toString() == text;
}

qint64 integerValue(const QString& s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (s.at(i) == u'+' || s.at(i) == u'-')) {
        negative = s.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    const qint64 limit = std::numeric_limits<qint64>::max();
    for (; i < n; ++i) {
        const QChar c = s.at(i);
        if (c < u'0' || c > u'9')
            break;
        const int d = c.unicode() - u'0';
        // Checked before multiplying so value never overflows: for "9223372036854775807" the last
        // digit 7 meets value 922337203685477580, equal to (limit - 7) / 10, and lands exactly on
        // the maximum; one more digit saturates.
        if (value > (limit - d) / 10)
            return negative ? std::numeric_limits<qint64>::min() : limit;
        value = value * 10 + d;
    }
    return negative ? -value : value;
}

qint64 integerValue(const QVariant& v)
{
    if (isString(v))
        return integerValue(v.toString());
    if (!isNumber(v))
        return 0;
    // static_cast truncates toward zero, so 2.9 gives 2 and -2.9 gives -2; infinities fall into
    // the saturating checks, and 9.2e18 lies just below the 64-bit limit, so the cast never goes
    // out of range.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        if (std::isnan(d))
            return 0;
        if (d >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    return v.toLongLong();
}

QString numberText(const QVariant& number)
{
    switch (number.typeId()) {
    case QMetaType::Bool:
        return number.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = number.toDouble();
        // Whole values smaller than 1e15 print without a fraction, so 3.0 gives "3"; larger or
        // fractional ones use 15 significant digits, so 1e15 gives "1e+15".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15); // "2.5", "0.1"
    }
    // Kept apart so that a value above the signed maximum is not read through toLongLong.
    case QMetaType::ULongLong:
        return QString::number(number.toULongLong());
    default:
        return QString::number(number.toLongLong());
    }
}

} // namespace Safe
