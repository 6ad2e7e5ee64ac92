// A stand-in for one run of the client in the session tests: it runs the given
// commands in order over the client's own session data (the shared session,
// the user-defaults file and the secure store picked for this environment, as
// the client picks them) and prints one line per result. Exit status 2 on a
// command it does not know.
//
//   backend                  "backend: libsecret" or "backend: memory"
//   wait-service MS          "service: up" once the Secret Service answers, "service: down" after MS
//   login PHONE PASSWORD     logs in with the CMS: "login: accepted", "login: refused" or "login: failed"
//   user                     "user: ID TOKEN" ("-" for an empty token), or "user: none"
//   logout                   forgets the user and the favourites, as a confirmed logout does
//   old-record ID TOKEN      stores the user record as an older version did, the token inside
//   secret ACCOUNT           "secret: VALUE" or "secret: none", from the secure store
//   set-secret ACCOUNT VALUE "set: ok" or "set: failed"
//   remove-secret ACCOUNT
//   defaults-file            "defaults-file: PATH"
#include "app/AppSettings.h"
#include "model/Records.h"
#include "model/RecordArchive.h"
#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "net/RequestAPIType.h"
#include "platform/SecureStore.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QThread>

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

void say(const QString& line) { out() << line << Qt::endl; }

QString login(const QString& phone, const QString& password)
{
    QString outcome = QStringLiteral("failed");
    QEventLoop loop;
    NetRequestClient::sharedClient().requestAPIType(
        RequestAPITypeLogin,
        {{QStringLiteral("qvs_func"), QStringLiteral("check_mobile_user_v2")},
         {QStringLiteral("qvs_phone_number"), phone},
         {QStringLiteral("qvs_password"), password}}, nullptr,
        [&](const HttpOperationPtr&, const QVariant& result) {
            outcome = recordOf<UserObect>(result) ? QStringLiteral("accepted") : QStringLiteral("refused");
            loop.quit();
        },
        [&](const HttpOperationPtr&, const NetError&) { loop.quit(); });
    loop.exec();
    return outcome;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(AppSettings::ApplicationName));

    QStringList args = app.arguments().mid(1);
    auto take = [&]() { return args.isEmpty() ? QString() : args.takeFirst(); };
    NetRequestComData& session = NetRequestComData::shareComData();

    while (!args.isEmpty()) {
        const QString command = take();
        if (command == u"backend") {
            say(SecureStore::shared().isPersistent() ? "backend: libsecret" : "backend: memory");
        } else if (command == u"wait-service") {
            QDeadlineTimer deadline(take().toInt());
            bool up = false;
            while (!(up = SecureStoreSelection::probeSecretService(SecureStoreSelection::ProbeTimeoutMs))
                   && !deadline.hasExpired())
                QThread::msleep(50);
            say(up ? "service: up" : "service: down");
        } else if (command == u"login") {
            const QString phone = take();
            say("login: " + login(phone, take()));
        } else if (command == u"user") {
            const UserObectPtr user = session.userObject();
            say(user ? QStringLiteral("user: %1 %2").arg(user->id, user->token.isEmpty() ? "-" : user->token)
                     : QStringLiteral("user: none"));
        } else if (command == u"logout") {
            session.setUserObject(nullptr);
            session.setCollectsArray(nullptr);
        } else if (command == u"old-record") {
            UserObect user;
            user.id = take();
            user.token = take();
            UserDefaults& defaults = UserDefaults::standardUserDefaults();
            defaults.setObject(RecordArchive::archiveRecord(user, {"id", "reason", "state", "token", "name"}),
                               NetRequestComData::UserKey);
            defaults.synchronize();
        } else if (command == u"secret") {
            const auto secret = SecureStore::shared().secretForAccount(take());
            say("secret: " + secret.value_or(QStringLiteral("none")));
        } else if (command == u"set-secret") {
            const QString account = take();
            say(SecureStore::shared().setSecret(take(), account) ? "set: ok" : "set: failed");
        } else if (command == u"remove-secret") {
            SecureStore::shared().removeSecretForAccount(take());
        } else if (command == u"defaults-file") {
            say("defaults-file: " + UserDefaults::standardUserDefaults().filePath());
        } else {
            say("unknown command: " + command);
            return 2;
        }
    }
    return 0;
}
