// Guarded access to decoded JSON and XML values, which are QVariant trees:
// QVariantMap (dictionary), QVariantList (list), QString, numbers, bool,
// and the null object (a QVariant holding std::nullptr_t). An invalid QVariant
// stands for "nothing" (nil).
//
// The guarded calls never throw. The plain lookups throw ParseError on a value
// of the wrong kind; a parse that uses them runs inside one catch-all guard.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <stdexcept>

class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace Safe {

bool isNil(const QVariant& v);          // invalid: nothing there
bool isNullObject(const QVariant& v);   // JSON null
bool isDictionary(const QVariant& v);
bool isList(const QVariant& v);
bool isString(const QVariant& v);
bool isNumber(const QVariant& v);       // integers, reals and booleans

QVariant nullObject();

// Element at index of a list; nil for a negative index, one past the end or a non-list.
QVariant objectAtIndexInSafe(const QVariant& list, qsizetype index);
// Value under key of a dictionary; nil when absent, for an empty key or a non-dictionary.
QVariant objectForKeyInSafe(const QVariant& dict, const QString& key);
// Stores object under key unless either is nil (empty key or invalid object).
void setObjectInSafe(QVariantMap& dict, const QVariant& object, const QString& key);
// Appends object unless it is nil.
void addObjectInSafe(QVariantList& list, const QVariant& object);

// Plain lookup: nil for nil, the value for a dictionary, ParseError for any other kind.
QVariant plainLookup(const QVariant& dict, const QString& key);
// Plain string comparison: nil compares unequal; a value that is not a string throws ParseError.
bool plainEqualsString(const QVariant& value, const QString& text);

// The loose "integer value" of a value: a number is truncated; a string is read
// as optional white space, an optional sign and the longest run of digits after
// it ("12abc" is 12, "abc" and "" are 0); anything else is 0. Saturates at the
// 64-bit limits.
qint64 integerValue(const QVariant& v);
qint64 integerValue(const QString& s);

// The decimal text of a number: 0 gives "0", true gives "1", 2.5 gives "2.5".
QString numberText(const QVariant& number);

} // namespace Safe
