// The remote-control screen "多屏互动", pushed with the tab bar hidden.
#pragma once

#include "Common/BaseViewController.h"

class InteractiveViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit InteractiveViewController(QObject* parent = nullptr);

protected:
    void viewDidLoad() override;
};
