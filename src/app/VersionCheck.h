// The store version check: asks the store's lookup service for the newest
// version and compares it with the running one.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class HttpClient;

// Compares version strings in which runs of digits compare by their value
// ("3.10" is above "3.9"); other characters compare as text. -1, 0 or 1.
int compareVersions(const QString& a, const QString& b);

struct StoreRelease {
    QString version;      // the first result's "version"
    QString trackViewUrl; // its store page
    QString releaseNotes; // empty when missing or null
};

// What the store's JSON lookup reply says; nothing when it has no results or no version.
std::optional<StoreRelease> parseStoreLookup(const QByteArray& body);

class VersionCheck : public QObject {
    Q_OBJECT
public:
    // Lookup URL: the store lookup service's "lookup" path with "id" set to the store id.
    static QString lookupUrl();

    explicit VersionCheck(QObject* parent = nullptr);
    ~VersionCheck() override;

    // Starts the download in the background; finished() follows on the main thread
    // only when the store answered with a version.
    void start();

signals:
    void finished(const StoreRelease& release);

private:
    std::unique_ptr<HttpClient> m_http;
};
