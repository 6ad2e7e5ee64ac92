// Screenshots of every panel filled from the demo CMS: the channel list, the
// seven-day guide and the qualities of its first channel, and a radio station.
// They go to the build folder's screenshots/ for a person to look at, and each
// is checked for what it shows: the programme list's playing programme marked
// on its own day, today's page when live, the list in its place in the
// overlay; the live screen's panels shown below the player with their texts.
#include "Common/BaseViewController.h"
#include "Common/CustomCollectionView.h"
#include "Common/RemindPage.h"
#include "DemoCms.h"
#include "live/BroadCastInfoView.h"
#include "live/LookBackView.h"
#include "model/ItemObject.h"
#include "model/VideoInfoObject.h"
#include "player/PlayerChannelView.h"
#include "player/PlayerControlView.h"
#include "player/PlayerDefinitionView.h"
#include "player/PlayerEpisodesContainer.h"
#include "player/PlayerTimeShifftView.h"
#include "player/PlayerTopBar.h"
#include "support/CmsSession.h"
#include "support/Wait.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/ActivityIndicatorView.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Screenshots go to screenshots/ under the build directory given by VEXO_BUILD_DIR.
const QString Dir = QStringLiteral(VEXO_BUILD_DIR "/screenshots/");

// What the panels show, asked of the demo CMS the way the live screen asks.
class DemoGuide : public ::testing::Test, protected CmsSession {
protected:
    void SetUp() override
    {
        democms::CmsOptions options;
        // Port 0 is passed in and the session then opens on whatever port cms->port() reports, so
        // tests do not rely on a fixed port.
        options.port = 0;
        options.makeMissingStreams = false;
        cms = std::make_unique<democms::DemoCms>(options);
        ASSERT_TRUE(cms->start()) << cms->errorString().toStdString();
        openCmsSession(QStringLiteral("127.0.0.1:%1").arg(cms->port()));

        // Live channels of the "mobile_live_v2" assets in category 1000, as one page of up to
        // 1000; the tests need more than ten of them.
        channels = recordsOf<ItemObject>(request(RequestAPITypeMediaAssetsItemList, channelList("mobile_live_v2")));
        ASSERT_GT(channels.size(), 10);
        const QList<ItemObjectPtr> radios = recordsOf<ItemObject>(request(RequestAPITypeMediaAssetsItemList,
                                                                          channelList("radio_live")));
        ASSERT_FALSE(radios.isEmpty());
        radio = radios.first();
        // Asks for the first channel's guide as six days before and none after, in relative mode
        // at time zone 8; the seven records that come back end with today, which the panels title
        // 今天.
        days = recordsOf<DayProgramsObject>(request(RequestAPITypePlaybill,
                                                    {{"qvs_func", "get_playbill"},
                                                     {"qvs_video_id", channels[0]->video_id},
                                                     {"qvs_video_type", channels[0]->video_type},
                                                     {"qvs_time_zone", "8"},
                                                     {"qvs_mode", "relative"},
                                                     {"qvs_after_day", "0"},
                                                     {"qvs_before_day", "6"}}));
        ASSERT_EQ(days.size(), 7);
        // The qualities are the media types of the first index of the first channel's video info;
        // at least two are required.
        const QList<VideoInfoObjectPtr> info = recordsOf<VideoInfoObject>(request(
            RequestAPITypeVideoInfo,
            {{"qvs_func", "get_video_info"}, {"qvs_video_id", channels[0]->video_id}, {"qvs_video_type", "1"}}));
        ASSERT_FALSE(info.isEmpty());
        ASSERT_FALSE(info[0]->indexObjectsArray.isEmpty());
        for (const IndexMediaObjectPtr& m : info[0]->indexObjectsArray[0]->mediaObjectsArray)
            qualities << m->type();
        ASSERT_GE(qualities.size(), 2);
    }
    void TearDown() override { closeCmsSession(); }

