// The search screen, presented modally in its own navigation stack by the
// header's search button.
#pragma once

#include "Common/BaseViewController.h"

class SearchViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit SearchViewController(QObject* parent = nullptr);

    // The back button closes the whole modal stack.
    void clickLeftButton() override;

protected:
    void viewDidLoad() override;
};
