// Reads JSON text straight into a QVariant tree (QVariantMap, QVariantList,
// QString, qlonglong or double, bool, and null as QVariant(nullptr)), without
// going through QJsonDocument and its conversion, which costs more than the
// parse itself on large replies.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace JsonReader {

// The document's object or array, or an invalid QVariant with *error set when the
// text is not one JSON object or array (surrounding white space and a UTF-8
// byte-order mark allowed).
QVariant parse(const QByteArray& text, QString* error = nullptr);

} // namespace JsonReader
