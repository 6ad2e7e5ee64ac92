// The loading overlay and the network status.
#include "Common/AppConfig.h"
#include "Common/LoadingView.h"
#include "support/ui/UIClockScope.h"
#include "uikit/ActivityIndicatorView.h"
#include "uikit/Font.h"
#include "uikit/Label.h"
#include "uikit/View.h"
#include "uikit/ViewHelpers.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

TEST(LoadingOverlay, ShownTwiceHiddenOnceLeavesNone)
{
    UIClockScope clock;
    View view;
    view.resize(800, 600);
    LoadingView* first = AppConfig::shareConfig().showLoadingViewIntoSuperView(&view);
    LoadingView* second = AppConfig::shareConfig().showLoadingViewIntoSuperView(&view);
    EXPECT_EQ(first, second);
    EXPECT_EQ(view.findChildren<LoadingView*>().size(), 1);
    EXPECT_TRUE(first->isShow());
    EXPECT_TRUE(first->activityIndicatorView()->isAnimating());
    AppConfig::shareConfig().hiddenLoadingViewBySuperView(&view);
    EXPECT_EQ(UI::viewWithTag(&view, AppConfig::LoadingViewTag), nullptr);
    EXPECT_TRUE(view.findChildren<LoadingView*>().isEmpty());
    AppConfig::shareConfig().hiddenLoadingViewBySuperView(&view); // nothing there: nothing happens
    UIClockScope::drain();
}

TEST(LoadingOverlay, AnOverlayThereKeepsItsTextAndItIsFoundInSubviews)
{
    UIClockScope clock;
    View view;
    view.resize(800, 600);
    auto* inner = new View(&view);
    inner->resize(400, 300);
    AppConfig::shareConfig().showLoadingViewIntoSuperView(inner);
    AppConfig::shareConfig().showLoadingViewIntoSuperView(&view, QStringLiteral("推送中..."));
    const auto overlays = view.findChildren<LoadingView*>();
    ASSERT_EQ(overlays.size(), 1);
    EXPECT_EQ(overlays[0]->textLabel()->text(), QStringLiteral("正在加载..."));
    AppConfig::shareConfig().hiddenLoadingViewBySuperView(&view);
    EXPECT_TRUE(view.findChildren<LoadingView*>().isEmpty());
}

struct GeometryCase {
    const char* title;
    int position;
};

void PrintTo(const GeometryCase& c, std::ostream* os)
{
    *os << (c.title ? c.title : "(no title)") << " at " << c.position;
}

class LoadingGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(LoadingGeometry, BoxFollowsSpinnerAndTitle)
{
    UIClockScope clock;
    View superview;
    superview.resize(1000, 700);
    const GeometryCase& c = GetParam();
    auto* overlay = new LoadingView(c.title ? QString::fromUtf8(c.title) : QString(), c.position, &superview);
    overlay->show();
    const QSize spinner = ActivityIndicatorView::sizeForStyle(ActivityIndicatorView::Style::WhiteLarge);
    const QRect box = overlay->geometry();
    EXPECT_NEAR(box.center().x(), 500, 1);
    EXPECT_NEAR(box.center().y(), 350, 1);
    if (!c.title) {
        EXPECT_EQ(box.size(), QSize(67, 67)) << "a square of the spinner plus 30";
        EXPECT_EQ(overlay->activityIndicatorView()->geometry().center(), QRect(QPoint(0, 0), box.size()).center());
        return;
    }
    const QFontMetrics fm(Font::boldSystem(18));
    const int wt = fm.horizontalAdvance(QString::fromUtf8(c.title));
    const int ht = fm.height();
    if (c.position == 2) {
        EXPECT_EQ(box.height(), std::max(spinner.height(), ht) + 16);
        EXPECT_EQ(box.width(), spinner.width() + wt + 45);
        EXPECT_EQ(overlay->activityIndicatorView()->x(), 15);
        return;
    }
    const int h = spinner.height() + ht + 24;
    const int w = std::max(std::max(spinner.width(), wt) + 30, h);
    EXPECT_EQ(box.size(), QSize(w, h));
    EXPECT_EQ(overlay->activityIndicatorView()->y(), 8);
    EXPECT_EQ(overlay->textLabel()->geometry().bottom() + 1, h - 8);
    if (wt + 30 > h) {
        EXPECT_EQ(box.width(), wt + 30) << "a wide title sets the width";
    } else {
        EXPECT_EQ(box.width(), box.height()) << "a short title gives a square";
    }
}

INSTANTIATE_TEST_SUITE_P(Titles, LoadingGeometry,
                         ::testing::Values(GeometryCase{"正在加载...", 1}, GeometryCase{"正在登录中，请稍候...", 1},
                                           GeometryCase{"中", 1}, GeometryCase{"正在加载...", 2},
                                           GeometryCase{"正在加载...", 7}, GeometryCase{nullptr, 1}));

