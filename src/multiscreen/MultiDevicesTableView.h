// The list of announced set-top boxes in the player overlay's device panel.
// It shows a copy of the discovery list, taken when it is made, at every
// hand-over of discovery and whenever reloadFromDiscovery() runs (the overlay
// calls it each time the panel opens, which also takes the hand-over back
// from a screen that registered since). A tap reports the box of the row.
#pragma once

#include "model/MultiObject.h"
#include "uikit/TableView.h"

#include <functional>

class API;

class MultiDevicesTableViewCell : public TableViewCell {
    Q_OBJECT
public:
    static inline const QString ReuseIdentifier = QStringLiteral("MultiDevicesTableView");
    static inline const QColor normalColor = Qt::white;
    static inline const QColor selectedColor = QColor(19, 81, 193);

    explicit MultiDevicesTableViewCell(QWidget* parent = nullptr);

    DeviceObjectPtr object() const { return m_object; }
    // Keeps the box and shows its name.
    void setObject(const DeviceObjectPtr& object);
    void setSelected(bool selected, bool animated = false) override;

    // The row's own line, in place of separators: 1 high at the foot of the
    // cell, 5 in from each side, grey at 60 % opacity. It follows the
    // cell's size.
    static void addRowLine(TableViewCell* cell);

private:
    DeviceObjectPtr m_object;
};

class MultiDevicesTableView : public TableView, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int RowHeight = 36;
    using TapCompletion = std::function<void(const DeviceObjectPtr&)>;

    // Reads and follows api's list (the shared discovery when null).
    explicit MultiDevicesTableView(const QRect& frame, QWidget* parent = nullptr, API* api = nullptr);
    ~MultiDevicesTableView() override;

    QList<MultiObjectPtr> datas() const { return m_datas; }
    // Keeps a copy and reloads.
    void setDatas(const QList<MultiObjectPtr>& datas);
    void setTapCompletion(TapCompletion completion) { m_tapCompletion = std::move(completion); }

    // Copies discovery's list again and registers for its hand-over.
    void reloadFromDiscovery();

    using TableView::cellForRowAtIndexPath;
    using TableView::numberOfRowsInSection;

    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInSection(TableView* view, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* view, const IndexPath& indexPath) override;
    std::optional<IndexPath> willSelectRowAtIndexPath(TableView* view, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* view, const IndexPath& indexPath) override;

private:
    API* m_api;
    QList<MultiObjectPtr> m_datas;
    TapCompletion m_tapCompletion;
};