    static QVariantMap channelList(const QString& assets)
    {
        return {{"qvs_func", "get_media_assets_item_list"},
                {"qvs_media_assets_id", assets},
                {"qvs_category_id", "1000"},
                {"qvs_page_index", 0},
                {"qvs_page_size", 1000}};
    }
    // Runs one request to completion by waiting for either callback; a failure also ends the wait
    // and leaves result an invalid QVariant.
    QVariant request(RequestAPIType type, const QVariantMap& params)
    {
        bool done = false;
        QVariant result;
        client->requestAPIType(
            type, params, nullptr,
            [&](const HttpOperationPtr&, const QVariant& r) {
                result = r;
                done = true;
            },
            [&](const HttpOperationPtr&, const NetError&) { done = true; });
        // If the wait runs out, only this expectation fails and result is still returned, invalid.
        EXPECT_TRUE(waitUntil([&] { return done; }, 15000));
        return result;
    }
    // A past programme of the day before yesterday, to mark as playing.
    QPair<DayProgramsObjectPtr, ProgramObjectPtr> pastProgramme() const
    {
        // With today as days[6], days[4] is two days back; the middle programme is taken, e.g.
        // index 15 of 30, and value() gives a null pointer for an empty day instead of reading
        // past the end.
        const DayProgramsObjectPtr day = days[4];
        return {day, day->item().value(day->item().size() / 2)};
    }
    QStringList channelNames() const
    {
        QStringList names;
        for (const ItemObjectPtr& c : channels)
            names << c->name();
        return names;
    }

    std::unique_ptr<democms::DemoCms> cms;
    QList<ItemObjectPtr> channels;
    ItemObjectPtr radio;
    QList<DayProgramsObjectPtr> days;
    QStringList qualities;
};

// The colour of a programme list row's title.
QColor rowColour(PlayerTimeShifftView* list, int day, int row)
{
    TableViewCell* cell = list->dayTable(day)->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
    // When no cell is laid out for the row, or it has no label with the title tag, an invalid
    // QColor comes back, which never equals ThemeColor.
    auto* title = cell ? qobject_cast<Label*>(UI::viewWithTag(cell, PlayerTimeShifftView::TitleLabelTag)) : nullptr;
    return title ? title->textColor() : QColor();
}

// The rows of one day in the brand colour.
QList<int> markedRows(PlayerTimeShifftView* list, int day)
{
    QList<int> rows;
    // Every row of the day is checked, so rows that have no cell simply count as unmarked.
    for (int row = 0; row < list->dayTable(day)->numberOfRowsInSection(0); ++row)
        if (rowColour(list, day, row) == ThemeColor)
            rows << row;
    return rows;
}

// Which day's page the strip shows.
int shownDay(PlayerTimeShifftView* list)
{
    const ScrollView* strip = list->lookbackContentScroll();
    // Rounds the strip offset to a page, e.g. 2490 over a width of 415 gives day 6.
    return int(std::lround(strip->contentOffset().x() / strip->width()));
}

// Whether a view shown below root has a text holding text.
bool showsText(QWidget* root, const QString& text)
{
    // root is added to its own descendants so its own text counts as well; a widget without a
    // "text" property yields an empty string and never matches a non-empty text.
    const QList<QWidget*> views = root->findChildren<QWidget*>() << root;
    return std::any_of(views.begin(), views.end(), [&](QWidget* view) {
        return view->isVisible() && view->property("text").toString().contains(text);
    });
}

// A stand-in for the picture under the full-screen overlay.
class Picture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Paints a diagonal three-stop gradient from the top-left to the bottom-right corner.
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(38, 70, 96));
        g.setColorAt(0.5, QColor(120, 96, 60));
        g.setColorAt(1, QColor(30, 40, 44));
        p.fillRect(rect(), g);
    }
};

struct FullScreen {
    UIClockScope clock;
    Window window;
    Picture* picture = new Picture(&window);
    // The picture covers the whole landscape screen, and each panel below is made its child.
    FullScreen() { picture->setGeometry(0, 0, LandscapeScreenWidth, LandscapeScreenHeight); }
    void shoot(const QString& name)
    {
        window.makeKeyAndVisible();
        UITest::ensureWindow(&window);
        // A failed ASSERT here returns from shoot only; the calling test continues.
        ASSERT_TRUE(UITest::saveScreenshot(&window, Dir + name));
    }
};

