// A person watching television: the live tab's first channel, a past
// programme from the guide with a seek, full screen and back, another
// quality, the volume, and what plays pushed to the set-top box.
#include "JourneyFixture.h"

#include <algorithm>

namespace {

// Seconds of an "HH:MM:SS" time; -1 when the text is not one.
int secondsOf(const QString& text)
{
    // Only a whole "H:MM:SS" after trimming matches: hours take any number of digits, minutes and
    // seconds exactly two, so "01:02:03" gives 3600 + 120 + 3 = 3723, while "1:2:3" or "02:03"
    // gives -1.
    static const QRegularExpression time(QStringLiteral("^(\\d+):(\\d\\d):(\\d\\d)$"));
    const QRegularExpressionMatch m = time.match(text.trimmed());
    return m.hasMatch() ? m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt() : -1;
}

// "value=V/MAX" of a slider, as V / MAX; -1 when the text is not one.
double sliderFraction(const ShownWidget& slider)
{
    // The probe reports a slider as "value=V/MAX"; "value=30/120" gives 0.25.
    static const QRegularExpression value(QStringLiteral("^value=([0-9.]+)/([0-9.]+)$"));
    const QRegularExpressionMatch m = value.match(slider.text);
    // Without a match max stays 0, so a text that does not match and a zero maximum both give -1
    // and never divide by zero.
    const double max = m.hasMatch() ? m.captured(2).toDouble() : 0.0;
    return max > 0 ? m.captured(1).toDouble() / max : -1.0;
}

// The widgets of a class that show within area, left to right.
QList<ShownWidget> within(const ShownScreen& screen, const QString& className, const QRect& area)
{
    // A widget counts only when it is on top and its whole rect lies inside area; a widget that
    // sticks out past the edge is left out.
    QList<ShownWidget> out = screen.all(
        [&](const ShownWidget& w) { return w.className == className && w.onTop && area.contains(w.rect); });
    // Ordered by row first, then by column, so widgets on a higher row come first even when they
    // stand further right.
    std::sort(out.begin(), out.end(), [](const ShownWidget& a, const ShownWidget& b) {
        return std::pair(a.rect.y(), a.rect.x()) < std::pair(b.rect.y(), b.rect.x());
    });
    return out;
}

// The player overlay's frames on screen.
const QRect FullScreen(0, 0, 1024, 768);
// The small player's frame; its 635 by 385 size is the one checked for playerView once the live
// channel plays.
const QRect SmallPlayer(25, 74, 635, 385);

bool overlayAt(const ShownScreen& screen, const QRect& frame)
{
    // The rect must equal the frame exactly, so an overlay still sliding or growing between the
    // two frames does not count.
    const ShownWidget* overlay = screen.named("playerControlView");
    return overlay && overlay->rect == frame;
}

// The overlay's bottom bar as it shows: times, seek slider and buttons.
struct BottomBar {
    QRect rect;
    // current and total stay -1 when the bar shows fewer than two labels or a label is not an
    // "H:MM:SS" time.
    int current = -1; // seconds
    int total = -1;
    std::optional<ShownWidget> slider;
    std::optional<ShownWidget> fullScreenButton;
};

std::optional<BottomBar> bottomBarOf(const ShownScreen& screen)
{
    // The bar itself is taken whether or not it is on top; only the widgets inside it must be on
    // top.
    const ShownWidget* bar = screen.first([](const ShownWidget& w) { return w.className == "PlayerBottomBar"; });
    if (!bar)
        return std::nullopt;
    BottomBar out;
    out.rect = bar->rect;
    QList<ShownWidget> labels = within(screen, "Label", bar->rect);
    // The labels are sorted again by x alone, because within sorts by row first and the two time
    // labels need not share a top edge; the leftmost is the play time, the rightmost the length.
    std::sort(labels.begin(), labels.end(), [](const ShownWidget& a, const ShownWidget& b) { return a.rect.x() < b.rect.x(); });
    if (labels.size() >= 2) {
        out.current = secondsOf(labels.first().text);
        out.total = secondsOf(labels.last().text);
    }
    if (const QList<ShownWidget> sliders = within(screen, "Slider", bar->rect); !sliders.isEmpty())
        out.slider = sliders.first();
    QList<ShownWidget> buttons = within(screen, "ALButton", bar->rect);
    // The full-screen button is the rightmost button, taken only when the bar shows at least two.
    std::sort(buttons.begin(), buttons.end(), [](const ShownWidget& a, const ShownWidget& b) { return a.rect.x() < b.rect.x(); });
    if (buttons.size() >= 2)
        out.fullScreenButton = buttons.last();
    return out;
}

class WatchJourney : public Journey {
protected:
    // The steps below wait on the CMS's request lines (cmsLine, tapForProgramme and the channel
    // change), so this is set in the constructor, before the test body runs.
    WatchJourney() { logCmsRequests = true; }

