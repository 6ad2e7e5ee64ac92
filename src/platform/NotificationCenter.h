// Process-wide notifications by name ("ReloadCollectDataNotification" and the
// like). Main thread only. An observer is tied to a QObject owner and removed
// when the owner is destroyed.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QVariant& object)>;

    static NotificationCenter& defaultCenter();

    void addObserver(QObject* owner, const QString& name, Handler handler);
    // Calls owner's method at each post of name while owner lives.
    template <class T>
    void addObserver(T* owner, const QString& name, void (T::*method)())
    {
        addObserver(owner, name, [owner, method](const QVariant&) { (owner->*method)(); });
    }
    void removeObserver(QObject* owner, const QString& name = QString());
    // Calls every observer of name, in the order they were added, synchronously.
    void postNotificationName(const QString& name, const QVariant& object = QVariant());

private:
    struct Entry;
    QList<Entry*> m_entries;
    ~NotificationCenter() override;
    NotificationCenter();
};

inline const QString ReloadCollectDataNotification = QStringLiteral("ReloadCollectDataNotification");
