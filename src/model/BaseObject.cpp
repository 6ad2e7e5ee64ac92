#include "model/BaseObject.h"

#include "Common/Safe.h"

const FieldInfo* RecordMeta::field(const QString& name) const
{
    for (const FieldInfo& f : fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

void BaseObject::setValue(const QVariant& value, const QString& key)
{
    const FieldInfo* f = meta().field(key);
    if (!f || !f->set)
        return;
    if (Safe::isNullObject(value))
        f->set(*this, QString(""));
    else if (Safe::isNumber(value))
        f->set(*this, Safe::numberText(value));
    else
        f->set(*this, value);
}

QVariant BaseObject::value(const QString& key) const
{
    const FieldInfo* f = meta().field(key);
    return (f && f->get) ? f->get(*this) : QVariant();
}
