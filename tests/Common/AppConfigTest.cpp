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

// Shows are not counted: a second show returns the same overlay, and a single hide removes it.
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
    // The overlay must be gone both by tag lookup and from all descendants.
    EXPECT_EQ(UI::viewWithTag(&view, AppConfig::LoadingViewTag), nullptr);
    EXPECT_TRUE(view.findChildren<LoadingView*>().isEmpty());
    // A hide with no overlay present is expected to do nothing.
    AppConfig::shareConfig().hiddenLoadingViewBySuperView(&view); // nothing there: nothing happens
    UIClockScope::drain();
}

// The overlay sits in an inner subview, yet a show into the outer view finds it and returns it
// unchanged.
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
    // The overlay keeps the text it got when shown without a title; the second call's title is not
    // applied.
    EXPECT_EQ(overlays[0]->textLabel()->text(), QStringLiteral("正在加载..."));
    AppConfig::shareConfig().hiddenLoadingViewBySuperView(&view);
    // Hiding by the outer view also removes the overlay from the inner one.
    EXPECT_TRUE(view.findChildren<LoadingView*>().isEmpty());
}

// A null title means no title. Position 2 puts the spinner and title side by side; the test lays
// out every other value stacked.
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
    // Built directly rather than through AppConfig, so only the title and position decide the
    // geometry.
    auto* overlay = new LoadingView(c.title ? QString::fromUtf8(c.title) : QString(), c.position, &superview);
    overlay->show();
    const QSize spinner = ActivityIndicatorView::sizeForStyle(ActivityIndicatorView::Style::WhiteLarge);
    const QRect box = overlay->geometry();
    // Centred in 1000 x 700, that is (500, 350), with one pixel allowed for rounding.
    EXPECT_NEAR(box.center().x(), 500, 1);
    EXPECT_NEAR(box.center().y(), 350, 1);
    if (!c.title) {
        // The message makes the spinner 37 pixels square, since 67 - 30 = 37.
        EXPECT_EQ(box.size(), QSize(67, 67)) << "a square of the spinner plus 30";
        EXPECT_EQ(overlay->activityIndicatorView()->geometry().center(), QRect(QPoint(0, 0), box.size()).center());
        return;
    }
    const QFontMetrics fm(Font::boldSystem(18));
    const int wt = fm.horizontalAdvance(QString::fromUtf8(c.title));
    const int ht = fm.height();
    if (c.position == 2) {
        // Side by side: height is the taller of spinner and text plus 16. Width is spinner plus
        // text plus 45, with the spinner 15 from the left. For example, a 37-pixel spinner and a
        // 24-pixel line give a height of 53.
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

// The cases are a short title, a long title, a one-character title, side by side, position 7
// (treated as stacked) and no title.
INSTANTIATE_TEST_SUITE_P(Titles, LoadingGeometry,
                         ::testing::Values(GeometryCase{"正在加载...", 1}, GeometryCase{"正在登录中，请稍候...", 1},
                                           GeometryCase{"中", 1}, GeometryCase{"正在加载...", 2},
                                           GeometryCase{"正在加载...", 7}, GeometryCase{nullptr, 1}));

// The overlay must recentre when the superview is resized after the show: 1000 x 600 puts the
// centre at (500, 300).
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

// Each interface built here passes every check (up, running, addressed), so each case can change a
// single field to test one rule.
NetworkInterfaceInfo iface(const char* name, bool wireless = false, bool mobile = false)
{
    NetworkInterfaceInfo i;
    i.name = QString::fromLatin1(name);
    i.up = i.running = i.hasAddress = true;
    i.wireless = wireless;
    i.mobileBroadband = mobile;
    return i;
}

// Works on a copy, so cases can flip one field inline.
NetworkInterfaceInfo with(NetworkInterfaceInfo i, std::function<void(NetworkInterfaceInfo&)> f)
{
    f(i);
    return i;
}

NetworkInterfaceInfo routed(NetworkInterfaceInfo i)
{
    i.defaultRoute = true;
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

// By the table: eth, enp, wlp and ppp names count as ReachableViaWiFi, whether wired or wireless.
// A wwan name or the mobile-broadband flag means WWAN, and wireless wins over mobile. Loopback,
// down, not running, unaddressed and container-bridge interfaces count as nothing, yet a bridge
// does not hide a mobile link.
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
        InterfacesCase{"mobile broadband by name", {iface("wwan0")}, ReachableViaWWAN},
        InterfacesCase{"mobile broadband by device type", {iface("enx0c5b8f279a64", false, true)}, ReachableViaWWAN},
        InterfacesCase{"PPP link (DSL) is wired", {iface("ppp0")}, ReachableViaWiFi},
        InterfacesCase{"wireless beats mobile", {iface("wwan0"), iface("wlan0", true)}, ReachableViaWiFi},
        InterfacesCase{"cable unplugged", {with(iface("eth0"), [](auto& i) { i.running = false; })}, NotReachable},
        InterfacesCase{"down", {with(iface("eth0"), [](auto& i) { i.up = false; })}, NotReachable},
        InterfacesCase{"link-local address only", {with(iface("eth0"), [](auto& i) { i.hasAddress = false; })},
                       NotReachable},
        InterfacesCase{"container bridge only", {iface("docker0"), iface("virbr0"), iface("veth12ab")}, NotReachable},
        InterfacesCase{"bridge and mobile", {iface("docker0"), iface("wwan0")}, ReachableViaWWAN}),
    [](const ::testing::TestParamInfo<InterfacesCase>& info) {
        // Test names may hold only letters, digits and underscores, so "PPP link (DSL) is wired"
        // becomes "PPP_link__DSL__is_wired".
        std::string n = info.param.name;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

// Per the rows: with Unavailable or Unknown reachability the interfaces decide and the medium is
// ignored. Disconnected is overruled only by a routed interface that is up, addressed and not a
// bridge. Online, Site and Local follow the medium (Cellular gives WWAN; WiFi and Ethernet give
// WiFi). An Unknown medium falls back on the interfaces, and Local with no interfaces still gives
// WiFi.
TEST(NetworkStatus, BackendAnswersFoldWithTheInterfaces)
{
    using namespace NetworkStatusRules;
    using R = BackendReachability;
    using M = BackendMedium;
    struct Row {
        const char* what;
        R r;
        M m;
        QList<NetworkInterfaceInfo> interfaces;
        NetworkStatus expected;
    };
    const Row rows[] = {
        {"no backend, wired", R::Unavailable, M::Unknown, {iface("eth0")}, ReachableViaWiFi},
        {"no backend, nothing", R::Unavailable, M::Unknown, {}, NotReachable},
        {"backend cannot tell", R::Unknown, M::WiFi, {iface("wwan0")}, ReachableViaWWAN},
        {"disconnected, unrouted wired", R::Disconnected, M::WiFi, {iface("eth0")}, NotReachable},
        {"disconnected, routed wired", R::Disconnected, M::Unknown, {routed(iface("eth0"))}, ReachableViaWiFi},
        {"disconnected, routed PPP", R::Disconnected, M::Unknown, {iface("eth0"), routed(iface("ppp0"))},
         ReachableViaWiFi},
        {"disconnected, routed modem", R::Disconnected, M::Unknown, {iface("eth0"), routed(iface("wwan0"))},
         ReachableViaWWAN},
        {"disconnected, routed but down", R::Disconnected, M::Unknown,
         {with(routed(iface("eth0")), [](auto& i) { i.up = false; })}, NotReachable},
        {"disconnected, routed without a global address", R::Disconnected, M::Unknown,
         {with(routed(iface("eth0")), [](auto& i) { i.hasAddress = false; })}, NotReachable},
        {"disconnected, routed container bridge", R::Disconnected, M::Unknown, {routed(iface("docker0"))},
         NotReachable},
        {"online over cellular", R::Online, M::Cellular, {iface("eth0")}, ReachableViaWWAN},
        {"online over ethernet", R::Online, M::Ethernet, {}, ReachableViaWiFi},
        {"site over Wi-Fi", R::Site, M::WiFi, {}, ReachableViaWiFi},
        {"online, medium from the interfaces", R::Online, M::Unknown, {iface("wwan0")}, ReachableViaWWAN},
        {"local, medium untold", R::Local, M::Unknown, {}, ReachableViaWiFi},
    };
    for (const Row& row : rows)
        EXPECT_EQ(combine(row.r, row.m, row.interfaces), row.expected) << row.what;
}

TEST(NetworkStatus, DefaultRoutesFromTheKernelTables)
{
    // Tables as the kernel prints them: IPv4 default via a gateway on eth0 and
    // a point-to-point default on ppp0; an IPv6 default on wlan0, and the
    // kernel's unreachable default on lo (a reject route).
    const QByteArray v4 =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
        "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
        "ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
        "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
        "tun0\t00000000\t00000000\t0000\t0\t0\t0\t00000000\t0\t0\t0\n";
    const QByteArray v6 =
        "fd000000000000000000000000000000 40 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth1\n"
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "fe800000000000000000000000000001 00000400 00000002 00000000 00000003    wlan0\n"
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
    // The two tables together yield eth0, ppp0 and wlan0; the other rows add nothing.
    EXPECT_EQ(NetworkStatusRules::defaultRouteInterfaces(v4, v6),
              (QSet<QString>{"eth0", "ppp0", "wlan0"}));
    // An empty IPv4 table with malformed IPv6 text gives an empty set, not an error.
    EXPECT_TRUE(NetworkStatusRules::defaultRouteInterfaces({}, "garbage\n\n1 2 3").isEmpty());
}

TEST(NetworkStatus, ARoutedMachineIsNeverUnreachable)
{
    // Whatever the system backend says: an up interface with a global address
    // and a default route makes the machine reachable.
    const QList<NetworkInterfaceInfo> interfaces = NetworkStatusRules::currentInterfaces();
    const NetworkStatus now = AppConfig::shareConfig().nowNetworkStatus();
    // Depends on the live machine: the check applies only when its current interfaces, classified
    // with the second argument true, come out reachable.
    if (NetworkStatusRules::classifyInterfaces(interfaces, true) != NotReachable) {
        EXPECT_NE(now, NotReachable);
    }
    // An installed provider replaces live detection; the empty function afterwards restores it for
    // later tests.
    AppConfig::shareConfig().setNetworkStatusProvider([] { return ReachableViaWWAN; });
    EXPECT_EQ(AppConfig::shareConfig().nowNetworkStatus(), ReachableViaWWAN);
    AppConfig::shareConfig().setNetworkStatusProvider({});
}

TEST(NetworkStatus, TheKeptStatusIsAnsweredAtOnceAndAskedAgainInALaterTurnWhenOld)
{
    UIClockScope clock;
    AppConfig& config = AppConfig::shareConfig();
    int asked = 0;
    NetworkStatus answer = ReachableViaWiFi;
    config.setNetworkStatusProvider([&] {
        ++asked;
        return answer;
    });
    // With nothing kept, the provider is asked synchronously.
    EXPECT_EQ(config.keptNetworkStatus(), ReachableViaWiFi);
    EXPECT_EQ(asked, 1) << "none kept: asked now";

    answer = ReachableViaWWAN;
    // Age is compared in seconds: exactly the maximum age is not yet old, and 0.01 s more makes it
    // old.
    clock.advance(AppConfig::KeptStatusMaxAgeMs / 1000.0);
    EXPECT_EQ(config.keptNetworkStatus(), ReachableViaWiFi);
    // Flushing queued work leaves the count at 1, which proves no re-query was queued.
    UIClock::flush();
    EXPECT_EQ(asked, 1) << "not old yet";

    clock.advance(0.01);
    // An old value is still returned at once; the fresh question goes to the next turn.
    EXPECT_EQ(config.keptNetworkStatus(), ReachableViaWiFi) << "old: still answered at once";
    EXPECT_EQ(asked, 1);
    UIClock::flush();
    EXPECT_EQ(asked, 2) << "asked in the next turn";
    EXPECT_EQ(config.keptNetworkStatus(), ReachableViaWWAN);

    // Asking afresh keeps what it finds.
    answer = NotReachable;
    // nowNetworkStatus always asks the provider and stores what it gets.
    EXPECT_EQ(config.nowNetworkStatus(), NotReachable);
    EXPECT_EQ(config.keptNetworkStatus(), NotReachable);
    EXPECT_EQ(asked, 3);
    config.setNetworkStatusProvider({});
}

} // namespace
