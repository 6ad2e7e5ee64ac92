// The shared session data: CMS URLs learnt from replies, the logged-in user,
// the favourites, the device identifier, the start-up advertisement image for
// the next launch, the announced set-top boxes and the chosen one.
//
// The user, the favourites, the identifier and the advertisement image persist
// in the user defaults; the user's token lives in the secure store.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class UserDefaults;
class SecureStore;
class HttpClient;
class UserObect;
class ItemObject;
class DeviceObject;
class MultiObject;
class NetRequestClient;

using UserObectPtr = std::shared_ptr<UserObect>;
using ItemObjectPtr = std::shared_ptr<ItemObject>;
using DeviceObjectPtr = std::shared_ptr<DeviceObject>;
using MultiObjectPtr = std::shared_ptr<MultiObject>;
using ItemList = QList<ItemObjectPtr>;

class NetRequestComData {
public:
    static NetRequestComData& shareComData();

    // A session over the given stores (tests make two over one store to check persistence).
    NetRequestComData(UserDefaults& defaults, SecureStore& secureStore);
    ~NetRequestComData();
    NetRequestComData(const NetRequestComData&) = delete;
    NetRequestComData& operator=(const NetRequestComData&) = delete;

    // Learnt CMS URLs, empty until a reply supplies them.
    QString homePageOrCategoryUrl, EPGEntranceUrl, collectAndHistroyUrl, zanVideoUrl, hotWordUrl,
        checkUpdateUrl, checkValidUrl, adValidUrl, n50, n3_a_a, n3_a_d, n3_a_g;
    // Never filled by any reply.
    QString devicesListUrl, scoreUrl, authorizeUrl;

    // A new record read from the store on every call; null when nothing is stored.
    UserObectPtr userObject() const;
    void setUserObject(const UserObectPtr& user);
    bool isLoggedIn() const; // the stored user's id is not empty

    // A new list read from the store on every call; empty when nothing is stored.
    ItemList collectsArray() const;
    // Drops from *items itself every item whose video_type is not 1, then stores it.
    // Null removes the stored list.
    void setCollectsArray(ItemList* items);
    // The id of the logged-in user; empty when nobody is.
    QString loggedInUserId() const;
    // A favourites list asked for by userId has arrived and was stored. True when that user
    // is still the one logged in; otherwise the list is not kept for anybody: after a
    // logout the stored list is removed again (a new user's own list must be asked for).
    bool collectsArrivedFor(const QString& userId);

    QString identifier();
    QString uuid();

    QString padAppStartAdString() const;
    // Stores the position and, when it is not empty and the advertisement URL is
    // known, requests the advertisement. An unknown URL asks for nothing: its
    // prerequisite is the entry list, whose parse comes here again.
    void setPadAppStartAdString(const QString& adPosId);

    // The announced set-top boxes, in the order of first announcement (main thread).
    QList<MultiObjectPtr>& mutltiDevices();
    DeviceObjectPtr selectedDeviceObj() const;
    void setSelectedDeviceObj(const DeviceObjectPtr& device);

    // The client that sends the session's own requests (the advertisement): for the
    // shared session always the shared client; for another, the first client made
    // over it (later ones, such as a private client with a raw decoder, never take
    // over), or the one set. Null when there is none.
    NetRequestClient* requestClient() const;
    void setRequestClient(NetRequestClient* client);
    // Called by each client made over the session, and when it goes.
    void adoptRequestClient(NetRequestClient* client);
    void clearRequestClient(NetRequestClient* client);

    // Account of the user's token in the secure store.
    static inline const QString TokenAccount = QStringLiteral("vexo-hd.user-token");

    // Stored keys.
    static inline const QString UserKey = QStringLiteral("__saveUserObject__");
    static inline const QString CollectsKey = QStringLiteral("collectsArray");
    static inline const QString IdentifierKey = QStringLiteral("DeviceIdentifier");
    static inline const QString AdImageFileKey = QStringLiteral("APP_AD_IMAGE_FILE");
    static inline const QString AdImageDataKey = QStringLiteral("APP_AD_IMAGE_DATA");

    // The stored advertisement picture's bound.
    static constexpr qint64 AdImageMaxBytes = 1024 * 1024;
    // A downloaded advertisement picture as it is stored: scaled down to the window
    // (it is shown stretched over the window, so nothing visible is lost) and
    // JPEG-compressed to at most AdImageMaxBytes. Nothing when the bytes are not a
    // picture decodePeerPicture (platform/PeerPicture.h) takes, or it does not fit.
    static std::optional<QByteArray> adImageForStore(const QByteArray& downloaded);

private:
    void downloadAdImage(const QString& url);

    struct Private;
    std::unique_ptr<Private> d;
};
