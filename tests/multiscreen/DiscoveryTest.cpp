/*
 * Runs discovery end to end over loopback UDP. Each fixture test takes a run of free ports and
 * configures an API with short bind retries, a 100 ms hand-over and a 500 ms ageing span; it opens
 * the API and sends announcement datagrams from a local socket to the bound port. The API parses
 * datagrams, adds or refreshes entries in the shared devices list, and hands that list to the last
 * receiver set with setMultiCompletion. sendAndSettle follows each datagram with a marker
 * announcement and waits for the marker's entry and an empty parse queue, relying on loopback
 * delivering in order. The tests cover acceptance rules, ageing, port retry and giving up, log
 * levels, hand-over, the 64-box cap, floods, multicast and document types.
 */
#include "multiscreen/API.h"

#include "UdpTestSupport.h"
#include "support/LogCapture.h"
#include "support/ui/UIClockScope.h"

#include <QNetworkInterface>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace udptest;

namespace {

class Discovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A result of 0 means no run of free ports was found. Tests bind up to base+4 themselves,
        // so the ports after base must be free too.
        base = freePortRun(6);
        ASSERT_NE(base, 0);
        config.basePort = base;
        config.maxBindTries = 4;
        config.bindRetryMs = 30;
        config.handOverMs = 100;
        config.ageingTicks = 20;
        // 20 ticks of 25 ms give entries a 500 ms lifetime, so the tests that wait for entries to
        // age out stay short.
        config.ageingTickMs = 25;
        config.ownAddress = QString(); // no own address known
        config.localBroadcasts = QList<QHostAddress>{QHostAddress(QStringLiteral("192.0.2.255"))};
        ASSERT_TRUE(sender.bind(QHostAddress::LocalHost, 0));
    }

    API& start()
    {
        // The API is built here rather than in SetUp, so a test can change config before calling
        // start.
        api = std::make_unique<API>(devices, config);
        api->open();
        // Binding may complete only after open returns, as the retry test shows, so this waits for
        // it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return api->succeedBindPort(); }, 5000));
        return *api;
    }

    void send(const QByteArray& datagram, quint16 port = 0)
    {
        // Port 0 means the API's bound port; the whole datagram must go out in one write.
        ASSERT_EQ(sender.writeDatagram(datagram, QHostAddress::LocalHost, port ? port : api->boundPort()),
                  datagram.size());
    }

    // Linear search by mac; returns null when no entry has it.
    MultiObjectPtr find(const QString& mac) const
    {
        for (const auto& e : devices)
            if (e->mac == mac)
                return e;
        return nullptr;
    }

    // Sends a datagram, then an acceptable marker announcement, and waits until
    // both have been handled (datagrams on loopback arrive in order).
    void sendAndSettle(const QByteArray& datagram)
    {
        send(datagram);
        Box marker;
        marker.mac = QStringLiteral("marker-%1").arg(++markers);
        send(announcement(marker));
        // A unique marker mac means an old marker's refresh cannot satisfy the wait. The marker's
        // entry shows the earlier datagram was read, and a parse count of 0 shows its parse
        // finished. A refused datagram leaves nothing else to wait for.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return find(marker.mac) && api->pendingParseCount() == 0; }, 5000));
    }

    quint16 base = 0;
    int markers = 0;
    DiscoveryConfig config;
    QList<MultiObjectPtr> devices;
    std::unique_ptr<API> api;
    QUdpSocket sender;
};

