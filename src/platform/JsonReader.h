// Reads JSON text with simdjson. A reply is either kept as simdjson's parsed
// document, which callers read straight into records (platform/JsonValue.h),
// or turned into a QVariant tree (QVariantMap, QVariantList, QString, qlonglong
// or double, bool, and null as QVariant(nullptr)) for callers that want one.
//
// The text must be one JSON object or array: surrounding white space and a
// UTF-8 byte-order mark are allowed; a scalar at the top, invalid UTF-8, a
// number outside the 64-bit range and nesting deeper than MaxDepth are refused.
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <memory>

namespace simdjson::dom {
class element;
}

// One value inside a parsed document; valid while its document lives.
using JsonValue = simdjson::dom::element;

// A parsed document: its root is an object or an array. Immutable once made,
// so it may be made on one thread and read on another.
class JsonDocument {
public:
    ~JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    const JsonValue& root() const;

private:
    friend struct JsonDocumentMaker;
    JsonDocument();
    struct Private;
    std::unique_ptr<Private> d;
};

using JsonDocumentPtr = std::shared_ptr<const JsonDocument>;
Q_DECLARE_METATYPE(JsonDocumentPtr)

namespace JsonReader {

constexpr int MaxDepth = 512;

// What a body holds.
enum class Outcome {
    Document, // an object or an array
    Blank,    // nothing but white space (after an optional byte-order mark)
    Invalid,  // anything else
};

struct Result {
    Outcome outcome = Outcome::Invalid;
    JsonDocumentPtr document; // set for Outcome::Document
    QString error;            // set for Outcome::Invalid
};

Result read(const QByteArray& text);

// The document's root as a QVariant tree.
QVariant toVariant(const JsonDocument& document);

// The document's object or array as a QVariant tree, or an invalid QVariant with
// *error set when the text is not one JSON object or array (a blank text included).
QVariant parse(const QByteArray& text, QString* error = nullptr);

} // namespace JsonReader
