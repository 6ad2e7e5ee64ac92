#include "platform/JsonReader.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// The reader gives the same tree as QJsonDocument's conversion.
TEST(JsonReader, MatchesQtOnValidDocuments)
{
    const char* docs[] = {
        R"({})",
        R"([])",
        R"({"a": 1, "b": -2, "c": 2.5, "d": 1e3, "e": true, "f": false, "g": null})",
        R"({"big": 12345678901234, "huge": 123456789012345678901234567890, "neg": -0.0})",
        R"(["湖南卫视", "\u6e56\u5357", "\ud83d\ude00", "esc \" \\ \/ \b \f \n \r \t"])",
        R"({"nested": {"list": [{"x": [1, [2, [3]]]}]}, "dup": 1, "dup": 2})",
        "  \n\t[1 , 2 ]\r\n ",
    };
    for (const char* doc : docs) {
        SCOPED_TRACE(doc);
        const QVariant ours = JsonReader::parse(doc);
        const QVariant qt = QJsonDocument::fromJson(doc).toVariant();
        ASSERT_TRUE(ours.isValid());
        EXPECT_EQ(ours, qt);
    }
}

TEST(JsonReader, KindsOfValues)
{
    const QVariantMap m = JsonReader::parse(R"({"i": 7, "r": 0.5, "n": null, "s": "x"})").toMap();
    EXPECT_EQ(m.value("i").typeId(), QMetaType::LongLong);
    EXPECT_EQ(m.value("r").typeId(), QMetaType::Double);
    EXPECT_EQ(m.value("n").typeId(), QMetaType::Nullptr);
    EXPECT_EQ(m.value("s").typeId(), QMetaType::QString);
    EXPECT_EQ(JsonReader::parse("\xEF\xBB\xBF{\"a\":1}").toMap().value("a").toInt(), 1);
}

TEST(JsonReader, RefusesMalformedText)
{
    const char* bad[] = {
        "", "   ", "{", "[1,]", "{\"a\" 1}", "{\"a\":}", "{a:1}", "[1 2]", "\"open", "[\"\\x\"]",
        "[\"\\u12\"]", "tru", "nul", "[01]", "[1.]", "[-]", "[1e]", "{} {}", "[\"a\nb\"]", "<html>", "42", "\"text\"", "null",
    };
    for (const char* doc : bad) {
        SCOPED_TRACE(doc);
        QString error;
        EXPECT_FALSE(JsonReader::parse(doc, &error).isValid());
        EXPECT_FALSE(error.isEmpty());
    }
    // Deep nesting fails instead of exhausting the stack.
    EXPECT_FALSE(JsonReader::parse(QByteArray(100000, '[')).isValid());
}

} // namespace
