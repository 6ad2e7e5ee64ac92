// The secure store: one secret per account name. Backed by libsecret when a
// Secret Service answers; otherwise secrets live in memory only and are never
// written to disk in the clear.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class SecureStore {
public:
    virtual ~SecureStore() = default;

    // The process-wide store. VEXO_SECURE_STORE=memory forces the in-memory one.
    // Never blocks start-up: the Secret Service is asked with a short time-out.
    static SecureStore& shared();

    virtual std::optional<QString> secretForAccount(const QString& account) = 0;
    virtual bool setSecret(const QString& secret, const QString& account) = 0;
    virtual void removeSecretForAccount(const QString& account) = 0;
    // True when secrets outlive the process; false while a secret that could
    // not be written is kept in memory only.
    virtual bool isPersistent() const = 0;
};

// In-memory store (the fallback, and the fake for tests).
std::unique_ptr<SecureStore> makeMemorySecureStore();
// The libsecret store (schema "tv.vexo.hd.Token", attribute "account"). Use it
// only after SecureStoreSelection has found a Secret Service.
std::unique_ptr<SecureStore> makeLibsecretSecureStore();

// How shared() picks its backend, apart so that tests can drive it.
namespace SecureStoreSelection {

enum class Backend { Memory, Libsecret };

// Long enough for a service that answers on a busy machine (a first answer
// takes a connection and a session), short enough not to hold up start-up.
inline constexpr int ProbeTimeoutMs = 2000;

// forced: VEXO_SECURE_STORE ("memory" forces memory). A session bus exists when
// busAddress (DBUS_SESSION_BUS_ADDRESS) is set or runtimeDir (XDG_RUNTIME_DIR)
// holds a "bus" socket. Only then is probe asked, with timeoutMs; libsecret is
// chosen when it answers true.
Backend choose(const QString& forced, const QString& busAddress, const QString& runtimeDir,
               const std::function<bool(int timeoutMs)>& probe, int timeoutMs = ProbeTimeoutMs);

// choose() on this process's environment with the real probe.
Backend chooseForEnvironment();

// Runs check on a thread of its own and waits at most timeoutMs for it. False
// when it returns false or does not return in time (it is then left to finish
// on its own, and its result is dropped).
bool answersWithin(std::function<bool()> check, int timeoutMs);

// Asks the Secret Service once (a lookup of an absent item), at most timeoutMs.
bool probeSecretService(int timeoutMs);

} // namespace SecureStoreSelection
