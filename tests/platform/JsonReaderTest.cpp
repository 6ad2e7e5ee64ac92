/*
 * Checks JsonReader against QJsonDocument on valid text, and checks the value types it produces.
 * It also checks how it sorts a body into a document, a blank or an invalid one, and what it
 * refuses. Another test shows that a parsed document stays readable after later parses and across
 * threads. The last test reads a document through the Json helpers: member lookup, null and number
 * checks, and the text a number is printed as.
 */
#include "platform/JsonReader.h"
#include "platform/JsonValue.h"

#include <QJsonDocument>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The reader gives the same tree as QJsonDocument's conversion.
TEST(JsonReader, MatchesQtOnValidDocuments)
{
    // Covers 64-bit integer extremes, negative zero, escapes including a surrogate pair, nested
    // arrays, a repeated key and surrounding whitespace; each must convert exactly as Qt's
    // conversion does.
    const char* docs[] = {
        R"({})",
        R"([])",
        R"({"a": 1, "b": -2, "c": 2.5, "d": 1e3, "e": true, "f": false, "g": null})",
        R"({"big": 12345678901234, "max": 9223372036854775807, "unsigned": 18446744073709551615, "neg": -0.0})",
        R"(["湖南卫视", "\u6e56\u5357", "\ud83d\ude00", "esc \" \\ \/ \b \f \n \r \t", ""])",
        R"({"nested": {"list": [{"x": [1, [2, [3]]]}]}, "dup": 1, "dup": 2})",
        "  \n\t[1 , 2 ]\r\n ",
    };
    for (const char* doc : docs) {
        SCOPED_TRACE(doc);
        const QVariant ours = JsonReader::parse(doc);
        const QVariant qt = QJsonDocument::fromJson(doc).toVariant();
        // Asserted first so a document the reader refuses is reported as such instead of as a
        // mismatch with Qt's tree.
        ASSERT_TRUE(ours.isValid());
        EXPECT_EQ(ours, qt);
    }
}

TEST(JsonReader, KindsOfValues)
{
    const QVariantMap m = JsonReader::parse(R"({"i": 7, "r": 0.5, "n": null, "s": "x", "e": ""})").toMap();
    // Whole numbers come back as LongLong and fractions as Double; null has its own Nullptr type.
    EXPECT_EQ(m.value("i").typeId(), QMetaType::LongLong);
    EXPECT_EQ(m.value("r").typeId(), QMetaType::Double);
    EXPECT_EQ(m.value("n").typeId(), QMetaType::Nullptr);
    EXPECT_EQ(m.value("s").typeId(), QMetaType::QString);
    // An empty JSON string is an empty but non-null QString.
    EXPECT_FALSE(m.value("e").toString().isNull());
    // A leading three-byte prefix is skipped before the document.
    EXPECT_EQ(JsonReader::parse("\xEF\xBB\xBF{\"a\":1}").toMap().value("a").toInt(), 1);
}

