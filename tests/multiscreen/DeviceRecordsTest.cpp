/*
 * Unit tests for the discovery model below the network: DeviceObject's control-address setter and
 * its archive round trip, the shared API instance, BoxAddress turning a control-address string
 * into request URLs, AliveAnnouncement deciding whether a parsed announcement tree is kept, and
 * MultiObject ageing on a timer. Announcement tests build XML with udptest::announcement, parse it
 * with XMLParser and pass the tree to accept together with the sender's address, the tablet's own
 * address and, in one test, the local broadcast addresses. Ageing tests move the UI clock by hand
 * through UIClockScope where exact tick boundaries matter, and use real Qt timers with QTest waits
 * elsewhere.
 */
#include "model/MultiObject.h"
#include "model/RecordArchive.h"
#include "multiscreen/API.h"
#include "net/NetRequestComData.h"
#include "multiscreen/AliveAnnouncement.h"
#include "multiscreen/BoxAddress.h"
#include "net/XMLParser.h"

#include "UdpTestSupport.h"
#include "support/ui/UIClockScope.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(DeviceObject, ControlAddressKeepsTheFirstOfTheList)
{
    // Each input keeps only its text up to the first comma, so a leading comma leaves empty text,
    // and a null input stays null instead of becoming empty.
    const struct {
        QString in, out;
    } cases[] = {
        {"10.0.0.1,10.0.0.2", "10.0.0.1"}, {"10.0.0.1", "10.0.0.1"}, {",10.0.0.2", ""},
        {"", ""},                          {QString(), QString()},
    };
    DeviceObject d;
    for (const auto& c : cases) {
        d.setCtrl_ips(c.in);
        EXPECT_EQ(d.ctrl_ips(), c.out) << c.in.toStdString();
        // Null-ness is checked on its own because QString compares a null string and an empty one
        // as equal, so the line above cannot tell them apart.
        EXPECT_EQ(d.ctrl_ips().isNull(), c.out.isNull());
    }
    // Filling by key goes through the same setter; null becomes "".
    d.setValue(QStringLiteral("192.168.1.9:80,192.168.1.10"), QStringLiteral("ctrl_ips"));
    EXPECT_EQ(d.ctrl_ips(), "192.168.1.9:80");
    // A null variant stored under mac comes back as empty text, not null.
    d.setValue(QVariant::fromValue(nullptr), QStringLiteral("mac"));
    EXPECT_EQ(d.mac, "");
    d.setValue(QStringLiteral("Box"), QStringLiteral("name"));
    EXPECT_EQ(d.value(QStringLiteral("name")).toString(), "Box");
}

TEST(DeviceObject, ArchiveKeepsEveryField)
{
    // Every field gets a distinct value, so a dropped or swapped key shows up in the per-key
    // comparison below.
    DeviceObject box;
    box.setCtrl_ips(QStringLiteral("10.0.0.5:8080,10.0.0.6"));
    box.id = "i";
    box.mac = "m";
    box.name = QStringLiteral("客厅");
    box.smart_card_id = "s";
    box.user_id = "u";
    box.version = "v";
    box.superNetMac = "n";
    const auto back = RecordArchive::unarchive<DeviceObject>(RecordArchive::archive(box));
    ASSERT_TRUE(back);
    for (const QString& key : DeviceObject::staticMeta().archiveKeys)
        EXPECT_EQ(back->value(key), box.value(key)) << key.toStdString();
    // The stored control address was already cut at the comma by the setter, so the round trip
    // gives only its first entry.
    EXPECT_EQ(back->ctrl_ips(), "10.0.0.5:8080");
    // The loop compares every archive key; this pins the count at 8, the same as the eight fields
    // set on box above.
    EXPECT_EQ(DeviceObject::staticMeta().archiveKeys.size(), 8);
}

TEST(API, TheSharedInstanceKeepsTheSessionList)
{
    // One instance is returned on every call, and its device list is the very object
    // NetRequestComData shares, not a copy.
    API& api = API::shareAPI();
    EXPECT_EQ(&api, &API::shareAPI());
    EXPECT_EQ(&api.devices(), &NetRequestComData::shareComData().mutltiDevices());
    EXPECT_FALSE(api.isOpen()); // closed until the application becomes active
    EXPECT_EQ(api.config().basePort, 3300);
}