TEST(LoadingOverlay, StaysCentredWhenTheSuperviewResizes)
{
    UIClockScope clock;
    View view;
    view.resize(400, 400);
    view.show();
    LoadingView* overlay = AppConfig::shareConfig().showLoadingViewIntoSuperView(&view);
    view.resize(1000, 600);
    EXPECT_NEAR(overlay->geometry().center().x(), 500, 1);
    EXPECT_NEAR(overlay->geometry().center().y(), 300, 1);
    AppConfig::shareConfig().hiddenLoadingViewBySuperView(&view);
}

NetworkInterfaceInfo iface(const char* name, bool wireless = false, bool mobile = false)
{
    NetworkInterfaceInfo i;
    i.name = QString::fromLatin1(name);
    i.up = i.running = i.hasAddress = true;
    i.wireless = wireless;
    i.mobileBroadband = mobile;
    return i;
}

NetworkInterfaceInfo with(NetworkInterfaceInfo i, std::function<void(NetworkInterfaceInfo&)> f)
{
    f(i);
    return i;
}

struct InterfacesCase {
    const char* name;
    QList<NetworkInterfaceInfo> interfaces;
    NetworkStatus expected;
};

void PrintTo(const InterfacesCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClassifyInterfaces : public ::testing::TestWithParam<InterfacesCase> {};

TEST_P(ClassifyInterfaces, Table)
{
    EXPECT_EQ(NetworkStatusRules::classifyInterfaces(GetParam().interfaces), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, ClassifyInterfaces,
    ::testing::Values(
        InterfacesCase{"nothing", {}, NotReachable},
        InterfacesCase{"loopback only", {with(iface("lo"), [](auto& i) { i.loopback = true; })}, NotReachable},
        InterfacesCase{"wired", {iface("eth0")}, ReachableViaWiFi},
        InterfacesCase{"wired, predictable name", {iface("enp3s0")}, ReachableViaWiFi},
        InterfacesCase{"wireless", {iface("wlp2s0", true)}, ReachableViaWiFi},
        InterfacesCase{"mobile broadband", {iface("wwan0")}, ReachableViaWWAN},
        InterfacesCase{"ppp link", {iface("ppp0", false, true)}, ReachableViaWWAN},
        InterfacesCase{"wireless beats mobile", {iface("wwan0"), iface("wlan0", true)}, ReachableViaWiFi},
        InterfacesCase{"cable unplugged", {with(iface("eth0"), [](auto& i) { i.running = false; })}, NotReachable},
        InterfacesCase{"down", {with(iface("eth0"), [](auto& i) { i.up = false; })}, NotReachable},
        InterfacesCase{"link-local address only", {with(iface("eth0"), [](auto& i) { i.hasAddress = false; })},
                       NotReachable},
        InterfacesCase{"container bridge only", {iface("docker0"), iface("virbr0"), iface("veth12ab")}, NotReachable},
        InterfacesCase{"bridge and mobile", {iface("docker0"), iface("wwan0")}, ReachableViaWWAN}),
    [](const ::testing::TestParamInfo<InterfacesCase>& info) {
        std::string n = info.param.name;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(NetworkStatus, BackendAnswersFoldWithTheInterfaces)
{
    using namespace NetworkStatusRules;
    using R = BackendReachability;
    using M = BackendMedium;
    struct Row {
        R r;
        M m;
        NetworkStatus interfaces;
        NetworkStatus expected;
    };
    const Row rows[] = {
        {R::Unavailable, M::Unknown, ReachableViaWiFi, ReachableViaWiFi},
        {R::Unavailable, M::Unknown, NotReachable, NotReachable},
        {R::Unknown, M::WiFi, ReachableViaWWAN, ReachableViaWWAN},
        {R::Disconnected, M::WiFi, ReachableViaWiFi, NotReachable},
        {R::Online, M::Cellular, ReachableViaWiFi, ReachableViaWWAN},
        {R::Online, M::Ethernet, NotReachable, ReachableViaWiFi},
        {R::Site, M::WiFi, NotReachable, ReachableViaWiFi},
        {R::Online, M::Unknown, ReachableViaWWAN, ReachableViaWWAN},
        {R::Local, M::Unknown, NotReachable, ReachableViaWiFi},
    };
    for (const Row& row : rows)
        EXPECT_EQ(combine(row.r, row.m, row.interfaces), row.expected) << int(row.r) << " " << int(row.m);
}

TEST(NetworkStatus, AMachineWithANetworkIsNeverUntold)
{
    const NetworkStatus fromInterfaces = NetworkStatusRules::classifyInterfaces(NetworkStatusRules::currentInterfaces());
    const NetworkStatus now = AppConfig::shareConfig().nowNetworkStatus();
    EXPECT_LE(unsigned(now), 2u);
    if (fromInterfaces != NotReachable) {
        EXPECT_NE(now, NotReachable);
    }
    AppConfig::shareConfig().setNetworkStatusProvider([] { return ReachableViaWWAN; });
    EXPECT_EQ(AppConfig::shareConfig().nowNetworkStatus(), ReachableViaWWAN);
    AppConfig::shareConfig().setNetworkStatusProvider({});
}

} // namespace
