// Reading values of a parsed JSON document (platform/JsonReader.h). Heavy: it
// pulls in simdjson; include it only where documents are read.
#pragma once

#include "platform/JsonReader.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <simdjson.h>
#include <string_view>

namespace Json {

using Type = simdjson::dom::element_type;

inline bool isObject(const JsonValue& v) { return v.type() == Type::OBJECT; }
inline bool isArray(const JsonValue& v) { return v.type() == Type::ARRAY; }
inline bool isString(const JsonValue& v) { return v.type() == Type::STRING; }
inline bool isNull(const JsonValue& v) { return v.type() == Type::NULL_VALUE; }
// Integers, reals and booleans (booleans count as numbers, as they do in the platform's JSON).
inline bool isNumber(const JsonValue& v)
{
    const Type t = v.type();
    return t == Type::INT64 || t == Type::UINT64 || t == Type::DOUBLE || t == Type::BOOL;
}

// The text of a string value; empty for any other kind.
inline std::string_view stringView(const JsonValue& v)
{
    std::string_view s;
    return v.get_string().get(s) == simdjson::SUCCESS ? s : std::string_view();
}
inline QString string(const JsonValue& v)
{
    const std::string_view s = stringView(v);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The value under key of an object (the last one when the key repeats); nothing
// for any other kind or a missing key.
std::optional<JsonValue> member(const JsonValue& object, std::string_view key);
std::optional<JsonValue> member(const std::optional<JsonValue>& object, std::string_view key);

// The decimal text of a number: 0 gives "0", true gives "1", 2.5 gives "2.5", a
// whole real below 1e15 its integer digits; empty for any other kind.
QString numberText(const JsonValue& v);
// The decimal text of an integer; texts below 1000 (modes, types, indexes) are made
// once and shared.
QString integerText(int64_t n);

// The value as a QVariant tree (an object's repeated key keeps its last value).
QVariant toVariant(const JsonValue& v);

} // namespace Json
