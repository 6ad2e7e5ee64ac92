// Guide dates under two time zones: parsing, printing, calendar parts, day offsets.
#include "Common/DateHelpers.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <time.h>

namespace {

// Runs the test body with the process in a given time zone.
class ZoneScope {
public:
    // Keeps the old TZ text and, apart from it, whether TZ was set at all. qgetenv gives an empty
    // array both for an unset variable and for an empty one, so the flag lets the destructor put
    // back exactly what was there.
    explicit ZoneScope(const char* tz)
        : m_old(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
        // tzset makes the C library read TZ again; without it the C library's local-time functions
        // could keep using the zone that was read before.
        tzset();
    }
    ~ZoneScope()
    {
        // A TZ that was absent is removed again rather than set to empty text, because the C
        // library need not treat an empty TZ like an unset one.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

// Each TEST_P of this suite runs once for every zone listed in INSTANTIATE_TEST_SUITE_P. The zone
// is switched in SetUp, and TearDown puts it back before the next instance starts.
class DateHelpersInZone : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { m_zone = std::make_unique<ZoneScope>(GetParam()); }
    void TearDown() override { m_zone.reset(); }
    std::unique_ptr<ZoneScope> m_zone;
};

TEST_P(DateHelpersInZone, ParseAndPrintGuideTexts)
{
    using namespace DateHelpers;
    // These expectations must hold in both zones, so the calendar parts come from the date as it
    // was read and are not shifted by the zone's offset from UTC.
    const QDateTime day = dateFromString("20150307", "yyyyMMdd");
    ASSERT_TRUE(day.isValid());
    EXPECT_EQ(getYear(day), 2015);
    EXPECT_EQ(getMonth(day), 3);
    EXPECT_EQ(getDay(day), 7);
    EXPECT_EQ(getFormatYearMonthDay(day), "2015-03-07");
    EXPECT_EQ(getFormatYearMonthDay(dateFromString("20151225", "yyyyMMdd")), "2015-12-25");
    EXPECT_EQ(getFormatYearMonthDay(dateFromString("20150310", "yyyyMMdd")), "2015-03-10");
    EXPECT_EQ(getFormatYearMonthDay(dateFromString("20151105", "yyyyMMdd")), "2015-11-05");

    // Texts that are no dates give nil.
    for (const char* bad : {"20151301", "20150230", "2015031", "abcdefgh", ""})
        EXPECT_FALSE(dateFromString(bad, "yyyyMMdd").isValid()) << bad;

    // A text holding only clock digits still parses to a valid value; only its hours and minutes
    // are checked here.
    const QDateTime begin = dateFromString("090559", "HHmmss");
    ASSERT_TRUE(begin.isValid());
    EXPECT_EQ(stringWithFormat(begin, "HH:mm"), "09:05");
    // Hour 25 is out of range, so parsing must fail rather than roll over into the next day.
    EXPECT_FALSE(dateFromString("250000", "HHmmss").isValid());
    // An invalid date prints as a null QString, not as a formatted text.
    EXPECT_EQ(stringWithFormat(QDateTime(), "HH:mm"), QString());
}

TEST_P(DateHelpersInZone, DayOffsetsKeepTheClockTimeAcrossMonthsYearsAndDaylightSaving)
{
    using namespace DateHelpers;
    struct Row {
        const char* from;
        int days;
        const char* expected;
    };
    // Worked row: 3 March 2015 less 6 days is 2, 1, then 28, 27, 26 and 25 February, which gives
    // 25. In 2016 February has a 29th, so the same step gives 26. From 3 January the step crosses
    // into 28 December of the year before.
    const Row rows[] = {
        {"20150303 203000", -6, "20150225 203000"},
        {"20160303 203000", -6, "20160226 203000"},   // leap year
        {"20150103 000000", -6, "20141228 000000"},
        {"20150329 013000", 1, "20150330 013000"},    // over the spring change in Europe
        {"20150307 120000", 0, "20150307 120000"},
    };
    for (const Row& r : rows) {
        const QDateTime from = dateFromString(r.from, "yyyyMMdd HHmmss");
        ASSERT_TRUE(from.isValid()) << r.from;
        // The result is compared as wall-clock text in the current zone, so the expected rows
        // require the clock time to stay the same and not the number of elapsed seconds.
        EXPECT_EQ(stringWithFormat(dateAfterDay(from, r.days), "yyyyMMdd HHmmss"), r.expected) << r.from;
    }
}

// Runs the test body with a default locale.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_old); }

private:
    // This member is default-constructed before the constructor body runs, so it captures the
    // default locale that was in force before setDefault changed it. The destructor puts that
    // locale back.
    QLocale m_old;
};

TEST_P(DateHelpersInZone, AlwaysGregorianAndAsciiWhateverTheLocale)
{
    using namespace DateHelpers;
    // Locales whose own digits are not ASCII and whose users often run another calendar.
    for (const QLocale& locale : {QLocale(QLocale::Persian, QLocale::Iran), QLocale(QLocale::Arabic, QLocale::Egypt),
                                  QLocale(QLocale::Arabic, QLocale::SaudiArabia)}) {
        SCOPED_TRACE(locale.name().toStdString());
        // The scope lives for one loop pass, so each locale is undone before the next one is set.
        LocaleScope scope(locale);
        const QDateTime d = dateFromString("20150307", "yyyyMMdd");
        ASSERT_TRUE(d.isValid());
        EXPECT_EQ(stringWithFormat(d, "yyyyMMdd"), "20150307");
        EXPECT_EQ(getFormatYearMonthDay(d), "2015-03-07");
        EXPECT_EQ(getYear(d), 2015);
        EXPECT_EQ(getMonth(d), 3);
        EXPECT_EQ(getDay(d), 7);
        EXPECT_EQ(stringWithFormat(dateFromString("090559", "HHmmss"), "HH:mm"), "09:05");
        // Six days back from 7 March stays in the same month: 7 - 6 = 1.
        EXPECT_EQ(getFormatYearMonthDay(dateAfterDay(d, -6)), "2015-03-01");
    }
}

// The two zones are on opposite sides of UTC (+8 and -5 in early March), so any mix-up between
// local time and UTC shows up in at least one of them.
INSTANTIATE_TEST_SUITE_P(Zones, DateHelpersInZone, ::testing::Values("Asia/Shanghai", "America/New_York"));

TEST(DateHelpers, ADayOffsetIntoAClockChangeGapMovesOnToAValidTime)
{
    // The wall time that does not exist that day moves on by the gap, as a
    // calendar's date arithmetic does; the day is the one asked for.
    const struct {
        const char* zone;
        const char* from;
        int days;
        const char* expected;
    } rows[] = {
        {"America/Santiago", "20220910 003000", 1, "20220911 013000"}, // clocks go 00:00 -> 01:00
        {"America/Santiago", "20220912 003000", -1, "20220911 013000"},
        {"America/New_York", "20150307 023000", 1, "20150308 033000"},
        {"Pacific/Apia", "20111229 120000", 1, "20111231 120000"}, // the 30th was skipped
    };
    // Worked rows: in Santiago on 11 September 00:30 does not exist because clocks jump from 00:00
    // to 01:00. One day after 10 September 00:30 therefore becomes 01:30, and one day back from
    // the 12th hits the same gap and gives the same result. In Apia the 30th is missing
    // altogether, so the step lands on the 31st at the same hour.
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.zone) + " " + r.from);
        // This test is not parameterised; each row sets its own zone, and that zone is restored at
        // the end of the loop pass.
        ZoneScope zone(r.zone);
        const QDateTime from = DateHelpers::dateFromString(r.from, "yyyyMMdd HHmmss");
        ASSERT_TRUE(from.isValid());
        const QDateTime to = DateHelpers::dateAfterDay(from, r.days);
        ASSERT_TRUE(to.isValid());
        EXPECT_EQ(DateHelpers::stringWithFormat(to, "yyyyMMdd HHmmss"), r.expected);
    }
}

TEST(DateHelpers, AnInstantPrintsInTheLocalZone)
{
    // 01:05 UTC is 09:05 on the 7th in Shanghai (UTC+8) and 20:05 on the 6th in New York, which is
    // five hours behind UTC that day.
    const QDateTime instant = QDateTime(QDate(2015, 3, 7), QTime(1, 5, 0), QTimeZone::utc());
    std::string shanghai;
    std::string newYork;
    {
        // Each block restores TZ at its closing brace, so the two prints run under different zones
        // against the same instant.
        ZoneScope z("Asia/Shanghai");
        shanghai = DateHelpers::stringWithFormat(instant, "HH:mm").toStdString();
        EXPECT_EQ(DateHelpers::getDay(instant), 7);
    }
    {
        ZoneScope z("America/New_York");
        newYork = DateHelpers::stringWithFormat(instant, "HH:mm").toStdString();
        EXPECT_EQ(DateHelpers::getDay(instant), 6);
    }
    // The texts were captured inside the blocks, which shows the zone is applied when the value is
    // printed and not when it is built.
    EXPECT_EQ(shanghai, "09:05");
    EXPECT_EQ(newYork, "20:05");
}

} // namespace
