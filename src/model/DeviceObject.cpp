#include "model/DeviceObject.h"

#include <QStringList>

namespace {

QString textOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(u',');
    return v.toString();
}

FieldInfo stringField(const char* name, QString DeviceObject::*member)
{
    FieldInfo f;
    f.name = QString::fromLatin1(name);
    f.kind = FieldKind::String;
    f.set = [member](BaseObject& o, const QVariant& v) {
        static_cast<DeviceObject&>(o).*member = textOf(v);
    };
    f.get = [member](const BaseObject& o) -> QVariant {
        return static_cast<const DeviceObject&>(o).*member;
    };
    return f;
}

} // namespace

void DeviceObject::setCtrl_ips(const QString& ctrlIps)
{
    const qsizetype comma = ctrlIps.indexOf(u',');
    m_ctrl_ips = comma >= 0 ? ctrlIps.left(comma) : ctrlIps;
}

QList<FieldInfo> DeviceObject::deviceFields()
{
    FieldInfo ctrl;
    ctrl.name = QStringLiteral("ctrl_ips");
    ctrl.kind = FieldKind::String;
    ctrl.set = [](BaseObject& o, const QVariant& v) {
        static_cast<DeviceObject&>(o).setCtrl_ips(textOf(v));
    };
    ctrl.get = [](const BaseObject& o) -> QVariant {
        return static_cast<const DeviceObject&>(o).ctrl_ips();
    };
    return {
        ctrl,
        stringField("id", &DeviceObject::id),
        stringField("mac", &DeviceObject::mac),
        stringField("name", &DeviceObject::name),
        stringField("smart_card_id", &DeviceObject::smart_card_id),
        stringField("user_id", &DeviceObject::user_id),
        stringField("version", &DeviceObject::version),
        stringField("superNetMac", &DeviceObject::superNetMac),
    };
}

const RecordMeta& DeviceObject::staticMeta()
{
    static const RecordMeta meta{QStringLiteral("DeviceObject"),
                                 [] { return std::make_shared<DeviceObject>(); }, deviceFields()};
    return meta;
}

const RecordMeta& DeviceObject::meta() const { return staticMeta(); }
