// libsecret pulls in GLib, whose headers use "signals" as a name: include it
// before any Qt header.
#include <libsecret/secret.h>

#include "platform/LogCategories.h"
#include "platform/SecureStore.h"

#include "platform/Settings.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <chrono>
#include <future>
#include <thread>

namespace {

// Holds secrets in a hash for the life of the object; setting an account again replaces its
// secret, and setSecret always reports success.
class MemorySecureStore final : public SecureStore {
public:
    std::optional<QString> secretForAccount(const QString& account) override
    {
        const auto it = m_secrets.constFind(account);
        if (it == m_secrets.constEnd())
            return std::nullopt;
        return *it;
    }
    bool setSecret(const QString& secret, const QString& account) override
    {
        m_secrets.insert(account, secret);
        return true;
    }
    void removeSecretForAccount(const QString& account) override { m_secrets.remove(account); }
    bool isPersistent() const override { return false; }
    // Not part of SecureStore; LibsecretSecureStore calls it to learn whether any unsaved secret
    // remains.
    bool isEmpty() const { return m_secrets.isEmpty(); }

private:
    QHash<QString, QString> m_secrets;
};

const SecretSchema* tokenSchema()
{
    // Built once on the first call and never freed, so the pointer stays valid for every libsecret
    // call; the {} initialiser leaves the other attribute entries zeroed, which ends the attribute
    // list after "account".
    static const SecretSchema* schema = [] {
        auto* s = new SecretSchema{};
        s->name = "tv.vexo.hd.Token";
        s->flags = SECRET_SCHEMA_NONE;
        s->attributes[0] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return schema;
}

// Takes ownership of error and frees it; a null error gives an empty message, as in setSecret when
// the store fails without setting one.
QString takeMessage(GError* error)
{
    const QString text = error ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    return text;
}

// Keeps secrets in the Secret Service. A secret it fails to store is kept in
// memory for the rest of the run, so the session goes on working; while it
// holds one, the store does not count as persistent.
class LibsecretSecureStore final : public SecureStore {
public:
    std::optional<QString> secretForAccount(const QString& account) override
    {
        // An unsaved copy is checked first, so a secret that failed to store shadows whatever the
        // service still holds for that account.
        if (auto kept = m_unsaved.secretForAccount(account))
            return kept;
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(tokenSchema(), nullptr, &error, "account",
                                                    account.toUtf8().constData(), nullptr);
        // A failed lookup reads as no secret, the same as an absent one; only the log tells them
        // apart.
        if (error) {
            qCWarning(lcSecrets, "secure store: lookup failed: %s", qPrintable(takeMessage(error)));
            return std::nullopt;
        }
        if (!secret)
            return std::nullopt;
        const QString value = QString::fromUtf8(secret);
        secret_password_free(secret);
        return value;
    }

    bool setSecret(const QString& secret, const QString& account) override
    {
        GError* error = nullptr;
        const QByteArray label = QStringLiteral("Vexo HD: %1").arg(account).toUtf8();
        const gboolean ok = secret_password_store_sync(tokenSchema(), SECRET_COLLECTION_DEFAULT,
                                                       label.constData(), secret.toUtf8().constData(),
                                                       nullptr, &error, "account",
                                                       account.toUtf8().constData(), nullptr);
        // On failure the secret stays usable from memory, and isPersistent reads false until a
        // later store for that account succeeds or the account is removed.
        if (!ok || error) {
            qCWarning(lcSecrets, "secure store: store failed, kept in memory: %s", qPrintable(takeMessage(error)));
            m_unsaved.setSecret(secret, account);
            return false;
        }
        // Dropping the memory copy lets lookups reach the service again and may make the store
        // persistent once more.
        m_unsaved.removeSecretForAccount(account);
        return true;
    }

    void removeSecretForAccount(const QString& account) override
    {
        // The memory copy goes first, so the secret is gone from this process even when the
        // service fails to clear it.
        m_unsaved.removeSecretForAccount(account);
        GError* error = nullptr;
        secret_password_clear_sync(tokenSchema(), nullptr, &error, "account",
                                   account.toUtf8().constData(), nullptr);
        if (error)
            qCWarning(lcSecrets, "secure store: remove failed: %s", qPrintable(takeMessage(error)));
    }

    bool isPersistent() const override { return m_unsaved.isEmpty(); }

private:
    MemorySecureStore m_unsaved;
};

} // namespace

std::unique_ptr<SecureStore> makeMemorySecureStore() { return std::make_unique<MemorySecureStore>(); }

std::unique_ptr<SecureStore> makeLibsecretSecureStore() { return std::make_unique<LibsecretSecureStore>(); }

SecureStore& SecureStore::shared()
{
    // The backend is chosen once per process, on the first call, which may wait up to the probe
    // time-out; the store is never deleted.
    static SecureStore* store = [] {
        const bool useLibsecret = SecureStoreSelection::chooseForEnvironment() == SecureStoreSelection::Backend::Libsecret;
        qCDebug(lcSecrets, "secure store: %s", useLibsecret ? "Secret Service" : "memory only");
        return useLibsecret ? makeLibsecretSecureStore().release() : makeMemorySecureStore().release();
    }();
    return *store;
}

namespace SecureStoreSelection {

Backend choose(const QString& forced, const QString& busAddress, const QString& runtimeDir,
               const std::function<bool(int)>& probe, int timeoutMs)
{
    // Only "memory", trimmed and in any letter case (" Memory " too), forces a backend; any other
    // forced value falls through to detection.
    if (forced.trimmed().compare(QLatin1String("memory"), Qt::CaseInsensitive) == 0)
        return Backend::Memory;
    // Without a session bus libsecret would try to launch one.
    const bool haveBus = !busAddress.isEmpty()
        || (!runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus")));
    // An empty probe function gives memory as well, rather than being called.
    if (!haveBus || !probe)
        return Backend::Memory;
    return probe(timeoutMs) ? Backend::Libsecret : Backend::Memory;
}

Backend chooseForEnvironment()
{
    return choose(Settings::secureStore(), qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                  qEnvironmentVariable("XDG_RUNTIME_DIR"), probeSecretService);
}

bool answersWithin(std::function<bool()> check, int timeoutMs)
{
    // The thread may outlive this call (a service that never answers): it owns
    // its state and is detached.
    auto promise = std::make_shared<std::promise<bool>>();
    // The promise and check are owned by the thread, so a detached thread that finishes after a
    // time-out still has valid state; its late set_value goes to a future nobody reads.
    std::future<bool> answer = promise->get_future();
    try {
        std::thread([promise, check = std::move(check)] {
            bool ok = false;
            // An exception from check counts as false instead of escaping the detached thread.
            try {
                ok = check();
            } catch (...) {
            }
            promise->set_value(ok);
        }).detach();
    } catch (const std::system_error&) {
        // A thread that cannot be started reads as no answer.
        return false;
    }
    if (answer.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready)
        return false;
    return answer.get();
}

bool probeSecretService(int timeoutMs)
{
    return answersWithin([] {
        GError* error = nullptr;
        // Any account name serves, since a missing item is still an answer; a found one is freed,
        // and only an error counts as no service.
        gchar* found = secret_password_lookup_sync(tokenSchema(), nullptr, &error, "account",
                                                   "vexo-probe", nullptr);
        if (found)
            secret_password_free(found);
        if (error) {
            qCDebug(lcSecrets, "secure store: no Secret Service: %s", qPrintable(takeMessage(error)));
            return false;
        }
        return true;
    }, timeoutMs);
}

} // namespace SecureStoreSelection