TEST(BoxAddress, OnlyDottedIPv4WithAnOptionalPort)
{
    // Each control-address string maps to the URL built for path /p, or to null where fromCtrlIps
    // refuses it.
    const struct {
        QString ctrlIps;
        const char* url; // null: refused
    } cases[] = {
        {"192.168.1.20", "http://192.168.1.20/p"},
        {"192.168.1.20:8080", "http://192.168.1.20:8080/p"},
        {"192.168.1.20:8080,10.0.0.1", "http://192.168.1.20:8080/p"},
        {"127.0.0.1:8320", "http://127.0.0.1:8320/p"}, // the announcement's sender decides
        {"223.255.255.254", "http://223.255.255.254/p"},
        // No box answers at the unspecified, broadcast or multicast addresses.
        {"0.0.0.0:1", nullptr},       {"0.1.2.3", nullptr},        {"255.255.255.255:65535", nullptr},
        {"224.0.0.1", nullptr},       {"239.255.255.250:3300", nullptr},
        {"192.168.1.256", nullptr},   {"192.168.1", nullptr},      {"192.168.1.2.3", nullptr},
        {"192.168.01.2", nullptr},    {"192.168.1.2:0", nullptr},  {"192.168.1.2:65536", nullptr},
        {"192.168.1.2:", nullptr},    {"192.168.1.2:+80", nullptr}, {" 192.168.1.2", nullptr},
        {"box.local", nullptr},       {"[::1]:80", nullptr},       {"192.168.1.2/x", nullptr},
        {"192.168.1.2@evil", nullptr}, {"192.168.1.2#f", nullptr},  {"", nullptr},
        {"١٢٣.1.1.1", nullptr},
    };
    for (const auto& c : cases) {
        const auto a = BoxAddress::fromCtrlIps(c.ctrlIps);
        // ASSERT stops the test at the first wrong acceptance or refusal and names the input, so
        // url() is never called on a refused address.
        ASSERT_EQ(a.has_value(), c.url != nullptr) << c.ctrlIps.toStdString();
        if (a) {
            EXPECT_EQ(a->url(QStringLiteral("/p")).toString(), QString::fromLatin1(c.url));
        }
    }
    const auto a = BoxAddress::fromCtrlIps(QStringLiteral("10.0.0.1:81"));
    EXPECT_EQ(a->url(QStringLiteral("/api/n32_b/get_play_state"), QStringLiteral("wait_reply=1")).toString(),
              "http://10.0.0.1:81/api/n32_b/get_play_state?wait_reply=1");
}

TEST(AliveAnnouncement, OwnAddressAndSender)
{
    // Fields not set here keep udptest::Box's defaults; id is the sender the announcement claims
    // and ctrlIps its control address.
    udptest::Box box;
    box.id = QStringLiteral("192.168.1.30");
    box.ctrlIps = QStringLiteral("192.168.1.30:8320");
    const QVariantMap root = XMLParser::parse(udptest::announcement(box)).tree;
    const QHostAddress boxAddress(QStringLiteral("192.168.1.30"));

    EXPECT_TRUE(AliveAnnouncement::accept(root, boxAddress, QStringLiteral("192.168.1.2")));
    // No own address known: nothing counts as the tablet's own.
    EXPECT_TRUE(AliveAnnouncement::accept(root, boxAddress, QString()));
    EXPECT_TRUE(AliveAnnouncement::accept(root, QHostAddress(QStringLiteral("::ffff:192.168.1.30")), QString()));
    // The tablet's own announcement.
    EXPECT_FALSE(AliveAnnouncement::accept(root, boxAddress, QStringLiteral("192.168.1.30")));
    // Sent by someone else in the box's name.
    EXPECT_FALSE(AliveAnnouncement::accept(root, QHostAddress(QStringLiteral("192.168.1.31")), QString()));
    // A null sender address never matches the id, so the announcement is refused.
    EXPECT_FALSE(AliveAnnouncement::accept(root, QHostAddress(), QString()));

    // On success accept returns a record holding the announcement's mac, its control-address text
    // as sent and its name.
    const auto a = AliveAnnouncement::accept(root, boxAddress, QString());
    EXPECT_EQ(a->mac, box.mac);
    EXPECT_EQ(a->ctrlIps, "192.168.1.30:8320");
    EXPECT_EQ(a->name, box.name);
}

