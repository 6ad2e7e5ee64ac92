// The per-type parse of CMS replies (net/ReplyParser.h) over the shared session data.

#include "model/Records.h"
#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "net/ReplyParser.h"
#include "platform/JsonValue.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Adapts the shared session to the parser's ReplySession, so a parse writes learnt URLs,
// favourites, the user and the advertisement position straight into NetRequestComData.
class ComDataSession final : public ReplySession {
public:
    explicit ComDataSession(NetRequestComData& data) : m_data(data) {}

    // A learnt URL is kept when the HTTP client would send it (spaces are dropped when it is sent).
    void setLearntUrl(Url which, const QString& url) override
    {
        // The check runs on a space-stripped copy, as send strips spaces, but the stored URL keeps
        // them; a URL that fails the check leaves the field as it was.
        if (HttpClient::sendableUrl(QString(url).remove(u' ')))
            field(which) = url;
    }
    QList<ItemObjectPtr> collectsArray() override { return m_data.collectsArray(); }
    void setCollectsArray(QList<ItemObjectPtr>* items) override { m_data.setCollectsArray(items); }
    UserObectPtr userObject() override { return m_data.userObject(); }
    void setUserObject(const UserObectPtr& user) override { m_data.setUserObject(user); }
    void setPadAppStartAdString(const QString& adPosId) override { m_data.setPadAppStartAdString(adPosId); }

private:
    QString& field(Url which)
    {
        switch (which) {
        case Url::homePageOrCategoryUrl: return m_data.homePageOrCategoryUrl;
        case Url::EPGEntranceUrl: return m_data.EPGEntranceUrl;
        case Url::n50: return m_data.n50;
        case Url::collectAndHistroyUrl: return m_data.collectAndHistroyUrl;
        case Url::zanVideoUrl: return m_data.zanVideoUrl;
        case Url::hotWordUrl: return m_data.hotWordUrl;
        case Url::checkUpdateUrl: return m_data.checkUpdateUrl;
        case Url::checkValidUrl: return m_data.checkValidUrl;
        case Url::adValidUrl: return m_data.adValidUrl;
        case Url::n3_a_a: return m_data.n3_a_a;
        case Url::n3_a_d: return m_data.n3_a_d;
        case Url::n3_a_g: return m_data.n3_a_g;
        }
        // Every enumerator returns above, so only a value outside the enumeration reaches here.
        Q_UNREACHABLE();
    }

    NetRequestComData& m_data;
};

} // namespace

QVariant NetRequestClient::getObjectsResultByRequestAPIType(RequestAPIType type, const JsonDocument& reply)
{
    ComDataSession session(m_comData);
    // The last argument converts the document to a variant only if the parser calls it.
    return ReplyParser::parse(type, reply.root(), session, [&reply] { return JsonReader::toVariant(reply); });
}

QVariant NetRequestClient::getObjectsResultByRequestAPIType(RequestAPIType type, const QVariant& reply)
{
    // A tree takes the same road as a reply: back to JSON text, read into a document.
    const QByteArray text =
        QJsonDocument(QJsonArray{QJsonValue::fromVariant(reply)}).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only an array or an object, so the tree is wrapped in a one-element
    // array and element 0 is read back; a failed read or lookup gives a null result.
    const JsonReader::Result read = JsonReader::read(text);
    if (read.outcome != JsonReader::Outcome::Document)
        return {};
    JsonValue value;
    if (simdjson::dom::array(read.document->root()).at(0).get(value) != simdjson::SUCCESS)
        return {};
    ComDataSession session(m_comData);
    // Here the reply the parser asks for as a variant is the original tree itself.
    return ReplyParser::parse(type, value, session, [&reply] { return reply; });
}
