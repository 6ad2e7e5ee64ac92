// The home tab "精选": the operator's recommendations.
#pragma once

#include "Common/BaseViewController.h"
#include "model/FancyItemObject.h"

#include <QList>

class HomeViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit HomeViewController(QObject* parent = nullptr);

    // The cards, in reply order; the tab bar presets them from the home page it loaded.
    QList<FancyItemObjectPtr> recommendsDataArray() const { return m_recommends; }
    void setRecommendsDataArray(const QList<FancyItemObjectPtr>& cards) { m_recommends = cards; }

private:
    QList<FancyItemObjectPtr> m_recommends;
};
