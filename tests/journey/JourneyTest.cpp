// A person's journey through the real client: the start-up advertisement,
// registration and login, logout and the remote-control screen.
#include "JourneyFixture.h"

namespace {

TEST_F(Journey, APersonWalksThroughTheClient)
{
    const QString phone = QStringLiteral("13800138000");
    const QString password = QStringLiteral("secret66");

    {
        SCOPED_TRACE("the start-up advertisement covers the window, with the version, then fades to the tabs");
        ShownScreen screen;
        ASSERT_TRUE(client.waitFor([](const ShownScreen& s) { return s.named("startupAd") != nullptr; }, 20000, &screen))
            << where();
        EXPECT_TRUE(screen.first([](const ShownWidget& w) { return w.text.startsWith("版本: "); })) << where();
        // The launch picture is light all over.
        EXPECT_TRUE(waitUntil([&] { return litShare(desktop.screenshot(), QRect(0, 0, 1024, 768)) > 0.97; }, 3000));
        const QImage ad = snap("startup_ad");
        EXPECT_GT(colourCount(ad, QRect(0, 0, 1024, 768)), 8) << "the advertisement is not a picture";

        ASSERT_TRUE(client.waitFor([](const ShownScreen& s) { return s.named("startupAd") == nullptr; }, 10000, &screen))
            << "the advertisement stays";
        const auto tabs = client.process().waitForLine(QRegularExpression("tabs: (.*)$"), 1000, 0, true);
        ASSERT_TRUE(tabs);
        EXPECT_EQ(tabs->captured(1), QStringLiteral("精选, 直播, 发现, 账户"));
        for (const char* tab : {"tab0", "tab1", "tab2", "tab3"})
            EXPECT_TRUE(screen.named(tab)) << tab << " is not on display";
        EXPECT_TRUE(screen.hasText("直播")) << "the live tab is not chosen";
        snap("live_tab");
    }

    {
        SCOPED_TRACE("registration with the code the demo CMS sends");
        desktop.tap(client.shown().named("tab3")->center());
        ASSERT_TRUE(tap("注册")) << where();
        ASSERT_TRUE(fill("手 机 号 :", phone)) << where();
        const int smsFrom = int(cms.lines().size());
        ASSERT_TRUE(tap("获取验证码")) << where();
        const auto sms = cms.waitForLine(QRegularExpression("^SMS to " + phone + ": 您的验证码是 (\\d+)"), 10000, smsFrom);
        ASSERT_TRUE(sms) << cms.transcript().toStdString();
        ASSERT_TRUE(fill("验 证 码 :", sms->captured(1)));
        ASSERT_TRUE(fill("昵      称 :", QStringLiteral("journey")));
        ASSERT_TRUE(fill("输入密码:", password));
        ASSERT_TRUE(fill("确认密码:", password));
        snap("register_form");
        ASSERT_TRUE(tap("提交")) << where();
        EXPECT_TRUE(client.waitForText("注册成功", 10000)) << where();
    }

    {
        SCOPED_TRACE("login on the account tab");
        ASSERT_TRUE(client.waitForText("登录", 10000)) << where();
        ASSERT_TRUE(fill("手机号:", phone)) << where();
        ASSERT_TRUE(fill("密    码:", password)) << where();
        ASSERT_TRUE(tap("登录")) << where();
        ASSERT_TRUE(client.waitForText("注销登录", 10000)) << where();
        ShownScreen screen = client.shown();
        EXPECT_TRUE(screen.hasText("journey")) << "the nickname is not shown\n" << where();
        EXPECT_TRUE(screen.hasText("退出登录")) << where();
        snap("account_logged_in");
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
        desktop.tap(client.shown().named("tab1")->center());
        const auto button = client.waitForStill([](const ShownScreen& s) { return s.named("multi_screen_btn"); });
        ASSERT_TRUE(button) << where();
        desktop.tap(button->center());
        ASSERT_TRUE(client.waitForStill(
            [](const ShownScreen& s) {
                return s.first([](const ShownWidget& w) { return w.text.trimmed() == "输出盒子: Vexo demo box"; });
            },
            15000))
            << "the demo box is not chosen\n" << where();

        // The pad's centre.
        const auto ok = client.waitForStill([](const ShownScreen& s) { return s.named("okButton"); });
        ASSERT_TRUE(ok) << where();
        int from = int(box.lines().size());
        desktop.tap(ok->center());
        EXPECT_TRUE(box.waitForLine(QRegularExpression("^key VK_ENTER$"), 5000, from)) << box.transcript().toStdString();
        snap("remote");

        // Three quarters along the slider (the box plays an hour): it takes the
        // taps once the first play state has arrived.
        const auto slider = client.waitForStill([](const ShownScreen& s) { return s.named("progressSlider"); });
        ASSERT_TRUE(slider) << where();
        std::optional<QRegularExpressionMatch> seek;
        for (int attempt = 0; attempt < 5 && !seek; ++attempt) {
            from = int(box.lines().size());
            desktop.tap(QPoint(slider->rect.left() + slider->rect.width() * 3 / 4, slider->center().y()));
            seek = box.waitForLine(QRegularExpression("^seek (\\d+)$"), 2000, from);
        }
        ASSERT_TRUE(seek) << box.transcript().toStdString();
        EXPECT_NEAR(seek->captured(1).toInt(), 2700, 400);
        snap("remote_seek");
    }
}

} // namespace
