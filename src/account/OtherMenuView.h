// The account tab's menu column: a list of titles, one 70-point row each, with
// a light-blue selected background and a white title on the highlighted row.
// Row 0 is highlighted from the start; a tap on another row highlights it and
// tells the delegate; a tap on the highlighted row does nothing.
#pragma once

#include "uikit/Delegate.h"
#include "uikit/TableView.h"

#include <QPointer>
#include <QStringList>

class Label;

class otherMenuProlocol : public DelegateBase {
public:
    virtual void didMenuItem(int row) = 0;
};

class OtherMenuView : public TableView, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int DefaultCellHeight = 70;
    static constexpr int TitleTag = 88888888;
    static QColor selectedBackgroundColor() { return QColor(107, 180, 254); }

    explicit OtherMenuView(QWidget* parent = nullptr);

    // Stores the titles and reloads.
    void setMenus(const QStringList& titles);
    QStringList contentData() const { return m_contentData; }
    // Selects the visible row at index, tells the delegate and highlights its title.
    void selectedRows(int index);

    int selectedRow() const { return m_selectedRow; }
    void setSelectedRow(int row) { m_selectedRow = row; }
    // Row height; 0 or less means DefaultCellHeight.
    double cell_height() const { return m_cellHeight; }
    void setCell_height(double height) { m_cellHeight = height; }
    otherMenuProlocol* otherMenuDelegate() const { return m_otherMenuDelegate.get(); }
    void setOtherMenuDelegate(otherMenuProlocol* delegate) { m_otherMenuDelegate = delegate; }
    // The title label of the highlighted row.
    Label* nowSelectedTitle() const { return m_nowSelectedTitle; }

    using TableView::cellForRowAtIndexPath;
    using TableView::numberOfRowsInSection;
    // TableViewDataSource
    int numberOfRowsInSection(TableView* view, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* view, const IndexPath& indexPath) override;
    // TableViewDelegate
    std::optional<double> heightForRowAtIndexPath(TableView* view, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* view, const IndexPath& indexPath) override;

private:
    void highlightTitle(Label* title);

    QStringList m_contentData;
    QPointer<Label> m_nowSelectedTitle;
    double m_cellHeight = 0;
    DelegatePtr<otherMenuProlocol> m_otherMenuDelegate;
    int m_selectedRow = 0;
};
