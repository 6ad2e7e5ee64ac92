// Reading the account functions' replies: "state" (0 accepted) and the
// server's message "reasion". A reply may be anything (a dictionary, nil for an
// empty body, another JSON value); nothing here fails on its shape.
#pragma once

#include <QVariant>

namespace AccountReply {

// Whether the reply is a dictionary with a "state" that is not null.
bool hasState(const QVariant& reply);
// Whether "state" is present and reads as the integer 0 (a number, or a text of
// an optional sign and digits only). Other texts, lists and the like are not 0.
bool stateIsZero(const QVariant& reply);
// "state" is missing or reads as 0.
bool stateIsZeroOrMissing(const QVariant& reply);
// The server's message when it is a non-empty text; otherwise fallback.
QString reasonOr(const QVariant& reply, const QString& fallback);
// A text value under key: a string as it is, a number as its decimal text; empty otherwise.
QString textValue(const QVariant& reply, const QString& key);

} // namespace AccountReply
