/*
 * Builds the device panel's list of boxes. The table is its own data source and delegate over a
 * copied list, m_datas. setDatas replaces that list, reloads the table and tells the empty note
 * whether any row is left. reloadFromDiscovery registers a completion with the API that feeds each
 * new list to setDatas, then copies the current list at once. Cells show a box's name and recolour
 * on selection. A RowLine child and the BoxListNote each watch their parent's resize events to
 * keep their own geometry, and a tap hands the row's box to the tap completion when one is set.
 */
#include "multiscreen/MultiDevicesTableView.h"

#include "multiscreen/API.h"
#include "uikit/Font.h"

#include <QEvent>
#include <algorithm>
#include <QPointer>

namespace {

class RowLine : public QWidget {
public:
    explicit RowLine(QWidget* cell)
        : QWidget(cell)
    {
        setObjectName(QStringLiteral("rowLine"));
        // The line ignores the mouse, so taps on the foot of a row still reach the cell.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(128, 128, 128, int(0.6 * 255)));
        setPalette(pal);
        // The cell's events pass through this filter so a resize moves the line; returning false
        // leaves every event to the cell as well.
        cell->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        return false;
    }

private:
    void place()
    {
        const QWidget* cell = parentWidget();
        // Example: a cell 320 wide and 36 high gives a line at (5, 35), 300 wide and 1 high; max
        // keeps the width at 0 for cells narrower than 10, and raise keeps the line above the
        // cell's label.
        setGeometry(5, cell->height() - 1, std::max(0, cell->width() - 10), 1);
        raise();
    }
};

} // namespace

MultiDevicesTableViewCell::MultiDevicesTableViewCell(QWidget* parent)
    : TableViewCell(Style::Default, ReuseIdentifier, parent)
{
    setBackgroundColor(Qt::transparent);
    textLabel()->setFont(Font::system(17));
    textLabel()->setTextColor(normalColor);
    addRowLine(this);
}

void MultiDevicesTableViewCell::addRowLine(TableViewCell* cell)
{
    // The cell owns the line as its QWidget parent, so the pointer is not kept.
    new RowLine(cell);
}

void MultiDevicesTableViewCell::setObject(const DeviceObjectPtr& object)
{
    m_object = object;
    // A null box sets empty text, so a reused cell shows no earlier name.
    textLabel()->setText(object ? object->name : QString());
}

void MultiDevicesTableViewCell::setSelected(bool selected, bool animated)
{
    TableViewCell::setSelected(selected, animated);
    textLabel()->setTextColor(selected ? selectedColor : normalColor);
}

BoxListNote::BoxListNote(TableView* list, const QColor& color)
    : Label(list)
{
    setObjectName(QStringLiteral("noBoxNote"));
    setText(NoBoxText);
    setFont(Font::system(15));
    setTextColor(color);
    setTextAlignment(Qt::AlignHCenter);
    setNumberOfLines(0);
    setLineBreakMode(LineBreak::WordWrapping);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    list->installEventFilter(this);
    place();
    // The note starts hidden; setListEmpty alone decides when it shows.
    hide();
}

void BoxListNote::setListEmpty(bool empty)
{
    setVisible(empty);
    if (empty)
        raise();
}

bool BoxListNote::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return false;
}

void BoxListNote::place()
{
    const int width = std::max(0, parentWidget()->width() - 2 * Margin);
    // Example: a list 200 wide gives a note at (10, 10), 180 wide and as high as its wrapped text;
    // a list 20 or narrower gives width 0 and height 0.
    setGeometry(Margin, Margin, width, width > 0 ? sizeThatFits(width).height() : 0);
}

MultiDevicesTableView::MultiDevicesTableView(const QRect& frame, QWidget* parent, API* api)
    : TableView(parent),
      m_api(api ? api : &API::shareAPI())
{
    setGeometry(frame);
    setBackgroundColor(QColor(0, 0, 0, int(0.6 * 255)));
    setRowHeight(RowHeight);
    setSeparatorStyle(SeparatorStyle::None);
    registerCell(MultiDevicesTableViewCell::ReuseIdentifier, [] { return new MultiDevicesTableViewCell; });
    setDataSource(this);
    setDelegate(this);
    m_emptyNote = new BoxListNote(this, MultiDevicesTableViewCell::normalColor);
    // This runs after m_emptyNote exists, because setDatas dereferences it.
    reloadFromDiscovery();
}

MultiDevicesTableView::~MultiDevicesTableView()
{
    // The table is its own data source and delegate, so both are detached before its members are
    // destroyed.
    setDataSource(nullptr);
    setDelegate(nullptr);
}

void MultiDevicesTableView::setDatas(const QList<MultiObjectPtr>& datas)
{
    m_datas = datas;
    reloadData();
    m_emptyNote->setListEmpty(m_datas.isEmpty());
}

void MultiDevicesTableView::reloadFromDiscovery()
{
    // Registered with this as owner; each list that discovery hands over replaces the rows.
    m_api->setMultiCompletion(this, [this](const QList<MultiObjectPtr>& devices) { setDatas(devices); });
    setDatas(m_api->devices());
}

int MultiDevicesTableView::numberOfRowsInSection(TableView*, int)
{
    return int(m_datas.size());
}

TableViewCell* MultiDevicesTableView::cellForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    auto* cell = static_cast<MultiDevicesTableViewCell*>(dequeueReusableCell(MultiDevicesTableViewCell::ReuseIdentifier));
    const int row = indexPath.row();
    // A row outside m_datas gets a null box and shows blank instead of reading past the list.
    cell->setObject(row >= 0 && row < m_datas.size() ? m_datas.at(row) : nullptr);
    return cell;
}

std::optional<IndexPath> MultiDevicesTableView::willSelectRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    // A new selection is refused while a row is still selected.
    if (indexPathForSelectedRow())
        return std::nullopt;
    return indexPath;
}

void MultiDevicesTableView::didSelectRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    deselectRowAtIndexPath(indexPath, true);
    const int row = indexPath.row();
    if (row < 0 || row >= m_datas.size() || !m_tapCompletion)
        return;
    const DeviceObjectPtr device = m_datas.at(row);
    // The completion is copied before the call, so it may replace m_tapCompletion through
    // setTapCompletion while it runs.
    const TapCompletion completion = m_tapCompletion;
    completion(device);
}
