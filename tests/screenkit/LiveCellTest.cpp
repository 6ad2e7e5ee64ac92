// The channel tile and the letter header: edit mode and its badge, the badge's
// report, the logo from a URL (late answers included) and the header's look.
#include "app/AppTestSupport.h"

#include "screenkit/LiveCell.h"
#include "screenkit/LiveSectionHeader.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/UIImage.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <gtest/gtest.h>

using namespace apptest;

namespace {

struct TileStage {
    explicit TileStage(double animationScale = 0.0)
        : clock(animationScale)
    {
        cell = new LiveCell(&window);
        cell->setGeometry(40, 40, 150, 100);
        window.makeKeyAndVisible();
        UITest::ensureWindow(&window);
    }
    QList<Button*> badges() const { return cell->findChildren<Button*>(QString(), Qt::FindDirectChildrenOnly); }

    UIClockScope clock;
    Window window;
    LiveCell* cell = nullptr;
};

ItemObjectPtr favourite(const QString& id)
{
    auto item = std::make_shared<ItemObject>();
    item->id = id;
    item->video_id = "tv" + id;
    return item;
}

TEST(LiveCell, EditModeMakesOneBadgeOnTheCornerAndShrinksTheLogo)
{
    TileStage s;
    EXPECT_TRUE(s.badges().isEmpty()) << "no badge before edit mode";
    EXPECT_EQ(s.cell->channelImageView()->geometry(), QRect(0, 0, 150, 100));

    s.cell->setIsEdit(true);
    s.cell->setIsEdit(true);
    ASSERT_EQ(s.badges().size(), 1);
    Button* badge = s.badges().first();
    EXPECT_EQ(badge, s.cell->delBtn());
    EXPECT_DOUBLE_EQ(UI::alpha(badge), 1.0);
    const QSize image = UIImage::imageNamed("delete_btn").size();
    EXPECT_EQ(badge->geometry(), QRect(QPoint(0, 0), image)) << "at the corner, wholly inside the tile";
    EXPECT_TRUE(s.cell->rect().contains(badge->geometry()));
    EXPECT_EQ(s.cell->channelImageView()->geometry(), QRect(8, 5, 135, 90)) << "90 % about the centre";
    EXPECT_TRUE(badge->geometry().intersects(s.cell->channelImageView()->geometry())) << "the badge overlaps the logo's corner";

    s.cell->setIsEdit(false);
    EXPECT_EQ(s.badges().size(), 1);
    EXPECT_DOUBLE_EQ(UI::alpha(badge), 0.0);
    EXPECT_EQ(s.cell->channelImageView()->geometry(), QRect(0, 0, 150, 100));
}

TEST(LiveCell, BadgeGoesAtOnceWhileTheLogoGrowsBackInAQuarterSecond)
{
    TileStage s(1.0);
    s.cell->setIsEdit(true);
    s.clock.advance(0.1);
    EXPECT_GT(UI::alpha(s.cell->delBtn()), 0.0);
    EXPECT_LT(UI::alpha(s.cell->delBtn()), 1.0) << "fades in";
    s.clock.advance(0.2);
    EXPECT_DOUBLE_EQ(UI::alpha(s.cell->delBtn()), 1.0);
    EXPECT_EQ(s.cell->channelImageView()->width(), 135);

    s.cell->setIsEdit(false);
    EXPECT_DOUBLE_EQ(UI::alpha(s.cell->delBtn()), 0.0) << "at once";
    s.clock.advance(0.12);
    const int midway = s.cell->channelImageView()->width();
    EXPECT_GT(midway, 135);
    EXPECT_LT(midway, 150);
    s.clock.advance(0.2);
    EXPECT_EQ(s.cell->channelImageView()->geometry(), QRect(0, 0, 150, 100));
}

TEST(LiveCell, BadgeTapReportsTheTileChannelOnceAndNothingWithoutOne)
{
    TileStage s;
    QList<ItemObjectPtr> reported;
    s.cell->setDelCellBlock([&](const ItemObjectPtr& item) { reported << item; });
    s.cell->setIsEdit(true);
    UITest::tap(s.cell->delBtn());
    EXPECT_TRUE(reported.isEmpty()) << "a tile without a channel ignores the tap";

    const ItemObjectPtr item = favourite("1001");
    s.cell->setItemObj(item);
    UITest::tap(s.cell->delBtn());
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.first(), item);

    LiveCell bare;
    bare.setItemObj(item);
    bare.delSelf(); // no block: nothing happens
    EXPECT_EQ(reported.size(), 1);
}

TEST(LiveCell, LogoFromTheUrlAndALateAnswerNeverLandsOnAReusedTile)
{
    TileStage s;
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    auto png = [](const QColor& colour, int delayMs) {
        TestHttpServer::Response r;
        r.contentType = "image/png";
        r.body = pngBytes(QSize(150, 100), colour);
        r.delayMs = delayMs;
        return r;
    };
    server.route("/slow.png", png(Qt::red, 400));
    server.route("/fast.png", png(Qt::green, 0));
    const QImage placeholder = UIImage::imageNamed("channel_placeholder").toImage();

    // Reused for another channel while the first picture is still on its way.
    const ImageView* logo = s.cell->channelImageView();
    s.cell->setImageURLBy(server.baseUrl() + "/slow.png");
    EXPECT_EQ(logo->image().toImage(), placeholder);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    s.cell->setImageURLBy(server.baseUrl() + "/fast.png");
    const QString slow = server.baseUrl() + "/slow.png";
    ASSERT_TRUE(waitUntil([&] { return !ImageLoader::shared().cachedImage(slow, logo->pictureFit()).isNull(); }));
    settle();
    EXPECT_EQ(s.cell->channelImageView()->image().toImage().pixelColor(5, 5), QColor(Qt::green));

    for (const QString& url : {QString(), QString("not a url"), QString("ftp://127.0.0.1/x.png"), server.baseUrl() + "/missing.png"}) {
        s.cell->setImageURLBy(url);
        settle(100);
        EXPECT_EQ(s.cell->channelImageView()->image().toImage(), placeholder) << url.toStdString();
    }
}

TEST(LiveSectionHeader, GreyBandWithTheLetterInBold)
{
    UIClockScope clock;
    Window window;
    auto* header = new LiveSectionHeader(&window);
    header->setGeometry(0, 0, 348, 20);
    window.makeKeyAndVisible();
    UITest::ensureWindow(&window);
    header->setTitle("#");
    EXPECT_EQ(header->title(), "#");
    EXPECT_EQ(header->titleLabel()->geometry(), QRect(10, 0, 338, 20));
    EXPECT_EQ(header->titleLabel()->font(), Font::boldSystem(16));
    const QImage shot = header->grab().toImage();
    EXPECT_EQ(shot.pixelColor(300, 10), QColor(228, 228, 228));
}

} // namespace
