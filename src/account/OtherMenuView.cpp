/*
 * Implements the account tab's menu as its own table data source and delegate. setMenus supplies
 * the row titles, and each row's cell is built once under an identifier unique to its position.
 * The selected row's title turns white while the one before it goes back to black. Touch selection
 * goes through didSelectRowAtIndexPath, programmatic selection through selectedRows; both report
 * the row to the otherMenuProlocol delegate.
 */
#include "account/OtherMenuView.h"

#include "uikit/Font.h"
#include "uikit/Label.h"
#include "uikit/View.h"
#include "uikit/ViewHelpers.h"

namespace {

View* line(QWidget* parent, int y, int width, const QColor& color)
{
    auto* view = new View(parent);
    view->setGeometry(0, y, width, 1);
    view->setBackgroundColor(color);
    return view;
}

} // namespace

OtherMenuView::OtherMenuView(QWidget* parent) : TableView(parent)
{
    setBackgroundColor(QColor(237, 238, 240));
    setSeparatorStyle(SeparatorStyle::None);
    setDataSource(this);
    setDelegate(this);
}

void OtherMenuView::setMenus(const QStringList& titles)
{
    m_contentData = titles;
    reloadData();
}

int OtherMenuView::numberOfRowsInSection(TableView*, int)
{
    return int(m_contentData.size());
}

std::optional<double> OtherMenuView::heightForRowAtIndexPath(TableView*, const IndexPath&)
{
    // A cell height of 0 or less falls back to DefaultCellHeight.
    return m_cellHeight > 0 ? m_cellHeight : DefaultCellHeight;
}

TableViewCell* OtherMenuView::cellForRowAtIndexPath(TableView* view, const IndexPath& indexPath)
{
    // Every row has a cell of its own, built once.
    const QString identifier = QStringLiteral("indexPath%1%2").arg(indexPath.section).arg(indexPath.row());
    if (TableViewCell* cell = view->dequeueReusableCell(identifier))
        return cell;

    auto* cell = new TableViewCell(TableViewCell::Style::Default, identifier);
    const int menuWidth = width();
    cell->resize(menuWidth, int(*heightForRowAtIndexPath(view, indexPath)));
    cell->setBackgroundColor(Qt::transparent);
    cell->setAccessoryType(TableViewCell::Accessory::DisclosureIndicator);
    auto* selected = new View;
    selected->setBackgroundColor(selectedBackgroundColor());
    cell->setSelectedBackgroundView(selected);

    auto* title = new Label(m_contentData.value(indexPath.row()), cell);
    title->setObjectName(QStringLiteral("menuTitle"));
    title->setGeometry(70, 25, 150, 25);
    UI::setTag(title, TitleTag);
    title->setTextColor(Qt::black);
    title->setFont(Font::named(QStringLiteral("Helvetica-Bold"), 20));
    title->raise();
    // The lines run under the disclosure mark too, across the whole menu.
    line(cell, 68, menuWidth, QColor(198, 198, 198));
    line(cell, 69, menuWidth, Qt::white);

    // The first row is shown selected and highlighted when its cell is first built.
    if (indexPath.row() == 0 && indexPath.section == 0) {
        selectRowAtIndexPath(indexPath, true, ScrollPosition::None);
        didSelectRowAtIndexPath(this, indexPath); // selectedRow is already 0: nothing happens
        highlightTitle(title);
    }
    return cell;
}

void OtherMenuView::highlightTitle(Label* title)
{
    if (m_nowSelectedTitle && m_nowSelectedTitle != title)
        m_nowSelectedTitle->setTextColor(Qt::black);
    if (title)
        title->setTextColor(Qt::white);
    m_nowSelectedTitle = title;
}

void OtherMenuView::didSelectRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    // Re-selecting the current row is ignored, so the delegate is not asked to show the same page
    // again.
    if (indexPath.row() == m_selectedRow)
        return;
    TableViewCell* cell = cellForRowAtIndexPath(indexPath);
    highlightTitle(cell ? qobject_cast<Label*>(UI::viewWithTag(cell, TitleTag)) : nullptr);
    // Without a delegate the title still highlights, but the selected row is not recorded.
    if (otherMenuProlocol* delegate = m_otherMenuDelegate.get()) {
        m_selectedRow = indexPath.row();
        delegate->didMenuItem(indexPath.row());
    }
}

// index counts visible rows, not table rows. Out of range, nothing happens.
void OtherMenuView::selectedRows(int index)
{
    const QList<IndexPath> visible = indexPathsForVisibleRows();
    if (index < 0 || index >= visible.size())
        return;
    const IndexPath indexPath = visible.at(index);
    // Recorded before the delegate call, so a touch on this row during the call is ignored.
    m_selectedRow = indexPath.row();
    selectRowAtIndexPath(indexPath, true, ScrollPosition::None);
    QPointer<OtherMenuView> self(this);
    if (otherMenuProlocol* delegate = m_otherMenuDelegate.get())
        delegate->didMenuItem(indexPath.row());
    // The delegate may destroy the menu while showing the page; then nothing more is touched.
    if (!self)
        return;
    TableViewCell* cell = cellForRowAtIndexPath(indexPath);
    highlightTitle(cell ? qobject_cast<Label*>(UI::viewWithTag(cell, TitleTag)) : nullptr);
}
