// The start-up's decisions: version order, what a store answer leads to,
// which store page opens, the feedback-replies alert and the advertisement's
// picture source; the menu action table.
#include "app/LaunchRules.h"
#include "app/AppRoot.h"
#include "app/VersionCheck.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// Each case gives compareVersions two strings and the sign it must return: -1, 0 or 1. Digit runs
// compare as numbers, so "3.9" is below "3.10" and "3.01" equals "3.1". A version with an extra
// part sorts after its prefix ("3.1" < "3.1.0"), as does one with trailing letters, and the empty
// string sorts before "1".
TEST(VersionOrder, DigitRunsCompareByValue)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"3.1.0", "3.2", -1},  {"3.1.0", "3.1.0", 0}, {"3.1.0", "3.0.9", 1}, {"3.9", "3.10", -1},
        {"3.10", "3.9", 1},    {"3.1", "3.1.0", -1},  {"3.01", "3.1", 0},    {"10.0", "9.9.9", 1},
        {"3.1.0b", "3.1.0", 1}, {"", "1", -1},
    };
    // One EXPECT covers the whole table, so the streamed pair names the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// Only a newer store version raises the alert. An equal one keeps the QR code visible without an
// alert, and an older one hides the QR code as well.
TEST(UpdatePrompt, NewerStoreVersionAsksEqualStaysOlderHidesTheQrCode)
{
    StoreRelease release{"3.2", "https://store.vexo.example/app/id1012345678", "修复问题\n提升速度"};
    UpdatePrompt newer = updatePromptFor("3.1.0", release);
    EXPECT_TRUE(newer.showAlert);
    EXPECT_TRUE(newer.qrCodeVisible);
    // The title carries the store version, not the running one.
    EXPECT_EQ(newer.title, QStringLiteral("Vexo HD 3.2版本更新"));
    EXPECT_EQ(newer.message, release.releaseNotes);
    EXPECT_EQ(newer.versionUrl, release.trackViewUrl);
    EXPECT_EQ(newer.buttons, QStringList({"暂不更新", "立即更新"}));

    release.version = "3.1.0";
    UpdatePrompt same = updatePromptFor("3.1.0", release);
    EXPECT_FALSE(same.showAlert);
    EXPECT_TRUE(same.qrCodeVisible);

    release.version = "3.0.9";
    UpdatePrompt older = updatePromptFor("3.1.0", release);
    EXPECT_FALSE(older.showAlert);
    EXPECT_FALSE(older.qrCodeVisible);

    // The comparison is by value, not text, so "3.10" still counts as newer than "3.9".
    release.version = "3.10";
    EXPECT_TRUE(updatePromptFor("3.9", release).showAlert);
}

// Only the first entry of "results" is read, so the later "9.9" entry has no effect.
TEST(StoreLookup, ReadsTheFirstResultAndStopsWithoutAVersion)
{
    auto first = parseStoreLookup(R"({"results":[{"version":"3.2","trackViewUrl":"https://s/1","releaseNotes":"n"},
                                      {"version":"9.9"}]})");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->version, "3.2");
    EXPECT_EQ(first->trackViewUrl, "https://s/1");
    EXPECT_EQ(first->releaseNotes, "n");

    // A missing releaseNotes and a null one both become an empty, non-null QString, so callers get
    // an empty message instead of none.
    for (const char* noNotes : {R"({"results":[{"version":"3.2"}]})", R"({"results":[{"version":"3.2","releaseNotes":null}]})"}) {
        auto release = parseStoreLookup(noNotes);
        ASSERT_TRUE(release) << noNotes;
        EXPECT_TRUE(release->releaseNotes.isEmpty());
        EXPECT_FALSE(release->releaseNotes.isNull()) << "an empty message, not none";
    }
    // None of these gives a release: input that is not JSON, no "results" or an empty one,
    // "results" as an object instead of an array, and a first entry whose version is empty or
    // null.
    for (const char* none : {"", "not json", "{}", R"({"results":[]})", R"({"results":{"version":"3.2"}})",
                             R"({"results":[{"version":""}]})", R"({"results":[{"version":null}]})",
                             R"({"resultCount":0})"})
        EXPECT_FALSE(parseStoreLookup(none)) << none;
}

// A QUrl comes back only for the https scheme with a non-empty host, and it keeps its path and
// query unchanged.
TEST(StorePage, OnlyAnHttpsPageWithAHostOpens)
{
    EXPECT_EQ(storePageUrl("https://store.vexo.example/app/vexo-hd/id1012345678?mt=8"),
              QUrl("https://store.vexo.example/app/vexo-hd/id1012345678?mt=8"));
    // Refused here are empty text, https without a host, plain http, any other scheme, file and
    // javascript URLs, and text with no scheme at all.
    for (const char* refused : {"", "https://", "http://store.vexo.example/app", "itms-apps://store.vexo.example/app",
                                "file:///etc/passwd", "javascript:alert(1)", "store.vexo.example/app", "https:///path"})
        EXPECT_FALSE(storePageUrl(refused)) << refused;
}

