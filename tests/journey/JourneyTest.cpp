// A person's journey through the real client: the start-up advertisement, a
// home card, the web tab, a search, registration and login, a favourite,
// logout and the remote-control screen.
#include "JourneyFixture.h"

namespace {

// The frames the video surface on display has painted; -1 when none shows.
int paintedFrames(const ShownScreen& screen)
{
    // The surface's text has the form "painted=N", and mid(8) skips the 8-character prefix:
    // "painted=42" gives 42.
    const ShownWidget* surface = screen.first([](const ShownWidget& w) { return w.className == "VideoSurface"; });
    return surface && surface->text.startsWith("painted=") ? surface->text.mid(8).toInt() : -1;
}

// The bounding box of the pixels of area for which pick holds, when there are
// at least minPixels of them.
QRect areaWhere(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& pick, int minPixels)
{
    // A null box united with a 1x1 rect becomes that rect, so box grows to the bounding rect of
    // every picked pixel.
    QRect box;
    int count = 0;
    // Clipping to the image keeps pixel() inside it.
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (pick(image.pixel(x, y))) {
                box |= QRect(x, y, 1, 1);
                ++count;
            }
    // minPixels filters out stray matches: with 2000 required, 1999 reddish pixels give an empty
    // QRect.
    return count >= minPixels ? box : QRect();
}

// The mean brightness of area (0..255).
double meanGrey(const QImage& image, const QRect& area)
{
    // An area wholly outside the image reads as black (0) rather than dividing by zero.
    const QRect r = area & image.rect();
    if (r.isEmpty())
        return 0.0;
    // A 64-bit sum keeps large areas from overflowing; a white 1024 x 768 screen already sums to
    // about 200 million.
    qint64 sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            sum += qGray(image.pixel(x, y));
    // The divisor is widened too, so the pixel count of a large area stays exact.
    return double(sum) / (qint64(r.width()) * r.height());
}

// The web site's red look-back card picture (and nothing else on its pages is red).
bool reddish(QRgb p) { return qRed(p) > 100 && qRed(p) > 2 * qGreen(p) && qRed(p) > 2 * qBlue(p); }

// The widgets of a kind inside another one, on top and with text.
QList<ShownWidget> textsIn(const ShownScreen& s, const ShownWidget& area, const QString& className)
{
    // Copies of the widgets are returned, and area must contain each one's rect entirely.
    return s.all([&](const ShownWidget& w) {
        return w.onTop && w.className == className && !w.text.trimmed().isEmpty() && area.rect.contains(w.rect);
    });
}

// One test whose sections run in order on one client and one CMS: login needs the registration
// before it, the favourite needs the login, and logout follows both. A failed ASSERT stops
// everything after it.
TEST_F(Journey, APersonWalksThroughTheClient)
{
    const QString phone = QStringLiteral("13800138000");
    const QString password = QStringLiteral("secret66");

    {
        SCOPED_TRACE("the start-up advertisement covers the window, with the version, then fades to the tabs");
        ShownScreen screen;
        // screen keeps the dump in which the advertisement appeared, for the version check below.
        ASSERT_TRUE(client.waitFor([](const ShownScreen& s) { return s.named("startupAd") != nullptr; }, 20000, &screen))
            << where();
        EXPECT_TRUE(screen.first([](const ShownWidget& w) { return w.text.startsWith("版本: "); })) << where();
        // The launch picture is light all over.
        EXPECT_TRUE(waitUntil([&] { return litShare(desktop.screenshot(), QRect(0, 0, 1024, 768)) > 0.97; }, 3000));
        // The shot is taken only after the picture has lit up, or after 3 s if it never does.
        const QImage ad = snap("startup_ad");
        // More than 8 colour buckets tells a picture from a flat fill.
        EXPECT_GT(colourCount(ad, QRect(0, 0, 1024, 768)), 8) << "the advertisement is not a picture";

        // Reusing screen means the tab checks below look at the first dump without the
        // advertisement.
        ASSERT_TRUE(client.waitFor([](const ShownScreen& s) { return s.named("startupAd") == nullptr; }, 10000, &screen))
            << "the advertisement stays";
        const auto tabs = client.process().waitForLine(QRegularExpression("tabs: (.*)$"), 1000, 0, true);
        ASSERT_TRUE(tabs);
        EXPECT_EQ(tabs->captured(1), QStringLiteral("精选, 直播, 发现, 账户"));
        // All four tab buttons must be in the same dump.
        for (const char* tab : {"tab0", "tab1", "tab2", "tab3"})
            EXPECT_TRUE(screen.named(tab)) << tab << " is not on display";
        EXPECT_TRUE(screen.hasText("直播")) << "the live tab is not chosen";
        snap("live_tab");
    }

    // What shows after the last look, for the helpers below.
    ShownScreen screen;

    // Taps a tab once nothing covers the tab bar.
    const auto openTab = [&](const QString& tab) {
        // Requiring onTop and a rect unchanged over two dumps keeps the tap from landing on an
        // overlay or on a button still moving; false when the tab does not show within the default
        // timeout.
        const auto button = client.waitForStill([&](const ShownScreen& s) {
            const ShownWidget* w = s.named(tab);
            return w && w->onTop ? w : nullptr;
        });
        if (button)
            desktop.tap(button->center());
        return button.has_value();
    };

    // The pushed live screen plays: its surface paints frame after frame, and
    // the player area shows a lit, many-coloured picture.
    const auto expectPlaying = [&](const char* what) {
        // first holds the first positive frame count. While the surface is missing (-1) or at 0 it
        // keeps being replaced. Dumps reading -1, 0, 12, 20, 37 set first to 12 and succeed at 37,
        // since 37 >= 12 + 25.
        int first = -1;
        ASSERT_TRUE(client.waitFor(
            [&](const ShownScreen& s) {
                const int painted = paintedFrames(s);
                if (first <= 0)
                    first = painted;
                return first > 0 && painted >= first + 25; // a second or so
            },
            30000, &screen))
            << what << " does not play\n" << where();
        // The surface comes from the last dump, which waitFor stored in screen.
        const ShownWidget* surface = screen.first([](const ShownWidget& w) { return w.className == "VideoSurface"; });
        ASSERT_TRUE(surface);
        // The screenshot is taken after that dump, so the surface's rect is checked against
        // current pixels.
        const QImage image = desktop.screenshot();
        EXPECT_GT(litShare(image, surface->rect), 0.5) << what << ": the player area is dark";
        EXPECT_GT(colourCount(image, surface->rect), 8) << what << ": the player area shows no picture";
    };
    const auto goBack = [&] {
        const auto back = client.waitForStill([](const ShownScreen& s) { return s.named("back"); });
        ASSERT_TRUE(back) << where();
        desktop.tap(back->center());
    };

    {
        SCOPED_TRACE("a card of the home tab opens its programme on the live screen");
        ASSERT_TRUE(openTab("tab0")) << where();
        // Cards with their titles, and their pictures loaded (more than the placeholder's few colours).
        std::optional<ShownWidget> card;
        // Each try takes a fresh dump and screenshot, because card pictures load after the cards
        // appear.
        ASSERT_TRUE(waitUntil(
            [&] {
                screen = client.shown();
                const ShownWidget* grid = screen.named("homeCollectionView");
                const ShownWidget* picture = grid ? screen.first([&](const ShownWidget& w) {
                    return w.objectName == "hotImageView" && grid->rect.contains(w.rect) && w.rect.height() > 100;
                })
                                                  : nullptr;
                // Fewer than 40 colour buckets is taken as the placeholder still showing, so the
                // loop waits for the real picture.
                if (!picture || colourCount(desktop.screenshot(), picture->rect) < 40)
                    return false;
                // card is a copy, since screen is overwritten by later dumps.
                card = *picture;
                return true;
            },
            15000))
            << "no home card with its picture\n" << where();
        // The title is the one titleLabel inside the chosen card, matched by rect containment.
        const QList<ShownWidget> titles = screen.all([&](const ShownWidget& w) {
            return w.objectName == "titleLabel" && card->rect.contains(w.rect);
        });
        ASSERT_EQ(titles.size(), 1) << where();
        const QString title = titles.first().text;
        EXPECT_TRUE(title.startsWith("CCTV-1 · ")) << title.toStdString();
        snap("home");

        desktop.tap(card->center());
        // The opened screen shows the card's title, which is how its opening is detected.
        ASSERT_TRUE(client.waitForText(title, 10000)) << "the card's screen does not open\n" << where();
        screen = client.shown();
        EXPECT_TRUE(screen.named("back")) << where();
        EXPECT_TRUE(screen.hasText("时移回看：CCTV-1")) << where();
        expectPlaying("the home card's programme");
        snap("home_card_live");
        goBack();
        // Both conditions are needed: the grid may still be listed while the back button of the
        // live screen shows.
        ASSERT_TRUE(client.waitFor([&](const ShownScreen& s) { return s.named("homeCollectionView") && !s.named("back"); },
                                   10000))
            << where();
    }

    {
        SCOPED_TRACE("the web tab follows a link of its page and goes back");
        ASSERT_TRUE(openTab("tab2")) << where();
        const auto web = client.waitForStill([](const ShownScreen& s) { return s.named("webEngineView"); });
        ASSERT_TRUE(web) << where();
        // The start page's look-back card, once the page has painted and stands still.
        QRect card;
        ASSERT_TRUE(waitUntil(
            [&] {
                // Samples taken 200 ms apart: a try succeeds only when the red box matches the
                // previous sample's, so a page still laying out does not count. Samples A then A:
                // false, then true.
                settle(200);
                const QImage image = desktop.screenshot();
                // The 40-colour guard skips frames where the page has not painted its pictures
                // yet.
                const QRect now = colourCount(image, web->rect) > 40 ? areaWhere(image, web->rect, reddish, 2000) : QRect();
                const bool still = !now.isEmpty() && now == card;
                card = now;
                return still;
            },
            30000))
            << "the web page does not show\n" << where();
        const QImage start = snap("web");
        EXPECT_GT(colourCount(start, web->rect), 40) << "the page shows no pictures";

        // The tap lands in the middle of the red card picture, which is a link.
        desktop.tap(card.center());
        ASSERT_TRUE(client.waitForStill([](const ShownScreen& s) { return s.named("back"); }, 20000))
            << "the linked page does not open\n" << where();
        // The linked page shows its own, smaller picture elsewhere.
        QRect picture;
        EXPECT_TRUE(waitUntil(
            [&] {
                // The linked page counts as shown once the red region differs from the start
                // page's card.
                picture = areaWhere(desktop.screenshot(), web->rect, reddish, 2000);
                return !picture.isEmpty() && picture != card;
            },
            10000))
            << "the linked page does not show";
        snap("web_link");

        goBack();
        // Leaving the linked page is seen in the widgets first, then confirmed in pixels: the red
        // card must come back exactly where it was.
        EXPECT_TRUE(client.waitFor([](const ShownScreen& s) { return s.named("logo") && !s.named("back"); }, 10000))
            << where();
        EXPECT_TRUE(waitUntil([&] { return areaWhere(desktop.screenshot(), web->rect, reddish, 2000) == card; }, 10000))
            << "the start page does not show again";
        snap("web_back");
    }

    {
        SCOPED_TRACE("a search from a hot word; a result plays on the live screen");
        ASSERT_TRUE(openTab("tab1")) << where();
        const auto button = client.waitForStill([](const ShownScreen& s) { return s.named("search_btn"); });
        ASSERT_TRUE(button) << where();
        desktop.tap(button->center());
        // The hot word is found inside hotWordsView, skipping labels that start with "●".
        const auto word = client.waitForStill([](const ShownScreen& s) -> const ShownWidget* {
            const ShownWidget* area = s.named("hotWordsView");
            if (!area)
                return nullptr;
            // textsIn returns copies, so a pointer to w would dangle once the loop ends. Matching
            // rect and text through s.first gives a pointer into s itself.
            for (const ShownWidget& w : textsIn(s, *area, "Label"))
                if (!w.text.startsWith("●"))
                    return s.first([&](const ShownWidget& o) { return o.rect == w.rect && o.text == w.text; });
            return nullptr;
        });
        ASSERT_TRUE(word) << "no hot word\n" << where();
        desktop.tap(word->center());
        // Tapping the word must put exactly that text into a search field.
        ASSERT_TRUE(client.waitFor(
            [&](const ShownScreen& s) {
                return s.first([&](const ShownWidget& w) { return w.className == "TextField" && w.text == word->text; });
            },
            5000))
            << "the word is not in the field\n" << where();
        snap("search");
        ASSERT_TRUE(tap("搜索")) << where();
        // The count label must show and must not report zero results; screen keeps that dump.
        ASSERT_TRUE(client.waitFor(
            [](const ShownScreen& s) { return s.hasTextContaining("共搜索到") && !s.hasText("共搜索到0条结果"); }, 10000,
            &screen))
            << where();
        // The first row: the programme, its channel and its day.
        const auto first = client.waitForStill([](const ShownScreen& s) -> const ShownWidget* {
            // The first row is the topmost label in resultTable, other than the count label. It is
            // again looked up through s.first so the pointer stays valid.
            const ShownWidget* table = s.named("resultTable");
            if (!table)
                return nullptr;
            const ShownWidget* top = nullptr;
            for (const ShownWidget& w : textsIn(s, *table, "Label"))
                if (!w.text.startsWith("共搜索到") && (!top || w.rect.top() < top->rect.top()))
                    top = s.first([&](const ShownWidget& o) { return o.rect == w.rect && o.text == w.text; });
            return top;
        });
        ASSERT_TRUE(first) << where();
        screen = client.shown();
        // The channel is the label on the same row, within 10 px of the title's centre, that
        // starts right of the title's right edge.
        const ShownWidget* channel = screen.first([&](const ShownWidget& w) {
            return w.className == "Label" && w.rect.left() > first->rect.right() && std::abs(w.center().y() - first->center().y()) < 10;
        });
        ASSERT_TRUE(channel) << where();
        const QString channelName = channel->text;
        snap("search_results");
        desktop.tap(first->center());
        // The live screen, titled with the programme, on its channel's guide.
        ASSERT_TRUE(client.waitFor(
            [&](const ShownScreen& s) {
                // The live screen must show the programme's title and the guide of that result's
                // channel.
                return s.named("playerView") && s.hasText(first->text) && s.hasText("时移回看：" + channelName);
            },
            10000))
            << "the live screen does not open on " << first->text.toStdString() << "\n" << where();
        expectPlaying("the search result");
        snap("search_result_live");
        // Back to the results, the search, and out of it.
        goBack();
        ASSERT_TRUE(client.waitFor([](const ShownScreen& s) { return s.named("resultTable") && !s.named("playerView"); }, 10000))
            << where();
        goBack();
        ASSERT_TRUE(client.waitFor([](const ShownScreen& s) { return s.named("hotWordsView"); }, 10000)) << where();
        goBack();
        ASSERT_TRUE(client.waitFor([](const ShownScreen& s) { return s.named("tab1") && !s.named("hotWordsView"); }, 10000))
            << where();
    }

    {
        SCOPED_TRACE("registration with the code the demo CMS sends");
        ASSERT_TRUE(openTab("tab3")) << where();
        ASSERT_TRUE(tap("注册")) << where();
        ASSERT_TRUE(fill("手 机 号 :", phone)) << where();
        // The line count is taken before the tap, so an SMS line printed earlier cannot satisfy
        // the wait.
        const int smsFrom = int(cms.lines().size());
        ASSERT_TRUE(tap("获取验证码")) << where();
        // The phone number is pasted into the pattern; digits have no special meaning in a regular
        // expression.
        const auto sms = cms.waitForLine(QRegularExpression("^SMS to " + phone + ": 您的验证码是 (\\d+)"), 10000, smsFrom);
        ASSERT_TRUE(sms) << cms.transcript().toStdString();
        // Label texts must match exactly, spaces included, because fieldRightOf finds labels
        // through withText.
        ASSERT_TRUE(fill("验 证 码 :", sms->captured(1)));
        ASSERT_TRUE(fill("昵      称 :", QStringLiteral("journey")));
        ASSERT_TRUE(fill("输入密码:", password));
        ASSERT_TRUE(fill("确认密码:", password));
        snap("register_form");
        ASSERT_TRUE(tap("提交")) << where();
        // Success is only expected, so the login section still runs if the message is missed.
        EXPECT_TRUE(client.waitForText("注册成功", 10000)) << where();
    }

    {
        SCOPED_TRACE("login on the account tab");
        // After registration the account tab shows the login form, so its button is waited for
        // first.
        ASSERT_TRUE(client.waitForText("登录", 10000)) << where();
        ASSERT_TRUE(fill("手机号:", phone)) << where();
        ASSERT_TRUE(fill("密    码:", password)) << where();
        ASSERT_TRUE(tap("登录")) << where();
        ASSERT_TRUE(client.waitForText("注销登录", 10000)) << where();
        // A local screen shadows the shared one for this section only.
        ShownScreen screen = client.shown();
        EXPECT_TRUE(screen.hasText("journey")) << "the nickname is not shown\n" << where();
        EXPECT_TRUE(screen.hasText("退出登录")) << where();
        snap("account_logged_in");
    }

    {
        SCOPED_TRACE("a favourite from the live tab shows on the account tab's favourites page");
        ASSERT_TRUE(openTab("tab1")) << where();
        const auto star = client.waitForStill([](const ShownScreen& s) { return s.named("collectBtn"); });
        ASSERT_TRUE(star) << where();
        // The star is tapped only once CCTV-1's guide shows, so the favourite is that channel.
        EXPECT_TRUE(client.waitFor([](const ShownScreen& s) { return s.hasText("时移回看：CCTV-1"); }, 10000)) << where();
        desktop.tap(star->center());
        ASSERT_TRUE(client.waitFor(
            [](const ShownScreen& s) { return s.first([](const ShownWidget& w) { return w.text == "收藏成功"; }); },
            10000, &screen))
            << where();
        // For the picture: the toast faded in, its dark box over the video.
        const QRect toast = screen.first([](const ShownWidget& w) { return w.text == "收藏成功"; })->rect;
        // The result is ignored: it only gives the toast up to 1 s to darken before the snapshot.
        waitUntil([&] { return meanGrey(desktop.screenshot(), toast) < 110; }, 1000);
        snap("favourite_added");

        ASSERT_TRUE(openTab("tab3")) << where();
        ASSERT_TRUE(tap("收        藏")) << where();
        // One channel on the page: the one just added.
        QList<ShownWidget> cells;
        // cells is filled by the predicate itself, so after the wait it holds the on-top channel
        // pictures of the last dump.
        ASSERT_TRUE(client.waitFor(
            [&](const ShownScreen& s) {
                const ShownWidget* grid = s.named("collectCollectionView");
                cells = grid ? s.all([&](const ShownWidget& w) {
                    return w.objectName == "channelImageView" && w.onTop && grid->rect.contains(w.rect);
                })
                             : QList<ShownWidget>();
                return !cells.isEmpty();
            },
            10000, &screen))
            << where();
        // This journey's home starts empty, so the one favourite added above should be the only
        // cell.
        EXPECT_EQ(cells.size(), 1) << where();
        EXPECT_GT(colourCount(desktop.screenshot(), cells.first().rect), 8) << "the favourite has no picture";
        EXPECT_TRUE(screen.hasText("编辑")) << where();
        settle(300); // the page's slide
        snap("favourites");

        // It opens the channel.
        desktop.tap(cells.first().center());
        ASSERT_TRUE(client.waitForText("CCTV-1", 10000)) << where();
        expectPlaying("the favourite");
        goBack();
        ASSERT_TRUE(client.waitFor([](const ShownScreen& s) { return s.named("collectCollectionView") && !s.named("back"); },
                                   10000))
            << where();
        // Returns to the profile page, where the logout button is.
        ASSERT_TRUE(tap("个人资料")) << where();
    }

    {
        SCOPED_TRACE("logout after the confirmation");
        ASSERT_TRUE(tap("注销登录")) << where();
        ASSERT_TRUE(client.waitForText("确定要退出登录吗？", 5000)) << where();
        snap("logout_confirmation");
        ASSERT_TRUE(tap("确定")) << where();
        ASSERT_TRUE(client.waitFor([](const ShownScreen& s) { return s.hasText("登录") && !s.hasText("注销登录"); }, 10000))
            << where();
        snap("account_logged_out");
    }

    {
        SCOPED_TRACE("the remote-control screen sends a key and a seek to the demo box");
        ASSERT_TRUE(openTab("tab1")) << where();
        const auto button = client.waitForStill([](const ShownScreen& s) { return s.named("multi_screen_btn"); });
        ASSERT_TRUE(button) << where();
        desktop.tap(button->center());
        // The box announces itself every 500 ms, so 15 s leaves room for the client to find and
        // choose it.
        ASSERT_TRUE(client.waitForStill(
            [](const ShownScreen& s) {
                return s.first([](const ShownWidget& w) { return w.text.trimmed() == "输出盒子: Vexo demo box"; });
            },
            15000))
            << "the demo box is not chosen\n" << where();

        // The pad's centre.
        const auto ok = client.waitForStill([](const ShownScreen& s) { return s.named("okButton"); });
        ASSERT_TRUE(ok) << where();
        // Only box lines after this count, so an earlier "key" line does not match.
        int from = int(box.lines().size());
        desktop.tap(ok->center());
        EXPECT_TRUE(box.waitForLine(QRegularExpression("^key VK_ENTER$"), 5000, from)) << box.transcript().toStdString();
        snap("remote");

        // Three quarters along the slider (the box plays an hour): it takes the
        // taps once the first play state has arrived.
        const auto slider = client.waitForStill([](const ShownScreen& s) { return s.named("progressSlider"); });
        ASSERT_TRUE(slider) << where();
        std::optional<QRegularExpressionMatch> seek;
        // Up to 5 taps, 2 s each: from is reset before each one, so a seek line counts only when
        // it follows that tap.
        for (int attempt = 0; attempt < 5 && !seek; ++attempt) {
            from = int(box.lines().size());
            // Three quarters of the slider's width from its left edge: with a 400 px wide slider,
            // 300 px in.
            desktop.tap(QPoint(slider->rect.left() + slider->rect.width() * 3 / 4, slider->center().y()));
            seek = box.waitForLine(QRegularExpression("^seek (\\d+)$"), 2000, from);
        }
        ASSERT_TRUE(seek) << box.transcript().toStdString();
        // Three quarters of an hour is 2700 s; the 400 s margin allows for where the tap lands on
        // the slider.
        EXPECT_NEAR(seek->captured(1).toInt(), 2700, 400);
        snap("remote_seek");
    }
}

} // namespace
