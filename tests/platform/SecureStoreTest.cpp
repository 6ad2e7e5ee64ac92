/*
 * Tests the secret store and how its backend is chosen, using only their public interface. The
 * memory store is exercised directly, keyed by account. The shared store is only checked for being
 * non-persistent, because the test main forces the memory backend. Backend choice is tested by
 * giving SecureStoreSelection::choose four inputs: a forced setting, a bus address, a runtime
 * folder that does or does not hold a file named bus, and a probe lambda that counts its calls and
 * records the timeout it was given. answersWithin is tested with checks that answer, refuse,
 * throw, or hang past the limit.
 */
#include "platform/SecureStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

using SecureStoreSelection::Backend;

TEST(SecureStore, MemoryStoreKeepsOneSecretPerAccount)
{
    auto store = makeMemorySecureStore();
    // A new memory store reports itself as not persistent and holds nothing for an account that
    // was never set.
    EXPECT_FALSE(store->isPersistent());
    EXPECT_FALSE(store->secretForAccount("13800000000").has_value());

    EXPECT_TRUE(store->setSecret("tok-1", "13800000000"));
    // A non-ASCII secret comes back as the same QString, with no loss through any encoding step.
    EXPECT_TRUE(store->setSecret(QString::fromUtf8("令牌"), "other"));
    EXPECT_EQ(store->secretForAccount("13800000000"), QString("tok-1"));
    // Setting a second secret for the same account replaces the first rather than keeping both,
    // and leaves the other account's secret as it was.
    EXPECT_TRUE(store->setSecret("tok-2", "13800000000"));
    EXPECT_EQ(store->secretForAccount("13800000000"), QString("tok-2"));
    EXPECT_EQ(store->secretForAccount("other"), QString::fromUtf8("令牌"));

    // An empty secret is a secret; removing is per account.
    EXPECT_TRUE(store->setSecret("", "empty"));
    // secretForAccount returns an optional, so an empty but present value is told apart from an
    // absent one by comparing with QString("") rather than testing has_value.
    EXPECT_EQ(store->secretForAccount("empty"), QString(""));
    store->removeSecretForAccount("13800000000");
    EXPECT_FALSE(store->secretForAccount("13800000000").has_value());
    EXPECT_TRUE(store->secretForAccount("other").has_value());
    // Removing an account that holds no secret must simply complete; nothing is checked
    // afterwards.
    store->removeSecretForAccount("never-stored");
}

TEST(SecureStore, SharedStoreIsMemoryWhenForced)
{
    // The test main sets VEXO_SECURE_STORE=memory.
    EXPECT_FALSE(SecureStore::shared().isPersistent());
    EXPECT_EQ(SecureStoreSelection::chooseForEnvironment(), Backend::Memory);
}

// One row of the backend-choice table: forced is the setting as typed, bus is the session bus
// address, serviceAnswers is what the probe returns, and probed is whether choose must call the
// probe exactly once.
struct SelectionCase {
    const char* name;
    QString forced;
    QString bus;
    bool runtimeBus;      // XDG_RUNTIME_DIR holds a "bus" socket
    bool serviceAnswers;
    Backend expected;
    bool probed;
};

TEST(SecureStore, SelectionAsksTheServiceOnlyWhenABusExists)
{
    // withBus gets an empty file named bus below, so choose sees a runtime bus socket there;
    // withoutBus stays empty.
    QTemporaryDir withBus, withoutBus;
    ASSERT_TRUE(withBus.isValid() && withoutBus.isValid());
    QFile bus(withBus.filePath("bus"));
    ASSERT_TRUE(bus.open(QIODevice::WriteOnly));
    bus.close();

    const QString address = "unix:path=/run/user/1000/bus";
    // Reading the rows: a forced memory setting, trimmed and matched regardless of case, wins
    // without probing. With neither a bus address nor a runtime bus, Memory is chosen without
    // probing. Otherwise the probe decides. An unrecognised setting such as keychain falls back to
    // that automatic path.
    const QList<SelectionCase> cases = {
        {"forced memory", "memory", address, true, true, Backend::Memory, false},
        {"forced, any case", " Memory ", address, false, true, Backend::Memory, false},
        {"no bus at all", "", "", false, true, Backend::Memory, false},
        {"bus address, service answers", "", address, false, true, Backend::Libsecret, true},
        {"bus address, no service", "", address, false, false, Backend::Memory, true},
        {"runtime bus socket", "", "", true, true, Backend::Libsecret, true},
        {"unknown setting means automatic", "keychain", address, false, true, Backend::Libsecret, true},
    };
    for (const auto& c : cases) {
        int probes = 0;
        int askedTimeout = -1;
        // The probe lambda counts its calls so each row can assert whether choose consulted the
        // service, and it keeps the timeout so the test can check it equals ProbeTimeoutMs.
        const Backend got = SecureStoreSelection::choose(
            c.forced, c.bus, c.runtimeBus ? withBus.path() : withoutBus.path(),
            [&](int timeoutMs) {
                ++probes;
                askedTimeout = timeoutMs;
                return c.serviceAnswers;
            });
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(probes, c.probed ? 1 : 0) << c.name;
        if (c.probed) {
            EXPECT_EQ(askedTimeout, SecureStoreSelection::ProbeTimeoutMs) << c.name;
        }
    }
}

TEST(SecureStore, ProbeDoesNotWaitForAServiceThatHangs)
{
    // answersWithin is true only when the check returns true in time; a false return and a thrown
    // exception both count as no answer.
    EXPECT_TRUE(SecureStoreSelection::answersWithin([] { return true; }, 5000));
    EXPECT_FALSE(SecureStoreSelection::answersWithin([] { return false; }, 5000));
    EXPECT_FALSE(SecureStoreSelection::answersWithin([]() -> bool { throw std::runtime_error("x"); }, 5000));

    // The check is still blocked when answersWithin gives up on it.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // The flags are held by shared_ptr and captured by value, because the check is still running
    // on another thread after answersWithin returns and this frame may be gone by the time it
    // finishes.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(SecureStoreSelection::answersWithin([release, ended] {
        while (!*release)
            QThread::msleep(5);
        *ended = true;
        return true;
    }, 50));
    // ended still being false shows that answersWithin returned after its 50 ms limit without
    // waiting for the check.
    EXPECT_FALSE(*ended);
    *release = true;
    // Once released, the check finishes on its own thread; qWaitFor keeps processing events until
    // ended is true or 5 s pass.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended->load(); }, 5000));
}

// The Secret Service itself, over a private session bus: SecretServiceTest.cpp.

} // namespace
