// The secure store: one secret per account name. Backed by libsecret when a
// Secret Service answers; otherwise secrets live in memory only and are never
// written to disk in the clear.
#pragma once

#include <QString>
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
    // True when secrets outlive the process.
    virtual bool isPersistent() const = 0;
};

// In-memory store (the fallback, and the fake for tests).
std::unique_ptr<SecureStore> makeMemorySecureStore();
