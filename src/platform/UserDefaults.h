// The user-defaults store: a small key-value file under XDG_CONFIG_HOME
// (QStandardPaths::AppConfigLocation). Values are of the property-list kinds:
// QString, QByteArray, numbers, bool, and lists (QVariantList, QStringList) and
// maps (QVariantMap) of them; other values are not stored. Writes go to disk on
// synchronize(), atomically, for the owner only (see PrivateFile.h). In a folder
// refused there, the file is neither read nor written: the values stay in memory.
// Main thread only: work on other threads queues its writes to the main thread
// (only the file itself may be written on a pool thread).
// A file that is damaged or of an unknown format reads as empty and is replaced
// on the next synchronize().
#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class UserDefaults {
public:
    // The store of this user, made on first use.
    static UserDefaults& standardUserDefaults();

    // A store in the given file (tests use a temporary path). Reads it when present.
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();

    QVariant objectForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;   // empty when absent or not text
    QByteArray dataForKey(const QString& key) const;  // empty when absent or not data
    void setObject(const QVariant& value, const QString& key); // an invalid value removes the key
    void removeObjectForKey(const QString& key);
    // Writes the store to disk (atomically). Returns false when the file cannot be written.
    bool synchronize();
    // The same on a pool thread, for a large store: the values are taken
    // now, the file is written later. A write never replaces the file of a
    // later one; synchronize() waits for a write in progress.
    void synchronizeInBackground();

    QString filePath() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The library folder (XDG_DATA_HOME/<app>), made when missing; empty when it is
// refused (makePrivateDirectory).
QString libraryDirectory();
// The cache folder (XDG_CACHE_HOME/<app>), made when missing; empty when it is refused.
QString cacheDirectory();