    QRect overlayRect()
    {
        // Asks the probe afresh on each call; an empty QRect comes back when no overlay shows.
        const ShownWidget* overlay = client.shown().named("playerControlView");
        return overlay ? overlay->rect : QRect();
    }

    // A point of the overlay where a tap reaches its gesture surface.
    QPoint gestureSpot()
    {
        const QRect r = overlayRect();
        // Two fifths across and halfway down: in full screen (0, 0, 1024, 768) this gives (409,
        // 383); in the small player (25, 74, 635, 385) it gives (279, 266).
        return QPoint(r.left() + r.width() * 2 / 5, r.center().y());
    }

    // The bottom bar, shown with a tap on the picture when the bars have faded.
    std::optional<BottomBar> showBars()
    {
        // A tap on the picture toggles the bars, so each of the three rounds first looks briefly
        // for bars already shown and taps only when none show, then gives them 3 s to appear.
        for (int attempt = 0; attempt < 3; ++attempt) {
            ShownScreen screen;
            if (client.waitFor([](const ShownScreen& s) { return bottomBarOf(s).has_value(); }, 300, &screen))
                return bottomBarOf(screen);
            desktop.tap(gestureSpot());
            if (client.waitFor([](const ShownScreen& s) { return bottomBarOf(s).has_value(); }, 3000, &screen))
                return bottomBarOf(screen);
        }
        return std::nullopt;
    }

    // The bars shown by a tap just now, as a person shows them before using
    // them: they fade 5 s after the last touch.
    bool freshBars()
    {
        // The bars fade 5 s after the last touch, so a caller that uses bars left over from an
        // earlier tap may find them fading; this shows them anew to start the full 5 s.
        const auto shown = [](const ShownScreen& s) { return bottomBarOf(s).has_value(); };
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Bars already on show are first hidden with a tap; when they do not go within 3 s the
            // round starts over.
            if (client.waitFor(shown, 200)) {
                desktop.tap(gestureSpot()); // hides them
                if (!client.waitFor([&](const ShownScreen& s) { return !shown(s); }, 3000))
                    continue;
            }
            desktop.tap(gestureSpot());
            // Shown once they stand at full strength: the probe lists them from the start of the fade.
            if (client.waitFor(shown, 3000)) {
                // Gives the bars time to reach full strength before the caller taps or drags on
                // them.
                settle(450);
                return true;
            }
        }
        // False after three rounds in which no tap brought the bars up.
        return false;
    }

