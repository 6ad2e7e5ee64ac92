/*
 * Builds each record class's field lookup and implements key-value setting and reading on it.
 * RecordMeta indexes fields by name and adds aliases that point at declared fields. It mirrors
 * that index under UTF-8 keys, each with a late flag, for the document mapper.
 * BaseObject::setValue looks a key up, applies keyValueRule, and hands the result to the field's
 * setter.
 */
#include "model/BaseObject.h"

#include "platform/Safe.h"

RecordMeta::RecordMeta(QString className_, std::function<BaseObjectPtr()> make_,
                       QList<FieldInfo> fields_, QHash<QString, QString> aliases,
                       QStringList lateKeys_, QStringList archiveKeys_)
    : className(std::move(className_))
    , make(std::move(make_))
    , fields(std::move(fields_))
    , lateKeys(std::move(lateKeys_))
    , archiveKeys(std::move(archiveKeys_))
{
    m_index.reserve(fields.size() + aliases.size());
    for (qsizetype i = 0; i < fields.size(); ++i)
        m_index.insert(fields.at(i).name, i);
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it) {
        // An alias whose target is not in the index asserts in debug builds and is dropped
        // otherwise.
        const auto target = m_index.constFind(it.value());
        Q_ASSERT(target != m_index.cend());
        if (target != m_index.cend())
            m_index.insert(it.key(), target.value());
    }
    m_utf8Index.reserve(m_index.size());
    for (auto it = m_index.cbegin(); it != m_index.cend(); ++it)
        m_utf8Index.insert(it.key().toUtf8(), {it.value(), lateKeys.contains(it.key())});
}

const FieldInfo* RecordMeta::field(const QString& key) const
{
    const auto it = m_index.constFind(key);
    return it == m_index.cend() ? nullptr : &fields.at(it.value());
}

const FieldInfo* RecordMeta::field(std::string_view key, bool* late) const
{
    // fromRawData wraps the view's bytes without copying them, just for this lookup.
    const auto it = m_utf8Index.constFind(QByteArray::fromRawData(key.data(), qsizetype(key.size())));
    if (it == m_utf8Index.cend())
        return nullptr;
    if (late)
        *late = it->late;
    return &fields.at(it->index);
}

QVariant BaseObject::keyValueRule(const QVariant& value)
{
    // For example, a null becomes "" and the number 3 becomes "3".
    if (Safe::isNullObject(value))
        return QStringLiteral("");
    if (Safe::isNumber(value))
        return Safe::numberText(value);
    return value;
}

void BaseObject::setValue(const QVariant& value, const QString& key)
{
    if (const FieldInfo* f = meta().field(key))
        applyValue(*f, value);
}

void BaseObject::applyValue(const FieldInfo& field, const QVariant& value)
{
    setField(field, keyValueRule(value));
}

void BaseObject::setField(const FieldInfo& field, const QVariant& value)
{
    // A field without a setter ignores the value.
    if (field.set)
        field.set(*this, value);
}

QVariant BaseObject::value(const QString& key) const
{
    const FieldInfo* f = meta().field(key);
    return (f && f->get) ? f->get(*this) : QVariant();
}