TEST(AliveAnnouncement, TheTabletsOwnAddressIsComparedAsAnAddress)
{
    // The id names the sender; the same host written another way is still the tablet.
    const struct {
        const char* own;
        const char* id;
        bool accepted;
    } rows[] = {
        {"127.0.0.1", "127.0.0.1", false},
        {"127.0.0.1", "127.1", false},
        {"127.0.0.1", "127.000.000.001", false},
        {"192.168.1.30", "192.168.1.30", false},
        {"192.168.1.30", "3232235806", false}, // 192.168.1.30 as one number
        {"192.168.1.2", "192.168.1.30", true},
        {"", "127.1", true},
    };
    // Each row makes the sender the id parsed as an address and the control address that sender's
    // text, so only the comparison with the own address decides. The own address must match
    // whatever form the id is written in, and an empty own address accepts even loopback.
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.own) + " / " + r.id);
        const QHostAddress sender(QString::fromLatin1(r.id));
        udptest::Box box;
        box.id = QString::fromLatin1(r.id);
        box.ctrlIps = sender.toString();
        const QVariantMap root = XMLParser::parse(udptest::announcement(box)).tree;
        EXPECT_EQ(AliveAnnouncement::accept(root, sender, QString::fromLatin1(r.own)).has_value(), r.accepted);
    }
}

TEST(AliveAnnouncement, ControlAddressesABoxMayName)
{
    // The tablet's network broadcast is 192.168.1.255. Each control address is checked both from a
    // LAN sender and from a sender on this host.
    const QHostAddress lan(QStringLiteral("192.168.1.30"));
    const QHostAddress loopback = QHostAddress::LocalHost;
    const QList<QHostAddress> broadcasts{QHostAddress(QStringLiteral("192.168.1.255"))};
    const struct {
        const char* ctrlIps;
        QHostAddress sender;
        bool accepted;
    } rows[] = {
        {"192.168.1.40:8320", lan, true},
        {"127.0.0.1:8320", lan, false}, // a box elsewhere naming the tablet itself
        {"127.8.9.10", lan, false},
        {"127.0.0.1:8320", loopback, true}, // a box on this host
        {"127.8.9.10", loopback, true},
        {"192.168.1.40:8320", loopback, true},
        {"0.0.0.0:8320", loopback, false},
        {"0.0.0.0:8320", lan, false},
        {"255.255.255.255", lan, false},
        {"192.168.1.255", lan, false}, // the broadcast address of the tablet's network
        {"192.168.2.255", lan, true},  // a host elsewhere may end in 255
        {"224.0.0.1", lan, false},
        {"239.255.255.250:3300", loopback, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.ctrlIps) + " from " + r.sender.toString().toStdString());
        udptest::Box box;
        box.id = r.sender.toString();
        box.ctrlIps = QString::fromLatin1(r.ctrlIps);
        const QVariantMap root = XMLParser::parse(udptest::announcement(box)).tree;
        // No own address is given, so only the sender and the control-address rules decide.
        const auto a = AliveAnnouncement::accept(root, r.sender, QString(), broadcasts);
        EXPECT_EQ(a.has_value(), r.accepted);
    }
}

TEST(AliveAnnouncement, ValuesOfTheWrongKindCountAsAbsent)
{
    // An attribute and a child element of one name become a list.
    const QVariantMap root = XMLParser::parse(
        "<m><h c=\"alive_req\"/><b><d type=\"stb\" id=\"127.0.0.1\" mac=\"x\" ctrl_ips=\"127.0.0.1\">"
        "<mac/></d></b></m>").tree;
    // The mac attribute and the empty mac child merge into a list, which accept treats as no mac,
    // so the announcement is dropped.
    EXPECT_FALSE(AliveAnnouncement::accept(root, QHostAddress::LocalHost, QString()));
    const QVariantMap root2 = XMLParser::parse(
        "<m><h c=\"alive_req\"><c/></h><b><d type=\"stb\" id=\"127.0.0.1\" mac=\"x\" ctrl_ips=\"127.0.0.1\"/>"
        "</b></m>").tree;
    // Here the header's c attribute and its c child merge the same way, so the header counts as
    // absent.
    EXPECT_FALSE(AliveAnnouncement::accept(root2, QHostAddress::LocalHost, QString()));
    // A document element holding plain text instead of a map is refused as well.
    EXPECT_FALSE(AliveAnnouncement::accept({{"m", "text"}}, QHostAddress::LocalHost, QString()));
}

