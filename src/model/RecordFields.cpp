/*
 * Turns field values into the text a string field takes and checks the kind of value a list or
 * dictionary setter gets, for both tree values (QVariant) and values of a parsed document
 * (JsonValue). The ParseError thrown by the expect functions ends the parse of the whole reply.
 */
#include "model/RecordFields.h"

#include "platform/JsonValue.h"

namespace fieldvalue {

// Only strings and numbers have text here; a null, a nested list or a dictionary gives "", so it
// still takes its place between commas.
QString elementText(const QVariant& v)
{
    if (Safe::isString(v))
        return *static_cast<const QString*>(v.constData());
    if (Safe::isNumber(v))
        return Safe::numberText(v);
    return QStringLiteral("");
}

QString text(const QVariant& v)
{
    if (Safe::isString(v))
        return *static_cast<const QString*>(v.constData());
    if (Safe::isNullObject(v))
        return QStringLiteral("");
    if (Safe::isNumber(v))
        return Safe::numberText(v);
    // Each element gets a comma before it except the first, so ["a", 2, null] gives "a,2," and an
    // empty list gives "".
    if (Safe::isList(v)) {
        QString joined = QStringLiteral("");
        const QVariantList list = v.toList();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                joined += u',';
            joined += elementText(list.at(i));
        }
        return joined;
    }
    // Nil, and values a string cannot hold (a dictionary, a record).
    return QString();
}

QString text(const JsonValue& v)
{
    switch (v.type()) {
    case Json::Type::STRING:
        return Json::string(v);
    case Json::Type::NULL_VALUE:
        return QStringLiteral("");
    case Json::Type::ARRAY: {
        QString joined = QStringLiteral("");
        bool first = true;
        // An element that is neither a string nor a number adds no text but still adds its comma,
        // so [1,{},2] gives "1,,2".
        for (const JsonValue element : simdjson::dom::array(v)) {
            if (!first)
                joined += u',';
            first = false;
            if (Json::isString(element))
                joined += Json::string(element);
            else if (Json::isNumber(element))
                joined += Json::numberText(element);
        }
        return joined;
    }
    case Json::Type::OBJECT:
        return QString();
    // Every other kind of scalar is left to Json::numberText.
    default:
        return Json::numberText(v);
    }
}

bool expectList(const JsonValue& v, const char* what)
{
    if (Json::isArray(v))
        return true;
    // A single object gives false, so its setter makes no records and the parse goes on; only
    // scalars throw.
    if (Json::isObject(v))
        return false;
    throw ParseError(std::string(what) + " is not a list");
}

bool expectList(const QVariant& v, const char* what)
{
    // A RecordList already held in the variant also counts as a list.
    if (Safe::isList(v) || v.typeId() == QMetaType::fromType<RecordList>().id())
        return true;
    // Nil and a single dictionary give false, so the setter makes no records instead of failing.
    if (!v.isValid() || Safe::isDictionary(v))
        return false;
    throw ParseError(std::string(what) + " is not a list");
}

bool expectDictionary(const QVariant& v, const char* what)
{
    if (Safe::isDictionary(v))
        return true;
    if (!v.isValid())
        return false;
    throw ParseError(std::string(what) + " is not a dictionary");
}

} // namespace fieldvalue

// Keeps declaration order and any repeated names, one entry per field.
QStringList fieldNames(const QList<FieldInfo>& fields)
{
    QStringList names;
    names.reserve(fields.size());
    for (const FieldInfo& f : fields)
        names.append(f.name);
    return names;
}