// The live screen's light background with the player area above.
struct LiveScreen {
    UIClockScope clock;
    Window window;
    View* screen = new View(&window);
    LiveScreen()
    {
        screen->setGeometry(0, 0, LandscapeScreenWidth, LandscapeScreenHeight);
        screen->setBackgroundColor(BaseViewController::backgroundColor());
        auto* player = new Picture(screen);
        // The player area spans y 10 to 395, the line that shoot requires a panel to stay below.
        player->setGeometry(25, 10, 635, 385);
    }
    // Shoots the window; panel shows, whole, within the window and below the
    // player, with something drawn on it besides the screen's background, and
    // each of texts shows on it.
    void shoot(const QString& name, QWidget* panel, const QStringList& texts)
    {
        window.makeKeyAndVisible();
        UITest::ensureWindow(&window);
        ASSERT_TRUE(UITest::saveScreenshot(&window, Dir + name));
        EXPECT_TRUE(panel->isVisibleTo(&window));
        // Maps the panel's top-left into window coordinates to get the area the panel covers in
        // the screenshot.
        const QRect area(panel->mapTo(&window, QPoint(0, 0)), panel->size());
        EXPECT_FALSE(area.isEmpty());
        EXPECT_TRUE(window.rect().contains(area)) << "the panel lies within the window";
        EXPECT_GE(area.top(), 395) << "the panel lies below the player";
        const QImage shown = window.grab(area).toImage();
        int drawn = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                drawn += QColor(shown.pixel(x, y)) != BaseViewController::backgroundColor();
        EXPECT_GT(drawn, 0) << "the panel draws nothing";
        for (const QString& text : texts)
            EXPECT_TRUE(showsText(panel, text)) << text.toStdString() << " does not show";
    }
};

TEST_F(DemoGuide, OverlayPanelsScreenshots)
{
    {
        FullScreen s;
        // A list 415 wide at the right edge, starting at y 70 and leaving 70 free below.
        auto* list = new PlayerTimeShifftView(QRect(LandscapeScreenWidth - 415, 70, 415, LandscapeScreenHeight - 140),
                                              s.picture);
        list->addDataWithArrry(days);
        const auto [day, programme] = pastProgramme();
        // selectedProgram takes the programme first and the day second, the reverse of
        // LookBackView::selectedDay.
        list->selectedProgram(programme, day);
        // The programme that plays, marked on its own day, its row at the top.
        const int row = int(day->item().indexOf(programme));
        EXPECT_EQ(list->selectedDayIndex(), 4);
        EXPECT_EQ(shownDay(list), 4);
        EXPECT_EQ(markedRows(list, 4), QList<int>{row});
        for (int other : {0, 5, 6})
            EXPECT_TRUE(markedRows(list, other).isEmpty()) << "day " << other;
        const double rowTop = list->dayTable(4)->rectForRowAtIndexPath(IndexPath::forRow(row, 0)).top();
        // The expected offset is the row's top, capped at the table's maximum offset, since a row
        // near the end cannot reach the top.
        EXPECT_EQ(list->dayTable(4)->contentOffset().y(), std::min(rowTop, list->dayTable(4)->maximumOffset().y()));
        // Scrolls back 120 so rows above the marked one also appear in the shot.
        list->dayTable(4)->setContentOffset(QPointF(0, list->dayTable(4)->contentOffset().y() - 120));
        s.shoot("panel_programme_list.png");
        // A null programme and day is how live playback is signalled: no mark, and today shown.
        list->selectedProgram(nullptr, nullptr);
        // Live: no mark, and the last day, today, shows.
        EXPECT_EQ(list->selectedDayIndex(), 6);
        EXPECT_EQ(shownDay(list), 6);
        EXPECT_EQ(list->dayButton(6)->currentTitle(), QStringLiteral("今天"));
        EXPECT_TRUE(list->dayButton(6)->isSelected());
        for (int d = 0; d < 7; ++d)
            EXPECT_TRUE(markedRows(list, d).isEmpty()) << "day " << d;
        s.shoot("panel_programme_list_today.png");
        // Its retry page is taken from the live screen, after a channel change whose guide fails (PlayFlowTest).
    }
    {
        FullScreen s;
        auto* panel = new PlayerChannelView(QRect(LandscapeScreenWidth - 260, 70, 260, LandscapeScreenHeight - 140),
                                            s.picture);
        panel->loadData(channelNames());
        // The channel panel is shot with channel 3 as the current one.
        panel->setCurrentChannelBy(3);
        s.shoot("panel_channels.png");
    }
    {
        FullScreen s;
        auto* picker = new PlayerDefinitionView(QRect(0, 70, 130, LandscapeScreenHeight), qualities, qualities[0],
                                                s.picture);
        // Re-centres the 130-wide picker at x 700, keeping its top at 70 by placing its centre
        // half its height below.
        UI::setCenter(picker, 700, 70 + picker->height() / 2.0);
        s.shoot("panel_quality.png");
    }
    {
        FullScreen s;
        auto* numbers = new PlayerEpisodesContainer(
            QRect(LandscapeScreenWidth - 415, 70, 415, LandscapeScreenHeight - 140), 2345, 1203, false, s.picture);
        s.shoot("panel_episodes_numbers.png");
        // The first container is hidden so the one added next is shot alone.
        numbers->hide();
        QStringList names;
        for (int i = 1; i <= 30; ++i)
            names << QStringLiteral("第%1集").arg(i);
        auto* table = new PlayerEpisodesContainer(QRect(LandscapeScreenWidth - 415, 70, 415, LandscapeScreenHeight - 140),
                                                  names, 4, QStringLiteral("江南水乡"));
        // The named container is built without a parent and only then put on the picture.
        UI::addSubview(s.picture, table);
        s.shoot("panel_episodes_names.png");
    }
}