    // Taps what find picks on the freshly shown bars until done holds; a tap
    // that comes as the bars fade lands on the picture instead.
    bool tapOnBars(const std::function<std::optional<QPoint>(const ShownScreen&)>& find,
                   const std::function<bool(const ShownScreen&)>& done, int timeoutMs = 5000)
    {
        // Each round shows fresh bars, looks up to 2 s for the target, taps it and waits for done;
        // a round whose target never shows is skipped, and a failure of freshBars ends at once.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!freshBars())
                return false;
            std::optional<QPoint> at;
            // The assignment inside the predicate keeps the last point found, so the result of
            // waitFor itself is not needed.
            client.waitFor([&](const ShownScreen& s) { return (at = find(s)).has_value(); }, 2000);
            if (!at)
                continue;
            desktop.tap(*at);
            if (client.waitFor(done, timeoutMs))
                return true;
        }
        return false;
    }

    // Drags on the freshly shown bars from what from picks to to until done holds.
    bool dragOnBars(const std::function<std::optional<std::pair<QPoint, QPoint>>(const ShownScreen&)>& fromTo,
                    const std::function<bool(const ShownScreen&)>& done, int timeoutMs = 5000)
    {
        // The same three rounds as tapOnBars, with a drag from the first point of the pair to the
        // second in place of a tap.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!freshBars())
                return false;
            std::optional<std::pair<QPoint, QPoint>> path;
            client.waitFor([&](const ShownScreen& s) { return (path = fromTo(s)).has_value(); }, 2000);
            if (!path)
                continue;
            desktop.drag(path->first, path->second);
            if (client.waitFor(done, timeoutMs))
                return true;
        }
        return false;
    }

    // Taps the bottom bar's full-screen button until the overlay stands at frame.
    bool switchScreen(const QRect& frame)
    {
        // The same button toggles between the two frames, so one call with FullScreen goes to full
        // screen and one with SmallPlayer comes back; done holds only when the overlay stands
        // exactly at frame.
        return tapOnBars(
            [](const ShownScreen& s) -> std::optional<QPoint> {
                const auto bar = bottomBarOf(s);
                return bar && bar->fullScreenButton ? std::optional(bar->fullScreenButton->center()) : std::nullopt;
            },
            [&](const ShownScreen& s) { return overlayAt(s, frame); });
    }

    // The top bar's button with this title (full screen only).
    static std::optional<QPoint> topBarButton(const ShownScreen& s, const QString& title)
    {
        // Buttons are matched by their exact text; the first in row order wins.
        const ShownWidget* bar = s.first([](const ShownWidget& w) { return w.className == "PlayerTopBar"; });
        if (!bar)
            return std::nullopt;
        for (const ShownWidget& b : within(s, "ALButton", bar->rect))
            if (b.text == title)
                return b.center();
        return std::nullopt;
    }

    // Taps at and waits for the CMS to serve the playlist of a programme of
    // the channel in that quality: day, begin and length captured.
    std::optional<QRegularExpressionMatch> tapForProgramme(QPoint at, const QString& channel, const QString& quality)
    {
        // The count is taken before the tap, so a request served earlier for the same playlist
        // cannot be taken for the answer to this tap.
        const int from = int(cms.lines().size());
        desktop.tap(at);
        // Captures: 1 the eight-digit day, 2 the six-digit begin (HHMMSS), 3 the length. Channel
        // and quality come from \w+ captures, so they add no pattern syntax.
        return cmsLine(QStringLiteral("^GET /hls/vod/%1/%2/(\\d{8})/(\\d{6})/(\\d+)/index\\.m3u8 -> 200$").arg(channel, quality),
                       from);
    }

    // The first line of the CMS at or after from that matches; waits for it.
    std::optional<QRegularExpressionMatch> cmsLine(const QString& pattern, int from, int timeoutMs = 15000)
    {
        // The pattern is compiled anew on each call.
        return cms.waitForLine(QRegularExpression(pattern), timeoutMs, from);
    }

    // Waits until what plays shows: no curtain, pictures painted one after
    // another, and the player area lit and coloured.
    bool playing(int timeoutMs = 20000)
    {
        // firstCount lives across the predicate's calls: the first look at the surface sets it,
        // and the picture counts as moving only after five more paintings, so a surface at
        // painted=40 must reach painted=45.
        int firstCount = -1;
        return client.waitFor(
            [&](const ShownScreen& s) {
                // While the curtain (PlayerStatusView) shows, nothing plays yet, though the count
                // already taken stays as it is.
                if (s.first([](const ShownWidget& w) { return w.className == "PlayerStatusView"; }))
                    return false;
                const ShownWidget* surface = s.first([](const ShownWidget& w) { return w.className == "VideoSurface"; });
                if (!surface || !surface->text.startsWith("painted="))
                    return false;
                // mid(8) skips the eight characters of "painted=".
                const int count = surface->text.mid(8).toInt();
                if (firstCount < 0)
                    firstCount = count;
                if (count < firstCount + 5)
                    return false;
                const QImage shot = desktop.screenshot();
                // Only then is a screenshot taken: more than half of the surface must be lit and
                // it must hold at least 12 colours, so a black or flat picture fails.
                return litShare(shot, surface->rect) > 0.5 && colourCount(shot, surface->rect) >= 12;
            },
            timeoutMs);
    }

    // Shows the bars and waits for the play time to move on; the bar as it
    // showed last.
    std::optional<BottomBar> timeMoves()
    {
        // Each of three rounds shows the bars and needs a play time; it then waits up to 3 s for
        // the time to pass the first reading, and returns the bar from the screen where it did.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto first = showBars();
            if (!first || first->current < 0)
                continue;
            ShownScreen screen;
            if (client.waitFor(
                    [&](const ShownScreen& s) {
                        const auto bar = bottomBarOf(s);
                        return bar && bar->current > first->current;
                    },
                    3000, &screen))
                return bottomBarOf(screen);
        }
        return std::nullopt;
    }

    std::string cmsWhere()
    {
        // where() followed by the last 30 lines of the CMS and the last 10 of the box.
        return where() + "\n" + (cms.transcript(30) + box.transcript(10)).toStdString();
    }
};

