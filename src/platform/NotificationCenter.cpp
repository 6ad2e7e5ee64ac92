#include "platform/NotificationCenter.h"

#include <QPointer>

struct NotificationCenter::Entry {
    QPointer<QObject> owner;
    QString name;
    Handler handler;
};

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() { qDeleteAll(m_entries); }

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

void NotificationCenter::addObserver(QObject* owner, const QString& name, Handler handler)
{
    if (!owner || !handler)
        return;
    m_entries.append(new Entry{owner, name, std::move(handler)});
}

void NotificationCenter::removeObserver(QObject* owner, const QString& name)
{
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        Entry* e = m_entries.at(i);
        if (e->owner == owner && (name.isNull() || e->name == name)) {
            m_entries.removeAt(i);
            delete e;
        }
    }
}

void NotificationCenter::postNotificationName(const QString& name, const QVariant& object)
{
    // Observers may add or remove observers while handling: work on a snapshot
    // of the matching entries and skip any that went away meanwhile.
    QList<Entry*> matching;
    for (Entry* e : std::as_const(m_entries))
        if (e->name == name)
            matching.append(e);
    for (Entry* e : matching) {
        if (!m_entries.contains(e))
            continue;
        if (!e->owner) {
            m_entries.removeAll(e);
            delete e;
            continue;
        }
        Handler h = e->handler; // the entry may be removed by its own handler
        h(object);
    }
}
