// JSON text in tests.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <gtest/gtest.h>

// The decoded value of a JSON text (a failed expectation when it does not parse).
inline QVariant json(const char* text)
{
    QJsonParseError error;
    const QVariant value = QJsonDocument::fromJson(QByteArray(text), &error).toVariant();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return value;
}

inline QByteArray jsonBytes(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }
