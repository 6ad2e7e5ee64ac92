/*
 * Compares version strings and reads the store's lookup reply. start sends a GET with the store
 * id, and parseStoreLookup takes the first result's version, page URL and notes. finished is
 * emitted only when a non-empty version string is present; network errors are ignored.
 * compareVersions is a standalone comparison in natural order.
 */
#include "app/VersionCheck.h"

#include "platform/Safe.h"
#include "platform/HttpClient.h"
#include "app/AppSettings.h"

#include <QJsonDocument>

int compareVersions(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    // Walks both strings together, consuming digit runs whole and any other character one at a
    // time.
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Compare digit runs by value: strip leading zeros, then length, then text.
            QStringView ra = QStringView(a).mid(i, ei - i);
            QStringView rb = QStringView(b).mid(j, ej - j);
            // Leading zeros are stripped but the last digit is kept, so "007" equals "7" and "0"
            // stays "0".
            while (ra.size() > 1 && ra.front() == u'0')
                ra = ra.mid(1);
            while (rb.size() > 1 && rb.front() == u'0')
                rb = rb.mid(1);
            // With the zeros gone, the longer run is the bigger number, so "10" beats "9". Runs of
            // equal length compare as text, which for digits is numeric order.
            if (ra.size() != rb.size())
                return ra.size() < rb.size() ? -1 : 1;
            if (const int c = ra.compare(rb); c != 0)
                return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        // Non-digits, or a digit against a non-digit, compare by UTF-16 code unit.
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // A string that is a prefix of the other is the smaller one: "3.1" against "3.1.2" gives -1.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

std::optional<StoreRelease> parseStoreLookup(const QByteArray& body)
{
    const QVariant reply = QJsonDocument::fromJson(body).toVariant();
    // The path read is results[0], and the version is taken from there; an empty version counts as
    // missing.
    const QVariant first = Safe::objectAtIndexInSafe(Safe::objectForKeyInSafe(reply, "results"), 0);
    const QVariant version = Safe::objectForKeyInSafe(first, "version");
    if (!Safe::isString(version) || version.toString().isEmpty())
        return std::nullopt;
    StoreRelease release;
    release.version = version.toString();
    const QVariant url = Safe::objectForKeyInSafe(first, "trackViewUrl");
    // A non-string trackViewUrl becomes a null QString, while missing or non-string notes become
    // an empty, non-null one.
    release.trackViewUrl = Safe::isString(url) ? url.toString() : QString();
    const QVariant notes = Safe::objectForKeyInSafe(first, "releaseNotes");
    release.releaseNotes = Safe::isString(notes) ? notes.toString() : QString("");
    return release;
}

QString VersionCheck::lookupUrl()
{
    return AppSettings::storeLookupUrl();
}

VersionCheck::VersionCheck(QObject* parent) : QObject(parent), m_http(new HttpClient(ResponseDecoder::Raw))
{
    // The reply is capped at ReplyLimit::Small and arrives raw, to be parsed by parseStoreLookup.
    m_http->setMaximumReplyBytes(ReplyLimit::Small);
}

VersionCheck::~VersionCheck() = default;

void VersionCheck::start()
{
    const QVariantMap query{{QStringLiteral("id"), AppSettings::storeId()}};
    m_http->GET(
        lookupUrl(), query,
        [this](const HttpOperationPtr&, const QVariant& body) {
            // A reply without a version, like a failure, emits nothing.
            if (const auto release = parseStoreLookup(body.toByteArray()))
                emit finished(*release);
        },
        [](const HttpOperationPtr&, const NetError&) {});
}
