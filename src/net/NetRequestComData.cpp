/*
 * Keeps the session state: the user record and its token split between the user defaults and the
 * secure store, the favourites, a generated device identifier, the start-up advertisement and the
 * set-top box list. Stored values are read back from the stores on every call rather than cached,
 * and each setter synchronizes the defaults. Setting a non-empty advertisement position sends a
 * request through requestClient(); its reply leads to downloadAdImage, which fetches the picture,
 * recompresses it off the main thread and stores it. Late callbacks hold a weak copy of
 * Private::alive and do nothing once the session is destroyed.
 */
#include "net/NetRequestComData.h"

#include "model/Records.h"
#include "net/NetRequestClient.h"
#include "net/NetRequestUrlRequestAPITypeMap.h"
#include "net/RequestAPIType.h"
#include "platform/Geometry.h"
#include "platform/LogCategories.h"
#include "platform/MainQueue.h"
#include "platform/PeerPicture.h"
#include "platform/Safe.h"
#include "platform/SecureStore.h"
#include "platform/UserDefaults.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>

struct NetRequestComData::Private {
    UserDefaults& defaults;
    SecureStore& secureStore;
    QPointer<NetRequestClient> client;
    bool shared = false; // the process-wide session
    QString padAppStartAdString;
    QString adDownloadInFlight;
    QList<MultiObjectPtr> devices;
    DeviceObjectPtr selectedDevice;
    std::unique_ptr<HttpClient> imageClient;
    // Late callbacks check this before touching the session.
    std::shared_ptr<char> alive = std::make_shared<char>();

    Private(UserDefaults& defaults, SecureStore& secureStore) : defaults(defaults), secureStore(secureStore) {}
};

NetRequestComData& NetRequestComData::shareComData()
{
    // Made once and never deleted; only this instance has shared set, which makes requestClient
    // return the shared client.
    static NetRequestComData* data = [] {
        auto* made = new NetRequestComData(UserDefaults::standardUserDefaults(), SecureStore::shared());
        made->d->shared = true;
        return made;
    }();
    return *data;
}

NetRequestComData::NetRequestComData(UserDefaults& defaults, SecureStore& secureStore)
    : d(new Private(defaults, secureStore))
{
}

NetRequestComData::~NetRequestComData() = default;

NetRequestClient* NetRequestComData::requestClient() const
{
    if (d->shared)
        return &NetRequestClient::sharedClient();
    return d->client;
}

void NetRequestComData::setRequestClient(NetRequestClient* client) { d->client = client; }

void NetRequestComData::adoptRequestClient(NetRequestClient* client)
{
    // Only the first client made over a session is adopted; later ones leave the slot as it is,
    // while setRequestClient can still replace it.
    if (!d->client)
        d->client = client;
}

void NetRequestComData::clearRequestClient(NetRequestClient* client)
{
    if (d->client == client)
        d->client = nullptr;
}

// ---- user

UserObectPtr NetRequestComData::userObject() const
{
    const QByteArray archive = d->defaults.dataForKey(UserKey);
    if (archive.isEmpty())
        return nullptr;
    UserObectPtr user = RecordArchive::unarchiveUser(archive);
    if (!user)
        return nullptr;
    const std::optional<QString> token = d->secureStore.secretForAccount(TokenAccount);
    // A non-empty token from the secure store wins over any token inside the record and is copied
    // into the returned user.
    if (token && !token->isEmpty()) {
        user->token = *token;
    } else if (!user->token.isEmpty()) {
        // A record from an older version kept its token inside: move it to the secure
        // store and store the record again without it, but only once the token is
        // kept across restarts; until then the record keeps it.
        if (d->secureStore.isPersistent() && d->secureStore.setSecret(user->token, TokenAccount)) {
            d->defaults.setObject(RecordArchive::archiveUser(*user), UserKey);
            d->defaults.synchronize();
        }
    } else if (!token && !d->secureStore.isPersistent()) {
        // Stored in an earlier run whose token went with it: nobody is logged in.
        return nullptr;
    }
    // A record with an empty token is still returned when the store holds a secret for it or is
    // persistent; for example, a persistent store with no secret returns the user without a token.
    return user;
}

