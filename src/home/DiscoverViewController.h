// The web tab of a menu item ("go_std_web").
#pragma once

#include "Common/BaseViewController.h"
#include "model/FancyItemObject.h"

class DiscoverViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit DiscoverViewController(QObject* parent = nullptr);

    // The menu item whose url the tab shows.
    FancyItemObjectPtr fanDiscoverItemObject() const { return m_item; }
    void setFanDiscoverItemObject(const FancyItemObjectPtr& item) { m_item = item; }

private:
    FancyItemObjectPtr m_item;
};