TEST_F(Discovery, AcceptsAndDropsAnnouncements)
{
    start();
    const auto box = [](auto change) {
        Box b;
        change(b);
        return announcement(b);
    };
    // The name attribute holds raw GBK bytes under a GBK declaration; the case expects the listed
    // name as Unicode text.
    const QByteArray gbk = "<?xml version=\"1.0\" encoding=\"GBK\"?><m><h c=\"alive_req\"/><b>"
                           "<d type=\"stb\" id=\"127.0.0.1\" mac=\"gbk\" ctrl_ips=\"127.0.0.1\" "
                           "name=\"\xBF\xCD\xCC\xFC\"/></b></m>";
    const struct {
        const char* what;
        QByteArray datagram;
        QString mac;         // the entry that must (or must not) appear
        bool accepted;
        QString ctrlIps;     // when accepted
        QString name;
    } cases[] = {
        {"plain", box([](Box& b) { b.mac = "a1"; }), "a1", true, "127.0.0.1:8320", "Living room"},
        {"type in upper case", box([](Box& b) { b.mac = "a2"; b.type = "STB"; }), "a2", true,
         "127.0.0.1:8320", "Living room"},
        {"only the first control address", box([](Box& b) { b.mac = "a3"; b.ctrlIps = "10.1.2.3,10.1.2.4:80"; }),
         "a3", true, "10.1.2.3", "Living room"},
        {"GBK name", gbk, "gbk", true, "127.0.0.1", QStringLiteral("客厅")},
        {"no name", "<m><h c=\"alive_req\"/><b><d type=\"stb\" id=\"127.0.0.1\" mac=\"a4\" ctrl_ips=\"127.0.0.1\"/>"
                    "<x/></b><extra/></m>",
         "a4", true, "127.0.0.1", ""},
        {"other header", box([](Box& b) { b.mac = "d1"; b.header = "alive_res"; }), "d1", false, {}, {}},
        {"other device type", box([](Box& b) { b.mac = "d2"; b.type = "tv"; }), "d2", false, {}, {}},
        {"id names another sender", box([](Box& b) { b.mac = "d3"; b.id = "192.0.2.7"; }), "d3", false, {}, {}},
        {"no id", box([](Box& b) { b.mac = "d4"; b.id = "null"; }), "d4", false, {}, {}},
        {"control address is a name", box([](Box& b) { b.mac = "d5"; b.ctrlIps = "box.local:80"; }), "d5",
         false, {}, {}},
        {"control address with a path", box([](Box& b) { b.mac = "d6"; b.ctrlIps = "127.0.0.1/x?y"; }), "d6",
         false, {}, {}},
        {"control port not numeric", box([](Box& b) { b.mac = "d7"; b.ctrlIps = "127.0.0.1:http"; }), "d7",
         false, {}, {}},
        {"control address empty", box([](Box& b) { b.mac = "d8"; b.ctrlIps = ""; }), "d8", false, {}, {}},
        {"two d elements",
         "<m><h c=\"alive_req\"/><b><d type=\"stb\" id=\"127.0.0.1\" mac=\"d9\" ctrl_ips=\"127.0.0.1\"/>"
         "<d type=\"stb\" id=\"127.0.0.1\" mac=\"d9\" ctrl_ips=\"127.0.0.1\"/></b></m>",
         "d9", false, {}, {}},
        {"other document element", "<n><h c=\"alive_req\"/><b><d type=\"stb\" id=\"127.0.0.1\" mac=\"d10\" "
                                   "ctrl_ips=\"127.0.0.1\"/></b></n>",
         "d10", false, {}, {}},
        {"not XML", "d11 alive_req stb", "d11", false, {}, {}},
        {"control address multicast", box([](Box& b) { b.mac = "d12"; b.ctrlIps = "239.255.255.250:3300"; }),
         "d12", false, {}, {}},
        {"control address unspecified", box([](Box& b) { b.mac = "d13"; b.ctrlIps = "0.0.0.0:8320"; }), "d13",
         false, {}, {}},
        {"control address a broadcast of this host's networks",
         box([](Box& b) { b.mac = "d14"; b.ctrlIps = "192.0.2.255"; }), "d14", false, {}, {}},
        {"declares a document type",
         "<!DOCTYPE m><m><h c=\"alive_req\"/><b><d type=\"stb\" id=\"127.0.0.1\" mac=\"d15\" "
         "ctrl_ips=\"127.0.0.1\"/></b></m>",
         "d15", false, {}, {}},
    };
    // Cases run in turn on one API. Their macs are all distinct, so an entry left by one case
    // never satisfies another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sendAndSettle(c.datagram);
        const MultiObjectPtr e = find(c.mac);
        ASSERT_EQ(e != nullptr, c.accepted);
        if (e) {
            EXPECT_EQ(e->ctrl_ips(), c.ctrlIps);
            EXPECT_EQ(e->name, c.name);
        }
    }
    // A box without a mac leaves no entry at all.
    const qsizetype before = devices.size();
    sendAndSettle(box([](Box& b) { b.mac = ""; }));
    EXPECT_EQ(devices.size(), before + 1); // the marker only
}

TEST_F(Discovery, TheTabletsOwnAnnouncementIsDropped)
{
    // Other tests accept the default Box announcement from loopback. With loopback as the own
    // address, the same announcement counts as the tablet's own.
    config.ownAddress = QStringLiteral("127.0.0.1");
    start();
    send(announcement(Box()));
    // Nothing to wait for but the parse: give the loop time to read and parse it.
    QTest::qWait(300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return api->pendingParseCount() == 0; }, 5000));
    EXPECT_TRUE(devices.isEmpty());
}