void NetRequestComData::setUserObject(const UserObectPtr& user)
{
    if (user) {
        // The whole record goes to the defaults; an empty token removes the secret only on a
        // persistent store, otherwise the empty token itself is stored as the secret.
        d->defaults.setObject(RecordArchive::archiveUser(*user), UserKey);
        // A store that forgets at exit keeps an empty token too, so that the record
        // reads as this run's.
        if (user->token.isEmpty() && d->secureStore.isPersistent())
            d->secureStore.removeSecretForAccount(TokenAccount);
        else
            d->secureStore.setSecret(user->token, TokenAccount);
    } else {
        d->defaults.removeObjectForKey(UserKey);
        d->secureStore.removeSecretForAccount(TokenAccount);
    }
    d->defaults.synchronize();
}

QString NetRequestComData::loggedInUserId() const
{
    const UserObectPtr user = userObject();
    return user ? user->id : QString();
}

bool NetRequestComData::collectsArrivedFor(const QString& userId)
{
    const QString now = loggedInUserId();
    // Trace: stored user "u1" with userId "u1" returns true; with nobody logged in the stored
    // favourites are removed and it returns false; with another user logged in it returns false
    // and leaves the list stored.
    if (!now.isEmpty() && now == userId)
        return true;
    if (now.isEmpty())
        setCollectsArray(nullptr);
    return false;
}

bool NetRequestComData::isLoggedIn() const
{
    const UserObectPtr user = userObject();
    return user && !user->id.isEmpty();
}

// ---- favourites

ItemList NetRequestComData::collectsArray() const
{
    const QByteArray archive = d->defaults.dataForKey(CollectsKey);
    if (archive.isEmpty())
        return {};
    return RecordArchive::unarchiveItems(archive).value_or(ItemList());
}

void NetRequestComData::setCollectsArray(ItemList* items)
{
    if (!items) {
        d->defaults.removeObjectForKey(CollectsKey);
    } else {
        // The caller's list is changed in place: null items and items whose video_type is not the
        // integer 1 are removed before archiving.
        items->removeIf([](const ItemObjectPtr& item) { return !item || Safe::integerValue(item->video_type) != 1; });
        d->defaults.setObject(RecordArchive::archiveItems(*items), CollectsKey);
    }
    d->defaults.synchronize();
}

// ---- identifiers

QString NetRequestComData::identifier()
{
    const QString stored = d->defaults.stringForKey(IdentifierKey);
    if (!stored.isEmpty())
        return stored;
    // UUID text without braces has 36 characters; upper-cased and without its four hyphens it is
    // 32 hex digits, so "IPAD" plus them is 36 and left(32) keeps "IPAD" and the first 28 digits.
    const QString hex = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().remove(u'-');
    const QString made = (QStringLiteral("IPAD") + hex).left(32);
    // Stored on the first call, so later calls and later runs return the same value.
    d->defaults.setObject(made, IdentifierKey);
    d->defaults.synchronize();
    return made;
}

QString NetRequestComData::uuid()
{
    const UserObectPtr user = userObject();
    if (user && !user->token.isEmpty())
        return user->id;
    return identifier();
}

// ---- start-up advertisement

QString NetRequestComData::padAppStartAdString() const { return d->padAppStartAdString; }

void NetRequestComData::setPadAppStartAdString(const QString& adPosId)
{
    d->padAppStartAdString = adPosId;
    if (adPosId.isEmpty())
        return;
    if (NetRequestUrlRequestAPITypeMap::urlForRequestAPIType(RequestAPITypeAdInfo, *this).isEmpty()) {
        qCInfo(lcNet, "start-up advertisement: no advertisement URL is known; not requested");
        return;
    }
    NetRequestClient* client = requestClient();
    if (!client)
        return;
    const QVariantMap arguments{
        {QStringLiteral("qvs_func"), QStringLiteral("get_ad_info_by_ad_pos")},
        {QStringLiteral("qvs_ad_pos_id"), adPosId},
    };
    std::weak_ptr<char> alive = d->alive;
    // Bound to the client as context, so destroying the client cancels the request; failures are
    // ignored.
    client->requestAPIType(
        RequestAPITypeAdInfo, arguments, client,
        [this, alive](const HttpOperationPtr&, const QVariant& result) {
            if (alive.expired())
                return;
            // Only the first advertisement counts, and only when its image_list holds a string url
            // at images[0].
            const auto ads = recordsOf<AdObject>(result);
            if (ads.isEmpty())
                return;
            const QVariant images = Safe::objectForKeyInSafe(ads.first()->image_list(), QStringLiteral("images"));
            const QVariant url = Safe::objectForKeyInSafe(Safe::objectAtIndexInSafe(images, 0), QStringLiteral("url"));
            if (!Safe::isString(url))
                return;
            downloadAdImage(url.toString());
        },
        [](const HttpOperationPtr&, const NetError&) {});
}