TEST(JsonReader, OutcomeOfABody)
{
    using O = JsonReader::Outcome;
    // Only an object or an array counts as a Document. A top-level scalar is Invalid, and a body
    // of whitespace with at most one leading prefix is Blank. A second prefix makes it Invalid.
    const struct {
        QByteArray body;
        O outcome;
    } cases[] = {
        {"{\"a\": [1]}", O::Document},
        {"\xEF\xBB\xBF  [] ", O::Document},
        {"", O::Blank},
        {" \r\n\t", O::Blank},
        {"\xEF\xBB\xBF", O::Blank},
        {"\xEF\xBB\xBF \n", O::Blank},
        {"42", O::Invalid},
        {"\"text\"", O::Invalid},
        {"null", O::Invalid},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", O::Invalid},
        {"<html></html>", O::Invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const JsonReader::Result result = JsonReader::read(c.body);
        EXPECT_EQ(result.outcome, c.outcome);
        // A document exists only for Document, and error text only for Invalid, so a Blank body
        // has neither.
        EXPECT_EQ(result.document != nullptr, c.outcome == O::Document);
        EXPECT_EQ(result.error.isEmpty(), c.outcome != O::Invalid);
    }
}

TEST(JsonReader, RefusesMalformedText)
{
    // parse refuses the blank bodies that read reports as Blank. The list also holds a lone
    // surrogate escape, broken bytes inside strings, a number too large for a double and a
    // 30-digit integer, though a 20-digit integer parses in the first test.
    const char* bad[] = {
        "", "   ", "{", "[1,]", "{\"a\" 1}", "{\"a\":}", "{a:1}", "[1 2]", "\"open", "[\"\\x\"]",
        "[\"\\u12\"]", "tru", "nul", "[01]", "[1.]", "[-]", "[1e]", "{} {}", "[\"a\nb\"]", "<html>", "42",
        "\"text\"", "null", "[\"\\ud800\"]", "[\"\xff\"]", "[\"\xe6\xb9\"]", "[1e400]",
        "[123456789012345678901234567890]", "[tru]", "[nulll]",
    };
    for (const char* doc : bad) {
        SCOPED_TRACE(doc);
        QString error;
        EXPECT_FALSE(JsonReader::parse(doc, &error).isValid());
        EXPECT_FALSE(error.isEmpty());
    }
    // Deep nesting fails instead of exhausting the stack.
    EXPECT_FALSE(JsonReader::parse(QByteArray(100000, '[')).isValid());
    // Exactly MaxDepth nested arrays parse; wrapping them in one more pair fails.
    const QByteArray deepest = QByteArray(JsonReader::MaxDepth, '[') + QByteArray(JsonReader::MaxDepth, ']');
    EXPECT_TRUE(JsonReader::parse(deepest).isValid());
    EXPECT_FALSE(JsonReader::parse('[' + deepest + ']').isValid());
}

// A document made on one thread is read on another, after later documents have been made.
TEST(JsonReader, DocumentsOutliveTheirParse)
{
    JsonDocumentPtr first;
    // The document is made on another thread, and that thread is joined and deleted before the
    // document is read.
    QThread* maker = QThread::create([&] { first = JsonReader::read(R"({"name": "湖南卫视", "n": [1, 2]})").document; });
    maker->start();
    ASSERT_TRUE(maker->wait(10000));
    delete maker;
    ASSERT_TRUE(first);
    // Further parses in between must not disturb the first document's contents.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(JsonReader::read(QByteArray("{\"other\": ") + QByteArray::number(i) + "}").document);
    const QVariantMap m = JsonReader::toVariant(*first).toMap();
    EXPECT_EQ(m.value("name").toString(), QString::fromUtf8("湖南卫视"));
    EXPECT_EQ(m.value("n").toList().size(), 2);
}

TEST(JsonValue, LookupsAndTexts)
{
    const JsonDocumentPtr doc =
        JsonReader::read(R"({"k": 1, "s": "文字", "k": "last", "r": 2.5, "w": 3.0, "t": true, "u": 18446744073709551615,
                            "big": 1e20, "o": {"x": null}, "i0": 0, "i9": 9, "i10": 10, "i999": 999, "i1000": 1000,
                            "neg": -7})")
            .document;
    ASSERT_TRUE(doc);
    const JsonValue& root = doc->root();
    ASSERT_TRUE(Json::member(root, "k"));
    EXPECT_EQ(Json::string(*Json::member(root, "k")), "last"); // a repeated key keeps its last value
    EXPECT_EQ(Json::string(*Json::member(root, "s")), QString::fromUtf8("文字"));
    EXPECT_FALSE(Json::member(root, "missing"));
    EXPECT_FALSE(Json::member(*Json::member(root, "s"), "x")); // not a dictionary
    // member also takes a pointer, so lookups chain; a null pointer from a missing key gives null
    // again, as the next line checks.
    EXPECT_TRUE(Json::isNull(*Json::member(Json::member(root, "o"), "x")));
    EXPECT_FALSE(Json::member(Json::member(root, "missing"), "x"));

    // Numbers print with no trailing fraction, so 3.0 is 3. true counts as a number and prints 1,
    // and values past the integer range print in exponent form with fifteen significant digits.
    const struct {
        const char* key;
        const char* text;
    } numbers[] = {{"r", "2.5"}, {"w", "3"}, {"t", "1"}, {"u", "1.84467440737096e+19"}, {"big", "1e+20"},
                   {"i0", "0"}, {"i9", "9"}, {"i10", "10"}, {"i999", "999"}, {"i1000", "1000"}, {"neg", "-7"}};
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.key);
        EXPECT_TRUE(Json::isNumber(*Json::member(root, n.key)));
        EXPECT_EQ(Json::numberText(*Json::member(root, n.key)), n.text);
    }
    // A value that is not a number gives empty text.
    EXPECT_TRUE(Json::numberText(*Json::member(root, "s")).isEmpty());
}

} // namespace
