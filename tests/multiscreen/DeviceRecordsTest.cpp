#include "model/MultiObject.h"
#include "model/RecordArchive.h"
#include "multiscreen/API.h"
#include "net/NetRequestComData.h"
#include "multiscreen/AliveAnnouncement.h"
#include "multiscreen/BoxAddress.h"
#include "net/XMLParser.h"

#include "UdpTestSupport.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(DeviceObject, ControlAddressKeepsTheFirstOfTheList)
{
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
        EXPECT_EQ(d.ctrl_ips().isNull(), c.out.isNull());
    }
    // Filling by key goes through the same setter; null becomes "".
    d.setValue(QStringLiteral("192.168.1.9:80,192.168.1.10"), QStringLiteral("ctrl_ips"));
    EXPECT_EQ(d.ctrl_ips(), "192.168.1.9:80");
    d.setValue(QVariant::fromValue(nullptr), QStringLiteral("mac"));
    EXPECT_EQ(d.mac, "");
    d.setValue(QStringLiteral("Box"), QStringLiteral("name"));
    EXPECT_EQ(d.value(QStringLiteral("name")).toString(), "Box");
}

TEST(DeviceObject, ArchiveKeepsEveryField)
{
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
    EXPECT_EQ(back->ctrl_ips(), "10.0.0.5:8080");
    EXPECT_EQ(DeviceObject::staticMeta().archiveKeys.size(), 8);
}

TEST(API, TheSharedInstanceKeepsTheSessionList)
{
    API& api = API::shareAPI();
    EXPECT_EQ(&api, &API::shareAPI());
    EXPECT_EQ(&api.devices(), &NetRequestComData::shareComData().mutltiDevices());
    EXPECT_FALSE(api.isOpen()); // closed until the application becomes active
    EXPECT_EQ(api.config().basePort, 3300);
}

TEST(BoxAddress, OnlyDottedIPv4WithAnOptionalPort)
{
    const struct {
        QString ctrlIps;
        const char* url; // null: refused
    } cases[] = {
        {"192.168.1.20", "http://192.168.1.20/p"},
        {"192.168.1.20:8080", "http://192.168.1.20:8080/p"},
        {"192.168.1.20:8080,10.0.0.1", "http://192.168.1.20:8080/p"},
        {"0.0.0.0:1", "http://0.0.0.0:1/p"},
        {"255.255.255.255:65535", "http://255.255.255.255:65535/p"},
        {"192.168.1.256", nullptr},   {"192.168.1", nullptr},      {"192.168.1.2.3", nullptr},
        {"192.168.01.2", nullptr},    {"192.168.1.2:0", nullptr},  {"192.168.1.2:65536", nullptr},
        {"192.168.1.2:", nullptr},    {"192.168.1.2:+80", nullptr}, {" 192.168.1.2", nullptr},
        {"box.local", nullptr},       {"[::1]:80", nullptr},       {"192.168.1.2/x", nullptr},
        {"192.168.1.2@evil", nullptr}, {"192.168.1.2#f", nullptr},  {"", nullptr},
        {"١٢٣.1.1.1", nullptr},
    };
    for (const auto& c : cases) {
        const auto a = BoxAddress::fromCtrlIps(c.ctrlIps);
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
    EXPECT_FALSE(AliveAnnouncement::accept(root, QHostAddress(), QString()));

    const auto a = AliveAnnouncement::accept(root, boxAddress, QString());
    EXPECT_EQ(a->mac, box.mac);
    EXPECT_EQ(a->ctrlIps, "192.168.1.30:8320");
    EXPECT_EQ(a->name, box.name);
}

TEST(AliveAnnouncement, ValuesOfTheWrongKindCountAsAbsent)
{
    // An attribute and a child element of one name become a list.
    const QVariantMap root = XMLParser::parse(
        "<m><h c=\"alive_req\"/><b><d type=\"stb\" id=\"127.0.0.1\" mac=\"x\" ctrl_ips=\"127.0.0.1\">"
        "<mac/></d></b></m>").tree;
    EXPECT_FALSE(AliveAnnouncement::accept(root, QHostAddress::LocalHost, QString()));
    const QVariantMap root2 = XMLParser::parse(
        "<m><h c=\"alive_req\"><c/></h><b><d type=\"stb\" id=\"127.0.0.1\" mac=\"x\" ctrl_ips=\"127.0.0.1\"/>"
        "</b></m>").tree;
    EXPECT_FALSE(AliveAnnouncement::accept(root2, QHostAddress::LocalHost, QString()));
    EXPECT_FALSE(AliveAnnouncement::accept({{"m", "text"}}, QHostAddress::LocalHost, QString()));
}

TEST(MultiObject, AgesOutAfterItsCountOfTicks)
{
    constexpr int ticks = 10, tickMs = 20;
    QElapsedTimer clock;
    clock.start();
    auto entry = std::make_shared<MultiObject>(ticks, tickMs);
    QList<MultiObjectPtr> list{entry};
    int completions = 0;
    entry->setCompletion([&](MultiObject* aged) {
        ++completions;
        EXPECT_EQ(aged, list.value(0).get());
        list.clear(); // drops the last reference from inside the tick
    });
    std::weak_ptr<MultiObject> watch = entry;
    entry.reset();

    ASSERT_TRUE(QTest::qWaitFor([&] { return completions == 1; }, 5000));
    EXPECT_GE(clock.elapsed(), ticks * tickMs - tickMs);
    EXPECT_TRUE(watch.expired());
    QTest::qWait(5 * tickMs);
    EXPECT_EQ(completions, 1);
}

TEST(MultiObject, TheFirstTickComesAtOnce)
{
    MultiObject entry(20, 60000);
    EXPECT_EQ(entry.timeOut(), 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry.timeOut() != 20; }, 5000));
    EXPECT_EQ(entry.timeOut(), 19);
    EXPECT_TRUE(entry.isAgeing());
}

TEST(MultiObject, RefreshPutsTheCountBack)
{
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return completions == 1; }, 5000));
    EXPECT_FALSE(entry->isAgeing());
    EXPECT_EQ(entry->timeOut(), 0);
}

TEST(MultiObject, DestroyedBeforeItsFirstTick)
{
    int completions = 0;
    {
        auto entry = std::make_shared<MultiObject>(0, 10);
        entry->setCompletion([&](MultiObject*) { ++completions; });
    }
    QTest::qWait(50);
    EXPECT_EQ(completions, 0);
}

} // namespace