TEST_F(WatchJourney, APersonWatchesTelevision)
{
    // Taken from the first live playlist the CMS serves and put into the later playlist patterns;
    // quality changes with the picker.
    QString channel;
    QString quality;

    {
        SCOPED_TRACE("after the start-up advertisement the live tab plays the first channel of the first category");
        // The advertisement's picture comes from the CMS; on a loaded machine it
        // may have gone before the first look.
        ASSERT_TRUE(cmsLine("^GET /img/ad/start\\.jpg -> 200$", 0, 20000)) << cmsWhere();
        // The live tab is ready when tab1 shows and the advertisement's widget has gone.
        ASSERT_TRUE(client.waitFor([](const ShownScreen& s) { return s.named("tab1") && !s.named("startupAd"); }, 20000))
            << "the advertisement stays\n" << where();
        // A line that the client's probe prints on its standard output.
        ASSERT_TRUE(client.process().waitForLine(QRegularExpression("^probe: picture painted$"), 30000))
            << "no picture\n" << cmsWhere();
        const auto live = cmsLine("^GET /hls/live/(\\w+)/(\\w+)/index\\.m3u8 -> 200$", 0);
        ASSERT_TRUE(live) << cmsWhere();
        channel = live->captured(1);
        quality = live->captured(2);
        EXPECT_EQ(channel, QStringLiteral("tv001")) << "not the first channel of the first category";
        // The quality follows the machine's network: the highest on a wired one, the lowest elsewhere.
        EXPECT_TRUE(quality == "hd" || quality == "low") << quality.toStdString();

        const ShownScreen screen = client.shown();
        const ShownWidget* player = screen.named("playerView");
        ASSERT_TRUE(player) << where();
        EXPECT_EQ(player->rect.size(), QSize(635, 385));
        EXPECT_TRUE(screen.hasText(QStringLiteral("时移回看：CCTV-1"))) << where();
        ASSERT_TRUE(playing()) << "the live channel does not play\n" << where();
        // The bars are shown so the screenshot holds the overlay as a person sees it.
        ASSERT_TRUE(showBars()) << where();
        const QImage shot = snap("live_first_channel");
        EXPECT_GT(litShare(shot, player->rect), 0.5) << "the picture is black";
        EXPECT_GT(colourCount(shot, player->rect), 12) << "the picture is flat";
    }

    // programmeTime holds "HHMM" from the grid row, as "1930" from "19:30 …"; the CMS's begin is
    // the same with "00" for seconds.
    QString programmeTime;
    QString programmeTitle;
    {
        SCOPED_TRACE("a past programme of yesterday from the look-back panel plays, and a drag on the slider seeks it");
        // Yesterday: the day button left of "今天".
        const auto today = client.waitForText(QStringLiteral("今天"));
        ASSERT_TRUE(today) << where();
        const QList<ShownWidget> days = client.shown().all([](const ShownWidget& w) { return w.objectName == "dayButton"; });
        // QRect::right() is left + width - 1, so the button just left of "今天" has a right edge one
        // less than today's left edge.
        const auto yesterday = std::find_if(days.begin(), days.end(), [&](const ShownWidget& d) {
            return d.rect.right() + 1 == today->rect.left();
        });
        ASSERT_NE(yesterday, days.end()) << where();
        const QString dayText = yesterday->text;
        desktop.tap(yesterday->center());

        // Its third programme (the grid turns to the day: wait until its rows stand still).
        static const QRegularExpression row(QStringLiteral("^(\\d\\d):(\\d\\d) +(.+)$"));
        // chosen holds the third row from the previous look; the predicate holds only when two
        // looks in a row find the same text at the same rect, so a grid still turning is not
        // tapped.
        std::optional<ShownWidget> chosen;
        ASSERT_TRUE(client.waitFor(
            [&](const ShownScreen& s) {
                const ShownWidget* grid = s.named("dayGrid");
                if (!grid)
                    return false;
                QList<ShownWidget> rows = within(s, "Label", grid->rect);
                // Rows under 20 high, or whose text is not "HH:MM title", are dropped.
                rows.removeIf([](const ShownWidget& w) { return w.rect.height() < 20 || !row.match(w.text).hasMatch(); });
                // With fewer than three rows this returns false and keeps waiting.
                if (rows.size() < 3 || (chosen && chosen->text == rows[2].text && chosen->rect == rows[2].rect))
                    return rows.size() >= 3;
                chosen = rows[2];
                return false;
            },
            10000))
            << where();
        const QRegularExpressionMatch parts = row.match(chosen->text);
        programmeTime = parts.captured(1) + parts.captured(2);
        programmeTitle = parts.captured(3).trimmed();
        snap("lookback_yesterday");

        const auto vod = tapForProgramme(chosen->center(), channel, quality);
        ASSERT_TRUE(vod) << "the programme is not asked for\n" << cmsWhere();
        // The begin of the playlist must be the chosen row's time with seconds "00".
        EXPECT_EQ(vod->captured(2), programmeTime + "00") << "another programme plays";
        // The last two digits of the eight-digit day are compared with the number after the first
        // dot of the day button's text.
        EXPECT_EQ(vod->captured(1).right(4).toInt() % 100, dayText.section('.', 1).toInt()) << "another day plays";
        ASSERT_TRUE(playing()) << "the programme does not play\n" << where();
        auto bar = timeMoves();
        ASSERT_TRUE(bar && bar->slider) << "the play time does not move\n" << where();
        // A programme shorter than a minute counts as having no length.
        EXPECT_GT(bar->total, 60) << "the programme has no length";
        snap("past_programme");

        // Drag the slider's thumb to three quarters.
        const int total = bar->total;
        // The done predicate keeps the last screen here, for the failure message.
        ShownScreen screen;
        const bool landed = dragOnBars(
            [](const ShownScreen& s) -> std::optional<std::pair<QPoint, QPoint>> {
                const auto b = bottomBarOf(s);
                if (!b || !b->slider || sliderFraction(*b->slider) < 0)
                    return std::nullopt;
                const QRect track = b->slider->rect;
                // The thumb stands at its current fraction of the track: a track from x 100, 400
                // wide, at 0.25 gives a thumb at x 200 and a target at x 400.
                const QPoint thumb(track.left() + int(track.width() * sliderFraction(*b->slider)), track.center().y());
                return std::pair(thumb, QPoint(track.left() + track.width() * 3 / 4, track.center().y()));
            },
            [&](const ShownScreen& s) {
                screen = s;
                const auto b = bottomBarOf(s);
                // The landing is accepted from 20 s before to 25 s after three quarters: a length
                // of 3600 s allows 2680 to 2725.
                return b && b->current >= total * 3 / 4 - 20 && b->current <= total * 3 / 4 + 25;
            },
            8000);
        EXPECT_TRUE(landed) << "the seek does not land near three quarters of " << total << " s\n"
                            << screen.describe().toStdString();
        // It plays on from there.
        EXPECT_TRUE(playing()) << where();
        const auto after = timeMoves();
        ASSERT_TRUE(after) << "the play time does not move after the seek\n" << where();
        // The time after the seek must not have fallen back below the landing window.
        EXPECT_GE(after->current, total * 3 / 4 - 20) << "the seek did not hold";
        snap("past_programme_seek");
    }

    {
        SCOPED_TRACE("the bottom bar's full-screen button fills the window with the picture, and its second tap returns");
        ASSERT_TRUE(switchScreen(FullScreen)) << where();
        ShownScreen screen = client.shown();
        const ShownWidget* surface = screen.first([](const ShownWidget& w) { return w.className == "VideoSurface"; });
        ASSERT_TRUE(surface);
        // In full screen the picture must fill the whole 1024 by 768 frame.
        EXPECT_EQ(surface->rect, FullScreen);
        for (const char* covered : {"tab1", "search_btn", "dayGrid"})
            EXPECT_FALSE(screen.named(covered) && screen.named(covered)->onTop) << covered << " shows over the picture";
        EXPECT_TRUE(screen.hasText(programmeTitle)) << "the top bar does not name the programme\n" << where();
        ASSERT_TRUE(showBars());
        const QImage shot = snap("full_screen");
        // The band from y 80 to 679 leaves out the top 80 and bottom 88 rows.
        EXPECT_GT(litShare(shot, QRect(0, 80, 1024, 600)), 0.8) << "the picture does not fill the window";
        EXPECT_GT(colourCount(shot, FullScreen), 20);

        // The second tap of the same button returns to the small player.
        ASSERT_TRUE(switchScreen(SmallPlayer)) << where();
        screen = client.shown();
        EXPECT_TRUE(screen.named("tab1") && screen.named("tab1")->onTop) << "the tab bar does not come back";
        EXPECT_TRUE(screen.named("dayGrid") && screen.named("dayGrid")->onTop) << "the look-back panel does not come back";
        surface = screen.first([](const ShownWidget& w) { return w.className == "VideoSurface"; });
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->rect, SmallPlayer);
        EXPECT_TRUE(playing()) << "the picture stops in the small player\n" << where();
        EXPECT_TRUE(timeMoves()) << where();
        snap("small_player_again");
    }

    {
        SCOPED_TRACE("the programme list of the full-screen overlay plays the programme after the one that plays");
        ASSERT_TRUE(switchScreen(FullScreen)) << where();
        ASSERT_TRUE(tapOnBars([](const ShownScreen& s) { return topBarButton(s, QStringLiteral("节目单")); },
                              [](const ShownScreen& s) { return s.named("dayTable") != nullptr; }))
            << where();
        // The list stands open on the day that plays, the programme that plays first.
        std::optional<ShownWidget> next;
        QString nextTime;
        // Like the grid above, the row after the programme that plays must stand at the same rect
        // on two looks in a row before it is taken.
        ASSERT_TRUE(client.waitFor(
            [&](const ShownScreen& s) {
                const ShownWidget* table = s.named("dayTable");
                if (!table)
                    return false;
                QList<ShownWidget> times = within(s, "Label", table->rect);
                // Only labels that are exactly "HH:MM" remain, so the titles beside them drop out.
                times.removeIf([](const ShownWidget& w) { return !QRegularExpression("^\\d\\d:\\d\\d$").match(w.text).hasMatch(); });
                const auto playingRow = std::find_if(times.begin(), times.end(), [&](const ShownWidget& w) {
                    return QString(w.text).remove(':') == programmeTime;
                });
                // Keeps waiting while the playing row is not listed or is the last one.
                if (playingRow == times.end() || playingRow + 1 == times.end())
                    return false;
                const ShownWidget candidate = *(playingRow + 1);
                const bool still = next && next->rect == candidate.rect;
                next = candidate;
                return still;
            },
            10000))
            << "the list does not show the programme that plays\n" << where();
        nextTime = QString(next->text).remove(':');
        snap("programme_list");

        const auto vod = tapForProgramme(next->center(), channel, quality);
        ASSERT_TRUE(vod) << cmsWhere();
        EXPECT_EQ(vod->captured(2), nextTime + "00");
        // The next programme now plays, so later checks of the begin compare with its time.
        programmeTime = nextTime;
        ASSERT_TRUE(playing()) << "the next programme does not play\n" << where();
        EXPECT_TRUE(timeMoves()) << where();
        EXPECT_FALSE(client.shown().named("dayTable")) << "the list stays open";
        snap("next_programme_full_screen");
    }

    {
        SCOPED_TRACE("the quality picker plays the programme again in another quality; the volume pan and a pan set the volume");
        ASSERT_TRUE(tapOnBars([](const ShownScreen& s) { return topBarButton(s, QStringLiteral("清晰度")); },
                              [](const ShownScreen& s) { return s.named("PlayerDefinitionView") != nullptr; }))
            << where();
        // Standard quality, or high when standard plays already.
        const QString otherQuality = quality == "std" ? QStringLiteral("hd") : QStringLiteral("std");
        const QString otherTitle = quality == "std" ? QStringLiteral("高清") : QStringLiteral("标清");
        ASSERT_TRUE(client.waitFor(
            [&](const ShownScreen& s) {
                const ShownWidget* picker = s.named("PlayerDefinitionView");
                if (!picker)
                    return false;
                QStringList titles;
                for (const ShownWidget& b : within(s, "Button", picker->rect))
                    titles << b.text;
                // The titles must be exactly these three in this order, read row by row across the
                // picker.
                return titles == QStringList{"高清", "标清", "流畅"};
            },
            5000))
            << "the picker does not offer the channel's three qualities\n" << where();
        const auto other = client.waitForStill([&](const ShownScreen& s) { return s.withText(otherTitle); });
        ASSERT_TRUE(other) << where();
        snap("quality_picker");
        const auto vod = tapForProgramme(other->center(), channel, otherQuality);
        ASSERT_TRUE(vod) << otherQuality.toStdString() << " is not asked for\n" << cmsWhere();
        EXPECT_EQ(vod->captured(2), programmeTime + "00") << "another programme plays in the new quality";
        // From here the new quality is the one the channel plays in.
        quality = otherQuality;
        ASSERT_TRUE(playing()) << "the new quality does not play\n" << where();
        EXPECT_TRUE(timeMoves()) << where();
        snap("other_quality");

        // The volume pan's slider, dragged down to a third.
        auto volumeSlider = [](const ShownScreen& s) -> const ShownWidget* {
            const ShownWidget* pan = s.first([](const ShownWidget& w) { return w.className == "PlayerVolumePan"; });
            if (!pan)
                return nullptr;
            // The volume slider is the first slider lying wholly inside the volume pan.
            return s.first([&](const ShownWidget& w) { return w.className == "Slider" && pan->rect.contains(w.rect); });
        };
        // third keeps the last fraction seen, for the failure message and as the floor for the
        // raise below.
        double third = -1;
        EXPECT_TRUE(dragOnBars(
            [&](const ShownScreen& s) -> std::optional<std::pair<QPoint, QPoint>> {
                const ShownWidget* v = volumeSlider(s);
                if (!v || sliderFraction(*v) < 0)
                    return std::nullopt;
                const QRect track = v->rect;
                // The thumb (20 high) travels the track less its own height.
                const int travel = track.height() - 20;
                // The slider runs upwards from a thumb centre 10 px above the bottom: with a track
                // 220 high ending at y 500 and a fraction of 0.6, travel is 200, the thumb is at
                // 500 - 10 - 120 = 370 and the target at 500 - 10 - 66 = 424.
                const QPoint thumb(track.center().x(), track.bottom() - 10 - int(travel * sliderFraction(*v)));
                return std::pair(thumb, QPoint(track.center().x(), track.bottom() - 10 - travel / 3));
            },
            [&](const ShownScreen& s) {
                const ShownWidget* v = volumeSlider(s);
                third = v ? sliderFraction(*v) : -1;
                // The drag lands when the volume reads between 0.15 and 0.5.
                return third > 0.15 && third < 0.5;
            }))
            << "the volume stays at " << third;
        snap("volume_lowered");

        // An upward pan on the picture raises it again: a point a step once the pan locks.
        double raised = -1;
        EXPECT_TRUE(dragOnBars(
            [&](const ShownScreen&) -> std::optional<std::pair<QPoint, QPoint>> {
                // The path ignores the screen: it starts 80 px right of and 100 px below the
                // gesture spot and goes 60 px up, so rounds fail only when done never holds.
                const QPoint start = gestureSpot() + QPoint(80, 100);
                return std::pair(start, start - QPoint(0, 60));
            },
            [&](const ShownScreen& s) {
                const ShownWidget* v = volumeSlider(s);
                raised = v ? sliderFraction(*v) : -1;
                // The volume must rise more than 0.2 above where the drag down left it.
                return raised > third + 0.2;
            }))
            << "an upward pan leaves the volume at " << raised << " from " << third;
        snap("volume_raised");
    }

    {
        SCOPED_TRACE("the device panel pushes the programme that plays to the demo box and opens the remote control");
        ASSERT_TRUE(tapOnBars(
            [](const ShownScreen& s) -> std::optional<QPoint> {
                const ShownWidget* bar = s.first([](const ShownWidget& w) { return w.className == "PlayerTopBar"; });
                if (!bar)
                    return std::nullopt;
                // The device button is the top bar's button that has no text.
                for (const ShownWidget& b : within(s, "ALButton", bar->rect))
                    if (b.text.isEmpty())
                        return b.center();
                return std::nullopt;
            },
            [](const ShownScreen& s) { return s.named("MultiDevicesTableView") || s.hasText(QStringLiteral("Vexo demo box")); }))
            << where();
        const auto boxRow = client.waitForText(QStringLiteral("Vexo demo box"), 15000);
        ASSERT_TRUE(boxRow) << "the demo box is not listed\n" << where();
        snap("device_panel");

        // The play time before the push, to compare with the box's start position.
        const auto before = bottomBarOf(client.shown());
        // Only box lines printed after the tap count.
        const int from = int(box.lines().size());
        desktop.tap(boxRow->center());
        const auto play = box.waitForLine(
            QRegularExpression("^play voda video_id=(\\w+) service_id=(\\w+) day=(\\d{8}) begin=(\\d{6}) time_len=(\\d+) "
                               "init_play_pos=(\\d+)$"),
            10000, from);
        ASSERT_TRUE(play) << "the box receives no play order\n" << box.transcript().toStdString();
        EXPECT_EQ(play->captured(1), channel);
        EXPECT_EQ(play->captured(2), "svc_" + channel);
        EXPECT_EQ(play->captured(4), programmeTime + "00");
        // The start position is checked only when the bar showed a play time, and may differ from
        // it by up to 30 s.
        if (before && before->current >= 0) {
            EXPECT_NEAR(play->captured(6).toInt(), before->current, 30) << "the box does not start where the client was";
        }
        ASSERT_TRUE(client.waitForStill([](const ShownScreen& s) {
            // The remote control names the box in a label; leading or trailing spaces are ignored.
            return s.first([](const ShownWidget& w) { return w.text.trimmed() == "输出盒子: Vexo demo box"; });
        }, 10000))
            << "the remote control does not open on the box\n" << where();
        EXPECT_FALSE(overlayAt(client.shown(), FullScreen)) << "full screen stays over the remote control";
        snap("pushed_to_box");
    }

    {
        SCOPED_TRACE("back from the remote control, the programme plays on in full screen");
        const auto back = client.waitForStill([](const ShownScreen& s) {
            const ShownWidget* b = s.named("back");
            // A back button that shows but is covered does not count.
            return b && b->onTop ? b : nullptr;
        });
        ASSERT_TRUE(back) << where();
        desktop.tap(back->center());
        // The overlay must come back at the full-screen frame, not the small player.
        ASSERT_TRUE(client.waitFor([](const ShownScreen& s) { return overlayAt(s, FullScreen); }, 10000)) << where();
        EXPECT_TRUE(playing()) << "the picture does not come back\n" << where();
        snap("back_from_remote");
    }

    {
        SCOPED_TRACE("the channel panel of the full-screen overlay changes to the next channel; its panels stay at hand while it loads");
        ASSERT_TRUE(tapOnBars([](const ShownScreen& s) { return topBarButton(s, QStringLiteral("频道")); },
                              [](const ShownScreen& s) { return s.hasText(QStringLiteral("CCTV-2")); }))
            << where();
        EXPECT_TRUE(client.waitForText(QStringLiteral("正在播放：CCTV-1"), 5000)) << "the panel does not mark what plays\n" << where();
        const auto next = client.waitForText(QStringLiteral("CCTV-2"));
        ASSERT_TRUE(next) << where();
        snap("channel_panel");

        // CMS lines from here on are searched for the new channel's live playlist.
        const int from = int(cms.lines().size());
        desktop.tap(next->center());
        // Whenever the curtain shows while the channel loads, the top bar's buttons are over it.
        int curtains = 0;
        QStringList covered;
        bool asked = false;
        client.waitFor(
            [&](const ShownScreen& s) {
                // asked stays true once found; each look scans the lines from from again until a
                // line asks for tv002.
                for (int i = from; i < cms.lines().size() && !asked; ++i)
                    asked = cms.lines()[i].startsWith("GET /hls/live/tv002/");
                // The predicate holds only once the curtain has gone and tv002 has been asked for.
                if (!s.first([](const ShownWidget& w) { return w.className == "PlayerStatusView"; }))
                    return asked; // the curtain has gone
                // Only the first look at the curtain is saved as a picture.
                if (++curtains == 1)
                    snap("next_channel_loading");
                for (const QString& title : {QStringLiteral("节目单"), QStringLiteral("频道")})
                    if (!topBarButton(s, title))
                        covered << title;
                return false;
            },
            20000);
        // The result of waitFor is ignored; asked and covered carry what happened.
        ASSERT_TRUE(asked) << "the next channel is not asked for\n" << cmsWhere();
        EXPECT_TRUE(covered.isEmpty()) << "the curtain covers " << covered.join(", ").toStdString() << " ("
                                       << curtains << " looks)";
        EXPECT_TRUE(playing()) << "the next channel does not play\n" << where();
        EXPECT_TRUE(client.shown().hasText(QStringLiteral("CCTV-2"))) << "the top bar does not name the channel\n" << where();
        snap("next_channel_full_screen");
    }
}

} // namespace