TEST_F(Discovery, RefreshKeepsOneEntryUntilTheBoxFallsSilent)
{
    // Ageing runs on the UI clock, moved by hand: 20 ticks of 1 s.
    UIClockScope clock;
    // The fixture's 25 ms ticks are overridden so that clock.advance works in whole seconds.
    config.ageingTicks = 20;
    config.ageingTickMs = 1000;
    start();
    Box box;
    send(announcement(box));
    ASSERT_TRUE(QTest::qWaitFor([&] { return devices.size() == 1; }, 5000));
    const MultiObjectPtr first = devices.first();

    // Announcing every 3 s keeps the one entry.
    for (int i = 0; i < 8; ++i) {
        clock.advance(3);
        // Three seconds on, the count has dropped below 20; the next announcement must reset it to
        // 20 on the same entry.
        ASSERT_LT(first->timeOut(), 20);
        send(announcement(box));
        ASSERT_TRUE(QTest::qWaitFor([&] { return first->timeOut() == 20; }, 5000)) << "refreshed";
        ASSERT_EQ(devices.size(), 1);
        EXPECT_EQ(devices.first(), first);
    }
    // Another first control address is another box, announced at the same moment.
    box.ctrlIps = QStringLiteral("127.0.0.1:9999,127.0.0.1:8320");
    send(announcement(box));
    ASSERT_TRUE(QTest::qWaitFor([&] { return devices.size() == 2; }, 5000));

    // Silence: both are gone within 20 to 21 s of their last announcement.
    clock.advance(19.999);
    EXPECT_EQ(devices.size(), 2);
    clock.advance(1.001);
    EXPECT_TRUE(devices.isEmpty());
}

TEST_F(Discovery, RetriesTheNextPortWhileTheBaseIsHeld)
{
    // Holding base and base+1 exclusively forces two failed binds before base+2 succeeds.
    QUdpSocket held0, held1;
    ASSERT_TRUE(held0.bind(QHostAddress::AnyIPv4, base, QAbstractSocket::DontShareAddress));
    ASSERT_TRUE(held1.bind(QHostAddress::AnyIPv4, base + 1, QAbstractSocket::DontShareAddress));

    api = std::make_unique<API>(devices, config);
    api->open();
    EXPECT_TRUE(api->isOpen());
    EXPECT_FALSE(api->succeedBindPort()); // the retry waits without blocking
    ASSERT_TRUE(QTest::qWaitFor([&] { return api->succeedBindPort(); }, 5000));
    EXPECT_EQ(api->boundPort(), base + 2);
    send(announcement(Box()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return devices.size() == 1; }, 5000));

    // Open again after close starts at the base port.
    api->close();
    held0.close();
    api->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return api->succeedBindPort(); }, 5000));
    EXPECT_EQ(api->boundPort(), base);
}

TEST_F(Discovery, GivesUpAfterTheBoundOnTries)
{
    // All four allowed tries, base to base+3, fail.
    QUdpSocket held[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(held[i].bind(QHostAddress::AnyIPv4, quint16(base + i), QAbstractSocket::DontShareAddress));
    api = std::make_unique<API>(devices, config);
    api->open();
    // Giving up leaves the API closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !api->isOpen(); }, 5000));
    EXPECT_FALSE(api->succeedBindPort());
    // Nothing was bound beyond the bound.
    QUdpSocket next;
    EXPECT_TRUE(next.bind(QHostAddress::AnyIPv4, quint16(base + 4), QAbstractSocket::DontShareAddress));
    next.close();

    // Freeing base lets a new open succeed on its first try.
    held[0].close();
    api->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return api->succeedBindPort(); }, 5000));
    EXPECT_EQ(api->boundPort(), base);
}

