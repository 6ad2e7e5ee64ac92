// A set-top box: its control address (the first one it announces), hardware
// address and display name, plus fields that only an archive carries.
#pragma once

#include "model/BaseObject.h"

#include <QString>
#include <memory>

class DeviceObject;
using DeviceObjectPtr = std::shared_ptr<DeviceObject>;

class DeviceObject : public BaseObject {
public:
    static const RecordMeta& staticMeta();
    const RecordMeta& meta() const override;

    QString id;
    QString mac;
    QString name;
    QString smart_card_id;
    QString user_id;
    QString version;
    QString superNetMac;

    // Keeps only the text before the first ",".
    const QString& ctrl_ips() const { return m_ctrl_ips; }
    void setCtrl_ips(const QString& ctrlIps);

protected:
    // The fields of this class, for subclasses that extend the table.
    static QList<FieldInfo> deviceFields();

private:
    QString m_ctrl_ips;
};
