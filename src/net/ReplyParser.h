// What each CMS reply becomes, read from its parsed JSON document straight into
// records, and what it teaches the session on the way. Trees (QVariantMap) are
// built only where the result is a dictionary or the reply itself.
#pragma once

#include "model/ItemObject.h"
#include "model/UserObect.h"
#include "net/RequestAPIType.h"
#include "platform/JsonReader.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

// Where the replies leave what they teach: learnt URLs, the favourites, the user and
// the start-up advertisement's position (NetRequestComData in the client).
class ReplySession {
public:
    enum class Url {
        homePageOrCategoryUrl,
        EPGEntranceUrl,
        n50,
        collectAndHistroyUrl,
        zanVideoUrl,
        hotWordUrl,
        checkUpdateUrl,
        checkValidUrl,
        adValidUrl,
        n3_a_a,
        n3_a_d,
        n3_a_g,
    };

    virtual ~ReplySession() = default;
    // Every string a reply gives for a URL; the session keeps those it can use.
    virtual void setLearntUrl(Url which, const QString& url) = 0;
    virtual QList<ItemObjectPtr> collectsArray() = 0;
    // Null removes the stored favourites; else drops from *items what is not kept, then stores it.
    virtual void setCollectsArray(QList<ItemObjectPtr>* items) = 0;
    virtual UserObectPtr userObject() = 0;
    virtual void setUserObject(const UserObectPtr& user) = 0;
    virtual void setPadAppStartAdString(const QString& adPosId) = 0;
};

namespace ReplyParser {

// The result of a reply of the given type: a record list (RecordList), one record
// (BaseObjectPtr), a dictionary, nil, or for the types that pass it through the
// reply itself, which replyItself() gives. Never throws: a reply whose shape ends
// the parse (a plain lookup into something that is not a dictionary, a null where
// records are expected, ...) yields nil, keeping what it taught the session before.
QVariant parse(RequestAPIType type, const JsonValue& reply, ReplySession& session,
               const std::function<QVariant()>& replyItself);

} // namespace ReplyParser
