// A set-top box: its control address (the first one it announces), hardware
// address and display name, plus fields that only an archive carries. The
// archive holds every field under its own name.
#pragma once

#include "model/BaseObject.h"

#include <QString>
#include <memory>

class DeviceObject;
using DeviceObjectPtr = std::shared_ptr<DeviceObject>;

class DeviceObject : public BaseObject {
    VEXO_RECORD(DeviceObject)
public:
    QString id;
    QString mac;
    QString name;
    QString smart_card_id;
    QString user_id;
    QString version;
    QString superNetMac;

    // Keeps only the text before the first ",".
    const QString& ctrl_ips() const { return ctrl_ips_; }
    void setCtrl_ips(const QString& ctrlIps);

private:
    QString ctrl_ips_;
};