TEST_F(DemoGuide, PanelsInTheOverlayScreenshots)
{
    FullScreen s;
    auto* overlay = new PlayerControlView(QRect(0, 0, LandscapeScreenWidth, LandscapeScreenHeight), s.picture);
    overlay->setIsFullScreen(true);
    overlay->layoutSubviews();
    overlay->statuView()->setStatusBy(PlayerStatusTypeNone, QString());
    overlay->topBar()->setTitle(channels[0]->name());
    overlay->createLookBackButton();
    overlay->createChannelButton();
    overlay->createMultiScreenBtn();
    // The quality button is built from the same qualities, with the first one current.
    overlay->createDefinitionButtonWithOtherMedia(qualities, qualities[0]);
    overlay->createMultiScreenBtn();
    overlay->timeShifftTable()->addDataWithArrry(days);
    overlay->channelPan()->loadData(channelNames());
    overlay->channelPan()->setCurrentChannelBy(0);
    overlay->showTopAndBottomBar();
    overlay->pressPanelButton(PlayerPanel::Programmes);
    // Advances the clock just past PanelDuration so the panel's slide-in has finished before it is
    // checked.
    s.clock.advance(PlayerControlView::PanelDuration + 0.05);
    // The overlay's own list, slid in at the right, holding the guide's days.
    PlayerTimeShifftView* programmes = overlay->timeShifftTable();
    EXPECT_EQ(overlay->panel(PlayerPanel::Programmes), programmes);
    EXPECT_TRUE(overlay->isPanelOpen(PlayerPanel::Programmes));
    EXPECT_EQ(programmes->geometry(), QRect(LandscapeScreenWidth - 415, PlayerControlView::PanelTop, 415,
                                            LandscapeScreenHeight - 140));
    EXPECT_TRUE(programmes->isVisibleTo(&s.window));
    EXPECT_TRUE(programmes->lookbackTitleScroll()->isVisibleTo(&s.window));
    EXPECT_EQ(programmes->lookBackDayObjsArray(), days);
    // With nothing playing, the list shows today's page, 6.
    EXPECT_EQ(shownDay(programmes), 6);
    EXPECT_EQ(programmes->delegate(), static_cast<PlayerTimeShifftViewDelegate*>(overlay))
        << "a tapped programme goes through the overlay";
    s.shoot("panel_overlay_programmes.png");
    // Each further press is shot at once, without advancing the clock.
    overlay->pressPanelButton(PlayerPanel::Channels);
    s.shoot("panel_overlay_channels.png");
    overlay->pressPanelButton(PlayerPanel::Definition);
    s.shoot("panel_overlay_quality.png");
}