// A second client finds the first ports busy: no warning while a later one binds.
TEST_F(Discovery, BusyPortsAreInformationUnlessNoneBinds)
{
    // Info messages are enabled for the discovery category so the busy-port lines can be captured.
    const LogRules rules(QStringLiteral("vexo.multiscreen.discovery.info=true"));
    const struct {
        const char* what;
        int held;
        bool binds;
    } cases[] = {
        {"the base port busy", 1, true},
        {"every port busy", 4, false},
    };
    ASSERT_EQ(config.maxBindTries, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<QUdpSocket>> held;
        for (int i = 0; i < c.held; ++i) {
            held.push_back(std::make_unique<QUdpSocket>());
            ASSERT_TRUE(held.back()->bind(QHostAddress::AnyIPv4, quint16(base + i), QAbstractSocket::DontShareAddress));
        }
        QStringList warnings;
        QStringList busy;
        LogCapture log([&](QtMsgType type, const char* category, const QString& text) {
            if (qstrcmp(category, "vexo.multiscreen.discovery") != 0)
                return false;
            if (type == QtWarningMsg)
                warnings << text;
            else if (type == QtInfoMsg && text.startsWith(QLatin1String("error===>>")))
                busy << text;
            return false;
        });
        api = std::make_unique<API>(devices, config);
        api->open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return api->succeedBindPort() || !api->isOpen(); }, 5000));
        EXPECT_EQ(api->succeedBindPort(), c.binds);
        // One info line per held port: 1 when only the base is busy, 4 when every try fails.
        EXPECT_EQ(busy.size(), c.held) << busy.join(u'\n').toStdString();
        for (const QString& line : busy)
            EXPECT_TRUE(line.contains(QLatin1String("The bound address is already in use"))) << line.toStdString();
        // A warning appears only when no port binds, and then exactly one.
        ASSERT_EQ(warnings.size(), c.binds ? 0 : 1) << warnings.join(u'\n').toStdString();
        if (!c.binds) {
            EXPECT_TRUE(warnings.first().contains(QLatin1String("error===>> The bound address is already in use")))
                << warnings.first().toStdString();
        }
        // This case's API is destroyed before its held sockets close at the end of the loop body.
        api.reset();
    }
}

TEST_F(Discovery, HandsTheListOverWhileOpenAndOnceAtClose)
{
    start();
    QObject first, second;
    int firstCalls = 0, secondCalls = 0;
    const QList<MultiObjectPtr>* handed = nullptr;
    api->setMultiCompletion(&first, [&](const QList<MultiObjectPtr>&) { ++firstCalls; });
    // Hand-over repeats every handOverMs while open, even with an empty list; two calls show it
    // repeats.
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstCalls >= 2; }, 5000));

    // The last receiver set is the only one called.
    api->setMultiCompletion(&second, [&](const QList<MultiObjectPtr>& list) {
        ++secondCalls;
        handed = &list;
    });
    const int firstSoFar = firstCalls;
    send(announcement(Box()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return devices.size() == 1 && secondCalls >= 2; }, 5000));
    EXPECT_EQ(firstCalls, firstSoFar);
    EXPECT_EQ(handed, &devices); // the shared list itself

    // Close: exactly one more call, the list kept, and no more calls after.
    const int beforeClose = secondCalls;
    api->close();
    // close calls the receiver once before it returns, with no event loop turn needed.
    EXPECT_EQ(secondCalls, beforeClose + 1);
    EXPECT_EQ(devices.size(), 1);
    // Three periods with no further call show the periodic hand-over has stopped.
    QTest::qWait(3 * config.handOverMs);
    EXPECT_EQ(secondCalls, beforeClose + 1);
    EXPECT_FALSE(api->isOpen());

    // The entry still ages out while closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return devices.isEmpty(); }, 10000));
}

TEST_F(Discovery, ADestroyedReceiverIsNeverCalled)
{
    start();
    // The receiver is deleted by the test itself; the API must not call it afterwards.
    auto* receiver = new QObject;
    int calls = 0;
    api->setMultiCompletion(receiver, [&](const QList<MultiObjectPtr>&) { ++calls; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls >= 1; }, 5000));
    delete receiver;
    const int before = calls;
    QTest::qWait(3 * config.handOverMs);
    // Closing, which otherwise makes one last call, must not call the destroyed receiver either.
    api->close();
    EXPECT_EQ(calls, before);
}

TEST_F(Discovery, TheListHoldsAtMost64Boxes)
{
    config.ageingTicks = 100; // 2.5 s
    start();
    for (int i = 0; i < 64; ++i) {
        Box b;
        b.mac = macOf(i);
        send(announcement(b));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return devices.size() == 64; }, 5000));

    // Further boxes are dropped while the list is full...
    const auto extrasListed = [&] {
        int n = 0;
        for (int i = 64; i < 70; ++i)
            n += find(macOf(i)) != nullptr;
        return n;
    };
    // Five rounds 40 ms apart stay well within the 2.5 s lifetime, so no extra may be listed while
    // the list is full. The size check allows for entries that have already aged out.
    for (int round = 0; round < 5; ++round) {
        for (int i = 64; i < 70; ++i) {
            Box b;
            b.mac = macOf(i);
            send(announcement(b));
        }
        QTest::qWait(40);
        EXPECT_LE(devices.size(), 64);
        if (devices.size() == 64) {
            EXPECT_EQ(extrasListed(), 0);
        }
    }
    // ...and come in once the first ones have aged out.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (int i = 64; i < 70; ++i) {
                Box b;
                b.mac = macOf(i);
                send(announcement(b));
            }
            return extrasListed() == 6;
        },
        10000));
}

