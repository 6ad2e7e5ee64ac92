/*
 * Checks how the Safe helpers treat QVariants built from JSON. Lookups by index or key give an
 * invalid QVariant when the container is the wrong kind or the entry is missing. setObjectInSafe
 * skips an invalid value or an empty key. The plain helpers throw ParseError on a wrong kind but
 * pass an invalid input through. The number helpers read leading digits and print decimal text.
 */
#include "platform/Safe.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

QVariant json(const char* text) { return QJsonDocument::fromJson(text).toVariant(); }

TEST(Safe, IndexLookupGuardsKindAndRange)
{
    const QVariant list = json(R"([1, "two", null])");
    // -1 and 3 lie just outside the valid indexes 0..2 of the three-element list.
    EXPECT_FALSE(Safe::objectAtIndexInSafe(list, -1).isValid());
    EXPECT_FALSE(Safe::objectAtIndexInSafe(list, 3).isValid());
    EXPECT_EQ(Safe::objectAtIndexInSafe(list, 1).toString(), "two");
    // A JSON null is a present entry, and isNullObject tells it apart from an out-of-range lookup.
    EXPECT_TRUE(Safe::isNullObject(Safe::objectAtIndexInSafe(list, 2)));
    // An object is never indexed, even at 0.
    EXPECT_FALSE(Safe::objectAtIndexInSafe(json(R"({"a":1})"), 0).isValid());
    EXPECT_FALSE(Safe::objectAtIndexInSafe(QVariant(), 0).isValid());
}

TEST(Safe, KeyLookupGuardsKind)
{
    const QVariant dict = json(R"({"a": {"b": "c"}})");
    EXPECT_EQ(Safe::objectForKeyInSafe(Safe::objectForKeyInSafe(dict, "a"), "b").toString(), "c");
    EXPECT_FALSE(Safe::objectForKeyInSafe(dict, "missing").isValid());
    EXPECT_FALSE(Safe::objectForKeyInSafe(dict, QString()).isValid());
    EXPECT_FALSE(Safe::objectForKeyInSafe(json("[1]"), "a").isValid());
    EXPECT_FALSE(Safe::objectForKeyInSafe(QVariant("text"), "a").isValid());
}

TEST(Safe, SetLeavesOutNilObjectOrKey)
{
    QVariantMap m;
    Safe::setObjectInSafe(m, QVariant(), "k");
    Safe::setObjectInSafe(m, "v", QString());
    EXPECT_TRUE(m.isEmpty());
    Safe::setObjectInSafe(m, "v", "k");
    EXPECT_EQ(m.value("k").toString(), "v");
}

TEST(Safe, PlainLookupThrowsOnWrongKind)
{
    // An invalid input is not an error, unlike the wrong kinds below.
    EXPECT_FALSE(Safe::plainLookup(QVariant(), "a").isValid());
    EXPECT_EQ(Safe::plainLookup(json(R"({"a":"x"})"), "a").toString(), "x");
    EXPECT_THROW(Safe::plainLookup(json("[1]"), "a"), ParseError);
    EXPECT_THROW(Safe::plainLookup(QVariant("s"), "a"), ParseError);
    // A number throws even though its text would match.
    EXPECT_THROW(Safe::plainEqualsString(QVariant(5), "5"), ParseError);
    EXPECT_FALSE(Safe::plainEqualsString(QVariant(), "5"));
}

TEST(Safe, IntegerValueReadsLeadingDigits)
{
    // Leading spaces and a sign are read, and "12abc" stops at the letter, giving 12. 42.9 is
    // truncated to 42, and digits past the qint64 range clamp to its maximum.
    const struct { QVariant in; qint64 out; } cases[] = {
        {QVariant("12abc"), 12}, {QVariant("  -7"), -7}, {QVariant("+3"), 3},
        {QVariant("abc"), 0},    {QVariant(""), 0},      {QVariant(42.9), 42},
        {QVariant(true), 1},     {Safe::nullObject(), 0}, {QVariant(), 0},
        {QVariant("99999999999999999999"), std::numeric_limits<qint64>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Safe::integerValue(c.in), c.out) << c.in.toString().toStdString();
}

TEST(Safe, NumberTextIsDecimal)
{
    EXPECT_EQ(Safe::numberText(QVariant(0)), "0");
    EXPECT_EQ(Safe::numberText(QVariant(true)), "1");
    EXPECT_EQ(Safe::numberText(QVariant(2.5)), "2.5");
    EXPECT_EQ(Safe::numberText(json("[5]").toList().first()), "5");
    // The value is above 2^31, so all 11 digits must survive.
    EXPECT_EQ(Safe::numberText(QVariant(qint64(12345678901))), "12345678901");
}

} // namespace