TEST_F(DemoGuide, LiveScreenPanelsScreenshots)
{
    {
        LiveScreen s;
        auto* panel = new LookBackView(QRect(20, 440, 650, 250), s.screen);
        // Before any guide there are no day buttons, and the name is empty while the indicator
        // spins.
        panel->clearViewAndLoading();
        EXPECT_TRUE(panel->loadingIndicatorView()->isAnimating());
        EXPECT_TRUE(panel->nameLabel()->text().isEmpty());
        EXPECT_EQ(panel->dayButton(0), nullptr);
        s.shoot("panel_lookback_loading.png", panel, {});

        panel->resetDataBy(channels[0], days);
        const auto [day, programme] = pastProgramme();
        panel->selectedDay(day, programme);
        // Advances the test clock one second after marking the past programme, before the checks
        // and the shot.
        s.clock.advance(1);
        const QString title = QStringLiteral("时移回看：") + channels[0]->name();
        EXPECT_FALSE(panel->loadingIndicatorView()->isAnimating());
        EXPECT_EQ(panel->nowPlayingProgramObj(), programme);
        EXPECT_EQ(panel->selectedDayIndex(), 4) << "the playing programme's day shows";
        ASSERT_NE(panel->dayGrid(4), nullptr);
        EXPECT_TRUE(panel->dayGrid(4)->isVisibleTo(&s.window));
        // The shot must show the channel title and the marked programme's text.
        s.shoot("panel_lookback.png", panel, {title, programme->text});

        // A second reset with the same guide drops the mark and goes back to today.
        panel->resetDataBy(channels[0], days);
        EXPECT_EQ(panel->selectedDayIndex(), 6);
        EXPECT_EQ(panel->nowPlayingProgramObj(), nullptr);
        ASSERT_NE(panel->dayButton(6), nullptr);
        EXPECT_TRUE(panel->dayButton(6)->isSelected());
        QStringList today{title, QStringLiteral("今天")};
        // Today's first programme is expected only when today has one; value(0) gives null for an
        // empty day.
        if (const ProgramObjectPtr first = days[6]->item().value(0))
            today << first->text;
        s.shoot("panel_lookback_today.png", panel, today);

        // The retry page needs a click block before the failure; a no-op is enough for the shot.
        RemindPage::setRemindPageClickBlock(panel, [] {});
        panel->clearViewAndLoading();
        RemindPage::requestFailed(panel);
        UIClockScope::drain();
        QWidget* retry = RemindPage::remindPage(panel);
        ASSERT_NE(retry, nullptr);
        EXPECT_TRUE(retry->isVisibleTo(&s.window));
        EXPECT_FALSE(panel->loadingIndicatorView()->isAnimating());
        EXPECT_TRUE(panel->lookbackObjsArray().isEmpty());
        // Only the retry page itself is checked against the background and the player line.
        s.shoot("panel_lookback_retry.png", retry, {});
    }
    {
        LiveScreen s;
        auto* radioPanel = new BroadCastInfoView(QRect(20, 440, 650, 200), s.screen);
        radioPanel->setBackgroundColor(BaseViewController::backgroundColor());
        // The radio panel is shown loading the first radio station's name, with its play button
        // selected.
        radioPanel->loadingWithBroadCastName(radio->name());
        radioPanel->playPauseBtn()->setSelected(true);
        EXPECT_TRUE(radioPanel->playPauseBtn()->isVisibleTo(&s.window));
        EXPECT_FALSE(radioPanel->noLoginBtn()->isVisibleTo(&s.window));
        s.shoot("panel_radio.png", radioPanel, {QStringLiteral("您正在收听"), radio->name()});
        // noLogin hides the play button; the login button is then shot on its own with its text.
        radioPanel->noLogin();
        EXPECT_FALSE(radioPanel->playPauseBtn()->isVisibleTo(&s.window));
        s.shoot("panel_radio_login.png", radioPanel->noLoginBtn(), {QStringLiteral("请登录收听")});
    }
}

} // namespace