TEST_F(Discovery, AFloodLeavesDiscoveryWorking)
{
    start();
    // A valid announcement padded with 9000 spaces before the b element, large but still
    // well-formed.
    QByteArray big = announcement(Box());
    big.insert(big.indexOf("<b>"), QByteArray(9000, ' '));
    // 20000 datagrams cycle through a truncated fragment, the padded announcement and
    // announcements from 500 distinct macs.
    for (int i = 0; i < 20000; ++i) {
        Box b;
        b.mac = macOf(i % 500);
        const QByteArray datagram = i % 3 == 0 ? QByteArray("<m><h") : i % 3 == 1 ? big : announcement(b);
        sender.writeDatagram(datagram, QHostAddress::LocalHost, api->boundPort());
        // Running the event loop every 1000 sends lets the API read and parse during the flood.
        // The parse count must never exceed maxPendingParses.
        if (i % 1000 == 0)
            QCoreApplication::processEvents();
        EXPECT_LE(api->pendingParseCount(), config.maxPendingParses);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return api->pendingParseCount() == 0; }, 20000));
    // The 64-box cap holds even with 500 distinct macs announced.
    EXPECT_LE(devices.size(), 64);

    // Still listening: once the flood's boxes age out a new one is listed.
    Box late;
    late.mac = QStringLiteral("late");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            send(announcement(late));
            return find(late.mac) != nullptr;
        },
        10000));
}

TEST_F(Discovery, ReceivesTheMulticastGroupOnLoopback)
{
    // When several loopback interfaces exist, the last one found is used.
    QNetworkInterface lo;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
        if (i.flags() & QNetworkInterface::IsLoopBack)
            lo = i;
    ASSERT_TRUE(lo.isValid());

    // Sent on the loopback interface and kept on this host (TTL 0).
    QUdpSocket mc;
    ASSERT_TRUE(mc.bind(QHostAddress::LocalHost, 0));
    mc.setMulticastInterface(lo);
    mc.setSocketOption(QAbstractSocket::MulticastTtlOption, 0);
    mc.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);

    // First a listener of our own: where it hears nothing, this host does not
    // deliver multicast on loopback at all.
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::ShareAddress));
    // The test is skipped rather than failed where this host cannot join the group on loopback.
    if (!probe.joinMulticastGroup(config.multicastGroup, lo))
        GTEST_SKIP() << "this host cannot join a group on the loopback interface";
    const bool probeHears = QTest::qWaitFor(
        [&] {
            mc.writeDatagram("probe", config.multicastGroup, probe.localPort());
            return probe.hasPendingDatagrams();
        },
        2000);
    if (!probeHears)
        GTEST_SKIP() << "this host does not deliver multicast on the loopback interface";

    // The host can: discovery must join the group and hear it.
    config.joinInterface = lo;
    start();
    EXPECT_TRUE(api->joinedMulticastGroup());
    Box b;
    b.mac = QStringLiteral("multicast");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            mc.writeDatagram(announcement(b), config.multicastGroup, api->boundPort());
            return find(b.mac) != nullptr;
        },
        5000));
}

TEST_F(Discovery, ADocumentTypeIsDroppedBeforeItTakesAParseSlot)
{
    // One parse at a time: a datagram in the parser makes the next one a flood.
    config.maxPendingParses = 1;
    start();
    Box typed;
    typed.mac = QStringLiteral("typed");
    QByteArray withType = announcement(typed);
    // A DOCTYPE with an internal entity is inserted before the m element.
    withType.insert(withType.indexOf("<m>"), "<!DOCTYPE m [<!ENTITY e \"x\">]>\n");
    Box plain;
    plain.mac = QStringLiteral("plain");
    // Both wait in the socket when it is read.
    send(withType);
    send(announcement(plain));
    // With one slot, plain is listed only if typed was turned away without holding the slot; typed
    // itself must never be listed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(plain.mac) != nullptr; }, 5000));
    EXPECT_EQ(find(typed.mac), nullptr);
}

} // namespace