std::optional<QByteArray> NetRequestComData::adImageForStore(const QByteArray& downloaded)
{
    // Shown stretched over the window: decoded at most to the window's size.
    const QImage image = decodePeerPicture(downloaded, QSize(LandscapeScreenWidth, LandscapeScreenHeight),
                                           Qt::IgnoreAspectRatio);
    if (image.isNull())
        return std::nullopt;
    // Qualities are tried from 90 down to 30, and the first encoding of at most AdImageMaxBytes
    // (1048576 bytes) is returned; for example, 1.3 MB at 90 and 0.9 MB at 75 returns the 75 one.
    // If even 30 is too large, or saving fails, nothing is returned.
    for (int quality : {90, 75, 60, 45, 30}) {
        QByteArray jpeg;
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        if (!image.save(&out, "JPEG", quality))
            return std::nullopt;
        if (jpeg.size() <= AdImageMaxBytes)
            return jpeg;
    }
    return std::nullopt;
}

void NetRequestComData::downloadAdImage(const QString& urlText)
{
    // A picture stored at its full size by an earlier version is fetched again.
    const bool stored = urlText == d->defaults.stringForKey(AdImageFileKey)
        && d->defaults.dataForKey(AdImageDataKey).size() <= AdImageMaxBytes;
    // An empty URL, the stored URL whose picture is within the bound, or the URL already
    // downloading starts nothing.
    if (urlText.isEmpty() || stored || urlText == d->adDownloadInFlight)
        return;
    if (!HttpClient::sendableUrl(urlText))
        return;
    if (!d->imageClient) {
        d->imageClient = std::make_unique<HttpClient>(ResponseDecoder::Raw);
        d->imageClient->setMaximumReplyBytes(ReplyLimit::Image);
        d->imageClient->setRequestKind(RequestKind::Picture);
    }
    // Cleared on any reply or failure while the session lives, so a later call with the same URL
    // can try again.
    d->adDownloadInFlight = urlText;
    std::weak_ptr<char> alive = d->alive;
    d->imageClient->GET(
        urlText, {},
        [this, alive, urlText](const HttpOperationPtr& operation, const QVariant& body) {
            if (alive.expired())
                return;
            d->adDownloadInFlight.clear();
            // Only a reply with HTTP status 200 is stored.
            if (!operation || operation->statusCode() != 200)
                return;
            const QByteArray bytes = body.toByteArray();
            // Decoding and re-encoding the picture stays off the main thread.
            QThreadPool::globalInstance()->start([this, alive, urlText, bytes] {
                const std::optional<QByteArray> stored = adImageForStore(bytes);
                if (!stored)
                    return;
                queueOnMain([this, alive, urlText, jpeg = *stored] {
                    if (alive.expired())
                        return;
                    // The URL and the picture are written together, so the skip check above
                    // matches the picture that is stored.
                    d->defaults.setObject(urlText, AdImageFileKey);
                    d->defaults.setObject(jpeg, AdImageDataKey);
                    // The picture makes the file large: it is written off the main thread.
                    d->defaults.synchronizeInBackground();
                });
            });
        },
        [this, alive](const HttpOperationPtr&, const NetError&) {
            if (!alive.expired())
                d->adDownloadInFlight.clear();
        });
}

// ---- set-top boxes

QList<MultiObjectPtr>& NetRequestComData::mutltiDevices() { return d->devices; }

DeviceObjectPtr NetRequestComData::selectedDeviceObj() const { return d->selectedDevice; }

void NetRequestComData::setSelectedDeviceObj(const DeviceObjectPtr& device) { d->selectedDevice = device; }
