// The account tab "账户".
#pragma once

#include "Common/BaseViewController.h"

class AccountViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit AccountViewController(QObject* parent = nullptr);
};
