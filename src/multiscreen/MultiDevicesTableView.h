// The list of announced set-top boxes in the player overlay's device panel.
// It shows a copy of the discovery list, taken when it is made, at every
// hand-over of discovery and whenever reloadFromDiscovery() runs (the overlay
// calls it each time the panel opens, which also takes the hand-over back
// from a screen that registered since). A tap reports the box of the row.
// With no box it says so (BoxListNote), rather than showing a blank panel.
#pragma once

#include "model/MultiObject.h"
#include "uikit/Label.h"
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

// The line a list of boxes shows while it has no box: across its top, inside
// a margin, wrapped, following the list's size; it does not scroll.
class BoxListNote : public Label {
    Q_OBJECT
public:
    static inline const QString NoBoxText =
        QStringLiteral("未发现机顶盒，请确认机顶盒与本机在同一网络；发现后会自动列出");
    static constexpr int Margin = 10;

    BoxListNote(TableView* list, const QColor& color);
    // Shows the line when the list has no row, hides it otherwise.
    void setListEmpty(bool empty);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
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

    BoxListNote* emptyNote() const { return m_emptyNote; }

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
    BoxListNote* m_emptyNote = nullptr;
};
