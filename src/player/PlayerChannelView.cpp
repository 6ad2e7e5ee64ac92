/*
 * Shows channel names in a table with one marked row, m_currentSelectedChannel, which is painted
 * in the PanelSelection colours and given its prefix by rowText. Cells are painted as
 * cellForRowAtIndexPath dequeues them, and that method also puts the table's selection back on the
 * marked row after each reload. A tap moves the mark in didSelectRowAtIndexPath, repaints the old
 * and new rows in place and then tells the channel delegate. setCurrentChannelBy moves the mark
 * from outside and reloads the table.
 */
#include "player/PlayerChannelView.h"

#include "player/PanelSelection.h"

#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/ViewHelpers.h"

#include <QPointer>

namespace {
const QString CellIdentifier = QStringLiteral("cellidentifer");

class ChannelCell : public TableViewCell {
public:
    explicit ChannelCell(int width)
        : TableViewCell(Style::Default, CellIdentifier)
    {
        setBackgroundColor(Qt::transparent);
        setSelectionStyle(SelectionStyle::None);
        textLabel()->hide();
        resize(width, PlayerChannelView::RowHeight);
        label = new Label(contentView());
        UI::setTag(label, PlayerChannelView::LabelTag);
        label->setGeometry(20, 0, width - 20, PlayerChannelView::RowHeight);
        label->setFont(Font::system(17));
        label->setTextAlignment(Qt::AlignLeft);
        // The cell draws its own separator, since the table's separators are turned off; mouse
        // events pass through it.
        auto* line = new View(this);
        line->setObjectName(QStringLiteral("channelLine"));
        line->setBackgroundColor(QColor(128, 128, 128, 153));
        line->setGeometry(5, PlayerChannelView::RowHeight - 1, width - 10, 1);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    Label* label = nullptr;
};
} // namespace

PlayerChannelView::PlayerChannelView(const QRect& frame, QWidget* parent)
    : TableView(parent)
{
    setObjectName(QStringLiteral("PlayerChannelView"));
    setGeometry(frame);
    setBackgroundColor(QColor(0, 0, 0, 153));
    setSeparatorStyle(SeparatorStyle::None);
    setRowHeight(RowHeight);
    // Each new cell takes the table's width at the moment it is made.
    registerCell(CellIdentifier, [this] { return new ChannelCell(width()); });
    setDataSource(this);
    setDelegate(this);
}

QString PlayerChannelView::rowText(int row) const
{
    if (row < 0 || row >= m_dataArray.size())
        return QString();
    // The mark starts at 0, so row 0 carries the prefix until setCurrentChannelBy changes it.
    if (row == m_currentSelectedChannel)
        return QStringLiteral("正在播放：%1").arg(m_dataArray[row]);
    return m_dataArray[row];
}

void PlayerChannelView::loadData(const QStringList& names)
{
    if (names.isEmpty())
        return;
    m_dataArray = names;
    reloadData();
}

void PlayerChannelView::setCurrentChannelBy(int index)
{
    if (index < 0 || index >= m_dataArray.size()) {
        m_currentSelectedChannel = -1;
        // The table's own selection is dropped as well, and the reload paints every row unmarked.
        if (const auto selected = indexPathForSelectedRow())
            deselectRowAtIndexPath(*selected, false);
        reloadData();
        return;
    }
    m_currentSelectedChannel = index;
    const IndexPath path = IndexPath::forRow(index, 0);
    scrollToRowAtIndexPath(path, ScrollPosition::Middle, false);
    selectRowAtIndexPath(path, false, ScrollPosition::None);
    reloadData();
}

TableViewCell* PlayerChannelView::cellForRowAtIndexPath(TableView* view, const IndexPath& indexPath)
{
    auto* cell = static_cast<ChannelCell*>(view->dequeueReusableCell(CellIdentifier));
    const int row = indexPath.row();
    paintRow(cell, row);
    // Keeps the table's selection on the marked row as cells are rebuilt by reloads.
    if (row == m_currentSelectedChannel && indexPathForSelectedRow() != indexPath)
        selectRowAtIndexPath(indexPath, false, ScrollPosition::None);
    return cell;
}

void PlayerChannelView::configureRow(int row)
{
    // A row that the table returns no cell for, such as -1, is left alone; it is painted when it
    // is next dequeued.
    if (auto* cell = static_cast<ChannelCell*>(TableView::cellForRowAtIndexPath(IndexPath::forRow(row, 0))))
        paintRow(cell, row);
}

void PlayerChannelView::paintRow(TableViewCell* cell, int row) const
{
    const bool playing = row == m_currentSelectedChannel;
    auto* label = static_cast<ChannelCell*>(cell)->label;
    label->setText(rowText(row));
    label->setTextColor(playing ? PanelSelection::textColor() : QColor(Qt::white));
    cell->setBackgroundColor(playing ? PanelSelection::plateColor() : QColor(Qt::transparent));
}

void PlayerChannelView::didSelectRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    const int row = indexPath.row();
    // A tap on the playing row reports nothing.
    if (row == m_currentSelectedChannel)
        return;
    const int previous = m_currentSelectedChannel;
    m_currentSelectedChannel = row;
    configureRow(previous);
    configureRow(row);
    if (auto* d = m_channelViewDelegate.get())
        d->channelClickedAt(row);
}

void PlayerChannelView::didDeselectRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    // Paints by the mark, so a row that loses only the table's selection keeps its marked look.
    configureRow(indexPath.row());
}
