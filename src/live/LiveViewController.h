// The live TV and radio screen of a menu tab ("show_live_list").
#pragma once

#include "Common/BaseViewController.h"

class LiveViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit LiveViewController(QObject* parent = nullptr);
};