TEST(MultiObject, AgesOutTwentyToTwentyOneSecondsAfterItsLastRefresh)
{
    // On the UI clock, moved by hand: no real second passes.
    const struct {
        const char* what;
        double refreshAt; // seconds after creation; < 0: never refreshed
        double goneAfter; // seconds after creation (or after the refresh)
    } cases[] = {
        {"never refreshed", -1, 20.0},
        {"refreshed between two ticks", 5.5, 20.5},
        {"refreshed just after a tick", 7.001, 20.999},
        {"refreshed just before a tick", 7.999, 20.001},
    };
    // Ticks fall on whole seconds from creation and the first comes at once. After the count is
    // reset to 20 the entry goes on the 21st tick. For example, refreshed at 5.5 s, ticks at 6 to
    // 25 s count down and the one at 26 s removes it, which is 20.5 s after the refresh. Never
    // refreshed, it goes at 20 s.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh clock for each case, so every case starts at time zero.
        UIClockScope clock;
        auto entry = std::make_shared<MultiObject>();
        QList<MultiObjectPtr> list{entry};
        int completions = 0;
        entry->setCompletion([&](MultiObject* aged) {
            ++completions;
            EXPECT_EQ(aged, list.value(0).get());
            list.clear(); // drops the last reference from inside the tick
        });
        std::weak_ptr<MultiObject> watch = entry;
        // Only list holds the entry now, so clearing it inside the completion drops the last
        // reference while the entry's own tick is running.
        entry.reset();
        UIClockScope::drain(); // the first tick comes at once
        if (c.refreshAt >= 0) {
            clock.advance(c.refreshAt);
            list.value(0)->refreshCount();
        }
        // Stop 1 ms short of the expected time, then cross it.
        clock.advance(c.goneAfter - 0.001);
        EXPECT_EQ(completions, 0) << "still listed just before";
        clock.advance(0.001);
        EXPECT_EQ(completions, 1) << "gone on time";
        // Work the tick left queued runs first; only after that must the entry be destroyed.
        UIClockScope::drain();
        EXPECT_TRUE(watch.expired());
        // Five more seconds bring no second completion for the removed entry.
        clock.advance(5);
        EXPECT_EQ(completions, 1);
    }
}

TEST(MultiObject, TheFirstTickComesAtOnce)
{
    // 20 ticks of 60000 ms: within the 5 s wait, only the immediate first tick can happen.
    MultiObject entry(20, 60000);
    EXPECT_EQ(entry.timeOut(), 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry.timeOut() != 20; }, 5000));
    EXPECT_EQ(entry.timeOut(), 19);
    EXPECT_TRUE(entry.isAgeing());
}

TEST(MultiObject, RefreshPutsTheCountBack)
{
    // Five ticks of 20 ms give a 100 ms lifetime. Refreshing every 40 ms, twice a tick, keeps the
    // count from ever running out.
    constexpr int ticks = 5, tickMs = 20;
    auto entry = std::make_shared<MultiObject>(ticks, tickMs);
    int completions = 0;
    entry->setCompletion([&](MultiObject*) { ++completions; });
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(tickMs * 2);
        entry->refreshCount();
        EXPECT_EQ(entry->timeOut(), ticks);
    }
    EXPECT_EQ(completions, 0);
    // Without refreshes the entry completes. After that it reports that it is not ageing and that
    // its count is 0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return completions == 1; }, 5000));
    EXPECT_FALSE(entry->isAgeing());
    EXPECT_EQ(entry->timeOut(), 0);
}

TEST(MultiObject, DestroyedBeforeItsFirstTick)
{
    int completions = 0;
    {
        // With zero ticks and destruction at the end of this scope, the pending first tick must
        // not call the destroyed entry's completion.
        auto entry = std::make_shared<MultiObject>(0, 10);
        entry->setCompletion([&](MultiObject*) { ++completions; });
    }
    QTest::qWait(50);
    EXPECT_EQ(completions, 0);
}

} // namespace
