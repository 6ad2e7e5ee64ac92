#include "app/StorageNotice.h"

#include "platform/PrivateFile.h"
#include "uikit/AlertView.h"

#include <QCoreApplication>
#include <QPointer>

void StorageNotice::showWhenFoldersRefused(QObject* owner)
{
    QPointer<QObject> alive(owner);
    // A refusal may come on a pool thread: the alert is made on the main one.
    whenFolderRefused([alive] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive] {
                if (!alive)
                    return;
                auto* alert = new AlertView(Title, Message, nullptr, Button);
                alert->setObjectName(QStringLiteral("storageNotice"));
                alert->show();
            },
            Qt::QueuedConnection);
    });
}
