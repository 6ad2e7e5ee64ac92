/*
 * Declares the set-top box record's fields and archive keys. Its control-address setter trims the
 * announced addresses to the first.
 */
#include "model/DeviceObject.h"

#include "model/RecordFields.h"

void DeviceObject::setCtrl_ips(const QString& ctrlIps)
{
    const qsizetype comma = ctrlIps.indexOf(u',');
    // For example, "a,b" keeps "a". Text without a comma, including "", is kept whole.
    ctrl_ips_ = comma >= 0 ? ctrlIps.left(comma) : ctrlIps;
}

const RecordMeta& DeviceObject::staticMeta()
{
    using Self = DeviceObject;
    static const RecordMeta meta = recordMeta<Self>(
        "DeviceObject",
        {VEXO_FIELD_SET(ctrl_ips, setCtrl_ips), VEXO_FIELD(id), VEXO_FIELD(mac), VEXO_FIELD(name),
         VEXO_FIELD(smart_card_id), VEXO_FIELD(user_id), VEXO_FIELD(version), VEXO_FIELD(superNetMac)},
        {}, {},
        {"ctrl_ips", "id", "mac", "name", "smart_card_id", "user_id", "version", "superNetMac"});
    return meta;
}