// The title counts the replies. Each reply becomes a block numbered from 1, with its datetime
// between two runs of seven dots, its content on the next line, and CRLF line ends throughout.
TEST(FeedbackReplies, TwoRepliesGiveTwoNumberedBlocks)
{
    const QVariantMap userInfo{{"newReplies", QVariantList{
                                                  QVariantMap{{"datetime", "2026-12-01 10:00"}, {"content", "已收到"}},
                                                  QVariantMap{{"datetime", "2026-12-02 11:30"}, {"content", "已修复"}},
                                              }}};
    const auto alert = feedbackRepliesAlert(userInfo);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, QStringLiteral("有2条新回复"));
    EXPECT_EQ(alert->message, QStringLiteral("1 .......2026-12-01 10:00.......\r\n已收到\r\n\r\n"
                                             "2 .......2026-12-02 11:30.......\r\n已修复\r\n\r\n"));
    EXPECT_EQ(alert->buttons, QStringList({"取消", "查看"}));
}

// Nothing is shown for a null variant, a variant holding nullptr, a map without "newReplies", an
// empty list, or a "newReplies" that is not a list.
TEST(FeedbackReplies, NoUserInfoOrNoRepliesShowNothingOddEntriesShowEmptyFields)
{
    EXPECT_FALSE(feedbackRepliesAlert(QVariant()));
    EXPECT_FALSE(feedbackRepliesAlert(QVariant::fromValue(nullptr)));
    EXPECT_FALSE(feedbackRepliesAlert(QVariantMap()));
    EXPECT_FALSE(feedbackRepliesAlert(QVariantMap{{"newReplies", QVariantList()}}));
    EXPECT_FALSE(feedbackRepliesAlert(QVariantMap{{"newReplies", "text"}}));

    // A reply that is no dictionary, and a number as date: the block is still there.
    const auto alert = feedbackRepliesAlert(QVariantMap{{"newReplies", QVariantList{"odd", QVariantMap{{"datetime", 20261201}, {"content", "%1 %2"}}}}});
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, QStringLiteral("有2条新回复"));
    // The non-map entry still counts toward the title and yields a block with both fields empty.
    // The numeric date prints as its digits, and "%1 %2" stays literal, so the content is never
    // passed through QString::arg.
    EXPECT_EQ(alert->message, QStringLiteral("1 ..............\r\n\r\n\r\n2 .......20261201.......\r\n%1 %2\r\n\r\n"));
}

// The source is picked from the stored file key alone, and the bytes are decoded only when
// StoredImage is chosen.
TEST(StartupAdImage, StoredPictureNoneOrUndecodable)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(2, 85, 133));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPEG", 100));

    const StartupAdImage stored = startupAdImage("http://127.0.0.1/ad.jpg", jpeg);
    EXPECT_EQ(stored.source, StartupAdImage::Source::StoredImage);
    EXPECT_EQ(stored.image.size(), QSize(64, 48));

    // A null key means no advertisement was stored, so LaunchImage wins even though valid JPEG
    // bytes are passed.
    const StartupAdImage first = startupAdImage(QString(), jpeg);
    EXPECT_EQ(first.source, StartupAdImage::Source::LaunchImage) << "the file key decides, not the data";

    // Undecodable bytes still select StoredImage; only the image comes back null.
    const StartupAdImage broken = startupAdImage("http://127.0.0.1/ad.jpg", "not an image");
    EXPECT_EQ(broken.source, StartupAdImage::Source::StoredImage);
    EXPECT_TRUE(broken.image.isNull()) << "an undecodable picture leaves the view empty";

    // A valid BMP of the same picture also gives a null image, so decoding accepts fewer formats
    // than QImage itself can read.
    QByteArray bmp;
    QBuffer bmpBuffer(&bmp);
    bmpBuffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&bmpBuffer, "BMP"));
    EXPECT_TRUE(startupAdImage("http://127.0.0.1/ad.jpg", bmp).image.isNull())
        << "read as a picture from the network is";
}

// Each menu action maps to a screen class name. The lookup is case-sensitive, and an unknown or
// empty action yields an empty string that is never null.
TEST(MenuActions, ActionNamesAScreenClassOrNothing)
{
    const QList<QPair<QString, QString>> table = {
        {"show_video_list", "VideoViewController"}, {"show_live_list", "LiveViewController"},
        {"show_cp_list", "CpListViewController"},   {"show_more_menu", "MoreTypeViewController"},
        {"go_std_web", "DiscoverViewController"},   {"play_playbill", ""},
        {"", ""},                                   {"SHOW_LIVE_LIST", ""},
    };
    for (const auto& [action, name] : table) {
        EXPECT_EQ(getViewControllerNameByAction(action), name) << action.toStdString();
        EXPECT_FALSE(getViewControllerNameByAction(action).isNull());
    }
}

} // namespace
