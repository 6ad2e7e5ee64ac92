/*
 * TableView is a ScrollView that shows rows of TableViewCell, a view with a content area, one or
 * two labels, an optional disclosure chevron and an optional selected background. computeLayout
 * asks the data source and delegate for sections, rows and heights, and builds flat arrays of row
 * tops, heights and index paths in display order, plus each section's first row and count.
 * updateVisible binary-searches those arrays for the rows that intersect the viewport. It lets
 * recycleVisibleCells ask the data source for missing cells and enqueue ones that scrolled away
 * into per-identifier pools, which dequeueReusableCell draws from before any registered factory.
 * The selection is kept as an index path, separate from the cells, so recycled cells get the right
 * state back.
 */
#include "uikit/TableView.h"

#include "uikit/CellRecycling.h"
#include "uikit/Geometry.h"

#include "uikit/Font.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

TableViewCell::TableViewCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : View(parent)
    , m_style(style)
    , m_reuseIdentifier(reuseIdentifier)
{
    setBackgroundColor(Qt::white);
    m_contentView = new QWidget(this);
    m_textLabel = new Label(m_contentView);
    m_textLabel->setFont(Font::system(18));
    // Only the Subtitle style has a detail label. Other styles leave m_detailLabel null.
    if (style == Style::Subtitle) {
        m_detailLabel = new Label(m_contentView);
        m_detailLabel->setFont(Font::system(12));
        m_detailLabel->setTextColor(Qt::black);
    }
    resize(320, 44);
}

void TableViewCell::setAccessoryType(Accessory type)
{
    m_accessory = type;
    layoutSubviews();
    update();
}

void TableViewCell::setSelectedBackgroundView(QWidget* view)
{
    // The previous background view is deleted, so a caller must not keep using it. Stacking the
    // new one under the content view keeps it behind the labels.
    delete m_selectedBackground;
    m_selectedBackground = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
        view->stackUnder(m_contentView);
        view->setVisible(m_selected);
    }
}

void TableViewCell::setSelected(bool selected, bool)
{
    m_selected = selected;
    if (m_selectedBackground)
        m_selectedBackground->setVisible(selected && m_selectionStyle != SelectionStyle::None);
    update();
}

void TableViewCell::resizeEvent(QResizeEvent* e)
{
    View::resizeEvent(e);
    layoutSubviews();
}

void TableViewCell::layoutSubviews()
{
    // A disclosure indicator reserves 33 points on the right. The labels keep 15-point margins on
    // both sides inside the content view.
    const int accessoryWidth = m_accessory == Accessory::DisclosureIndicator ? 33 : 0;
    m_contentView->setGeometry(0, 0, width() - accessoryWidth, height());
    if (m_selectedBackground)
        m_selectedBackground->setGeometry(rect());
    const int w = m_contentView->width() - 30;
    if (m_style == Style::Subtitle && m_detailLabel) {
        const int th = m_textLabel->font().pixelSize() + 6;
        const int dh = m_detailLabel->font().pixelSize() + 4;
        // The two labels are centred as a block. If the fonts report pixel sizes of 18 and 12, th
        // is 24 and dh is 16, so in a 44-point cell top is 2 and the detail label spans 26 to 42.
        const int top = (height() - th - dh) / 2;
        m_textLabel->setGeometry(15, top, w, th);
        m_detailLabel->setGeometry(15, top + th, w, dh);
    } else {
        m_textLabel->setGeometry(15, 0, w, height());
    }
}

void TableViewCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBackground(p);
    if (m_accessory == Accessory::DisclosureIndicator) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(199, 199, 204), 2));
        const int x = width() - 20;
        const int cy = height() / 2;
        // A chevron 6 points tall on each side of the vertical centre, with its point at width -
        // 18.
        p.drawLine(QPointF(x - 4, cy - 6), QPointF(x + 2, cy));
        p.drawLine(QPointF(x + 2, cy), QPointF(x - 4, cy + 6));
    }
    paintBorder(p);
}

// ---------------------------------------------------------------------------

namespace {
class Separator : public QWidget {
public:
    explicit Separator(QWidget* parent)
        : QWidget(parent)
    {
        // The separator ignores the mouse, so taps on it reach the cell. Auto-fill paints it with
        // the palette's Window colour, which applySeparator sets.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAutoFillBackground(true);
    }
};
constexpr const char* SeparatorName = "tableSeparator";
} // namespace

TableView::TableView(QWidget* parent)
    : ScrollView(parent)
{
    setBackgroundColor(Qt::white);
    setAlwaysBounceVertical(true);
}

TableView::~TableView() = default;

void TableView::setDelegate(TableViewDelegate* delegate)
{
    m_tvDelegate = delegate;
    // The same object serves as both the table delegate and the scroll delegate.
    ScrollView::setDelegate(delegate);
}

void TableView::setRowHeight(double height)
{
    // The new height affects only rows laid out by the next computeLayout, which runs from
    // reloadData.
    m_rowHeight = height;
}

void TableView::setSeparatorStyle(SeparatorStyle style)
{
    m_separatorStyle = style;
    for (TableViewCell* c : std::as_const(m_visibleCells))
        applySeparator(c);
}

void TableView::setSeparatorColor(const QColor& color)
{
    m_separatorColor = color;
    for (TableViewCell* c : std::as_const(m_visibleCells))
        applySeparator(c);
}

void TableView::setTableHeaderView(QWidget* view)
{
    // The old header is freed later unless it is the same view being set again.
    if (m_headerView && m_headerView != view)
        m_headerView->deleteLater();
    m_headerView = view;
    if (view) {
        view->setParent(contentView());
        view->move(0, 0);
        view->show();
    }
    // Rows start below the header, so the whole layout is rebuilt.
    reloadData();
}

void TableView::registerCell(const QString& reuseIdentifier, CellFactory factory)
{
    m_factories.insert(reuseIdentifier, std::move(factory));
}

TableViewCell* TableView::dequeueReusableCell(const QString& reuseIdentifier)
{
    auto& pool = m_pool[reuseIdentifier];
    if (!pool.isEmpty()) {
        // Pooled cells are reset through prepareForReuse before they are handed out again.
        TableViewCell* cell = pool.takeLast();
        cell->prepareForReuse();
        return cell;
    }
    auto it = m_factories.constFind(reuseIdentifier);
    // An identifier with no pooled cell and no registered factory yields null.
    if (it == m_factories.constEnd())
        return nullptr;
    TableViewCell* cell = (*it)();
    // Cells made by a factory get the identifier here, so enqueue can pool them later instead of
    // deleting them.
    cell->m_reuseIdentifier = reuseIdentifier;
    return cell;
}

int TableView::numberOfRowsInSection(int section) const
{
    if (section < 0 || section >= int(m_sections.size()))
        return 0;
    return m_sections[size_t(section)].count;
}

void TableView::enqueue(TableViewCell* cell)
{
    cell->hide();
    // A cell without a reuse identifier cannot be pooled and is deleted instead.
    if (cell->m_reuseIdentifier.isEmpty()) {
        cell->deleteLater();
        return;
    }
    m_pool[cell->m_reuseIdentifier].append(cell);
}

void TableView::computeLayout()
{
    m_sections.clear();
    m_rowTops.clear();
    m_rowHeights.clear();
    m_rowPaths.clear();
    // Section header views are asked for again on every layout, and the old ones are freed.
    for (QWidget* h : std::as_const(m_sectionHeaders))
        h->deleteLater();
    m_sectionHeaders.clear();
    int y = m_headerView ? m_headerView->height() : 0;
    if (m_headerView)
        m_headerView->setGeometry(0, 0, width(), m_headerView->height());
    auto* ds = m_dataSource.get();
    if (!ds) {
        setContentSize(QSize(width(), y));
        return;
    }
    auto* dg = m_tvDelegate.get();
    // Negative section and row counts from the data source are treated as 0.
    const int sections = std::max(0, ds->numberOfSectionsInTableView(this));
    for (int s = 0; s < sections; ++s) {
        Section sec;
        sec.headerTop = y;
        sec.headerHeight = dg ? int(dg->heightForHeaderInSection(this, s)) : 0;
        // A header view is requested only when its height is positive, but the space is reserved
        // either way.
        if (sec.headerHeight > 0 && dg) {
            if (QWidget* hv = dg->viewForHeaderInSection(this, s)) {
                hv->setParent(contentView());
                hv->setGeometry(0, y, width(), sec.headerHeight);
                hv->show();
                m_sectionHeaders.insert(s, hv);
            }
        }
        y += sec.headerHeight;
        sec.firstRow = int(m_rowTops.size());
        sec.count = std::max(0, ds->numberOfRowsInSection(this, s));
        for (int r = 0; r < sec.count; ++r) {
            double h = m_rowHeight;
            if (dg)
                if (auto rh = dg->heightForRowAtIndexPath(this, IndexPath{s, r}))
                    h = *rh;
            const int top = y;
            // Edges are rounded on the running total, and each height is the difference between
            // edges. The heights therefore add up exactly to y, and fractional heights do not
            // drift. m_rowTops stays non-decreasing, which the binary searches rely on.
            y = UI::roundEdge(top + h);
            m_rowTops.push_back(top);
            m_rowHeights.push_back(y - top);
            m_rowPaths.push_back(IndexPath{s, r});
        }
        m_sections.push_back(sec);
    }
    setContentSize(QSize(width(), y));
}

void TableView::reloadData()
{
    // All visible cells go back to the pools first, because index paths may now refer to other
    // data.
    for (TableViewCell* c : std::as_const(m_visibleCells))
        enqueue(c);
    m_visibleCells.clear();
    computeLayout();
    // A selection that no longer exists after the reload is dropped.
    if (m_selected && (m_selected->section >= numberOfSections()
                       || m_selected->row() >= numberOfRowsInSection(m_selected->section)))
        m_selected.reset();
    clampRestingOffset();
    updateVisible();
}

void TableView::applySeparator(TableViewCell* cell)
{
    // The separator is found by its object name among the cell's direct children and created only
    // once per cell.
    auto* sep = cell->findChild<QWidget*>(QLatin1String(SeparatorName), Qt::FindDirectChildrenOnly);
    if (m_separatorStyle == SeparatorStyle::None) {
        if (sep)
            sep->hide();
        return;
    }
    if (!sep) {
        sep = new Separator(cell);
        sep->setObjectName(QLatin1String(SeparatorName));
    }
    QPalette pal = sep->palette();
    pal.setColor(QPalette::Window, m_separatorColor);
    sep->setPalette(pal);
    // The separator is a 1-point line along the cell's bottom edge, inset 15 points on the left.
    // It is raised above the cell's content.
    sep->setGeometry(15, cell->height() - 1, cell->width() - 15, 1);
    sep->show();
    sep->raise();
}

void TableView::updateVisible()
{
    // Callbacks into the data source can scroll or resize the table, which calls updateVisible
    // again. The flag stops that nested pass.
    if (m_updating)
        return;
    auto* ds = m_dataSource.get();
    if (!ds)
        return;
    m_updating = true;
    const int top = int(std::floor(contentOffset().y()));
    const int bottom = top + std::max(1, height());
    QSet<IndexPath> needed;
    auto first = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), top);
    // upper_bound finds the first row starting below the offset. Stepping back one includes a row
    // that straddles the top edge. Example: tops 0, 44, 88 and offset 50 give index 2, so the scan
    // starts at index 1 (44 to 88).
    size_t idx = first == m_rowTops.begin() ? 0 : size_t(first - m_rowTops.begin() - 1);
    for (; idx < m_rowTops.size() && m_rowTops[idx] < bottom; ++idx)
        if (m_rowTops[idx] + m_rowHeights[idx] > top && m_rowHeights[idx] > 0)
            needed.insert(m_rowPaths[idx]);
    UI::recycleVisibleCells(
        m_visibleCells, needed, [this](TableViewCell* c) { enqueue(c); },
        [&](const IndexPath& ip) -> TableViewCell* {
            TableViewCell* cell = ds->cellForRowAtIndexPath(this, ip);
            if (!cell)
                return nullptr;
            if (cell->parentWidget() != contentView()) {
                // A cell with no parent has just been created rather than reused, and is counted
                // in m_viewsCreated.
                if (!cell->parentWidget())
                    ++m_viewsCreated;
                cell->setParent(contentView());
            }
            cell->m_indexPath = ip;
            cell->setGeometry(rectForRowAtIndexPath(ip));
            // Selection is applied from m_selected, because a recycled cell may still carry
            // another row's state.
            cell->setSelected(m_selected && *m_selected == ip, false);
            applySeparator(cell);
            cell->show();
            return cell;
        });
    m_updating = false;
}

TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& ip) const
{
    return m_visibleCells.value(ip, nullptr);
}

QList<TableViewCell*> TableView::visibleCells() const
{
    QList<TableViewCell*> out;
    // Cells come back in index-path order, not in the hash's order.
    for (const IndexPath& ip : indexPathsForVisibleRows())
        out.append(m_visibleCells.value(ip));
    return out;
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const
{
    QList<IndexPath> out = m_visibleCells.keys();
    std::sort(out.begin(), out.end());
    return out;
}

QRect TableView::rectForRowAtIndexPath(const IndexPath& ip) const
{
    if (ip.section < 0 || ip.section >= int(m_sections.size()))
        return {};
    const Section& sec = m_sections[size_t(ip.section)];
    // An unknown section or row yields an empty QRect, which callers such as
    // scrollToRowAtIndexPath check for.
    if (ip.row() < 0 || ip.row() >= sec.count)
        return {};
    const size_t i = size_t(sec.firstRow + ip.row());
    return QRect(0, m_rowTops[i], width(), m_rowHeights[i]);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const QPoint& p) const
{
    auto it = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), p.y());
    if (it == m_rowTops.begin())
        return std::nullopt;
    const size_t i = size_t(it - m_rowTops.begin() - 1);
    // The point is in content coordinates. A point in a section header's gap lies past the
    // previous row's bottom and gives no row, as does a point left or right of the table.
    if (p.y() >= m_rowTops[i] + m_rowHeights[i] || p.x() < 0 || p.x() >= width())
        return std::nullopt;
    return m_rowPaths[i];
}

void TableView::selectRowAtIndexPath(const IndexPath& ip, bool animated, ScrollPosition position)
{
    // Only the visible cell of the old selection can be updated. Off-screen rows pick up their
    // state when they scroll in.
    if (m_selected && *m_selected != ip)
        if (TableViewCell* old = cellForRowAtIndexPath(*m_selected))
            old->setSelected(false, animated);
    m_selected = ip;
    if (TableViewCell* c = cellForRowAtIndexPath(ip))
        c->setSelected(true, animated);
    if (position != ScrollPosition::None)
        scrollToRowAtIndexPath(ip, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated)
{
    if (!m_selected || *m_selected != ip)
        return;
    m_selected.reset();
    if (TableViewCell* c = cellForRowAtIndexPath(ip))
        c->setSelected(false, animated);
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, ScrollPosition position, bool animated)
{
    const QRect r = rectForRowAtIndexPath(ip);
    if (r.isNull())
        return;
    double y = contentOffset().y();
    switch (position) {
    case ScrollPosition::Top:
        y = r.top();
        break;
    case ScrollPosition::Middle:
        y = r.center().y() + 0.5 - height() / 2.0;
        break;
    case ScrollPosition::Bottom:
        // QRect::bottom() is top + height - 1, hence the +1. Example: a row at top 88 with height
        // 44 and a view height of 300 gives -168, which the clamp below raises to the minimum
        // offset.
        y = r.bottom() + 1 - height();
        break;
    case ScrollPosition::None:
        scrollRectToVisible(r, animated);
        return;
    }
    const QPointF lo = minimumOffset();
    const QPointF hi = maximumOffset();
    setContentOffset(QPointF(contentOffset().x(), std::clamp(y, lo.y(), hi.y())), animated);
}

bool TableView::touchTapped(const Touch& t)
{
    // Taps are left to others when selection is off or the touch began on a control inside the
    // table.
    if (!m_allowsSelection || t.startedOnControlIn(this))
        return false;
    const auto ip = indexPathForRowAtPoint(contentView()->mapFromGlobal(t.global));
    if (!ip)
        return false;
    QPointer<TableView> self(this);
    std::optional<IndexPath> target = *ip;
    // The delegate may redirect the selection to another path, or veto it by returning nullopt. In
    // both cases the tap counts as handled.
    if (m_tvDelegate)
        target = m_tvDelegate->willSelectRowAtIndexPath(this, *ip);
    // Delegate callbacks may destroy the table, so the guard is checked before members are
    // touched.
    if (!self || !target)
        return true;
    const std::optional<IndexPath> previous = m_selected;
    if (previous && *previous != *target) {
        deselectRowAtIndexPath(*previous, false);
        if (m_tvDelegate)
            m_tvDelegate->didDeselectRowAtIndexPath(this, *previous);
        if (!self)
            return true;
    }
    // A tap on the row that is already selected skips the deselect and selects it again, and
    // didSelect is still reported.
    selectRowAtIndexPath(*target, false, ScrollPosition::None);
    if (m_tvDelegate)
        m_tvDelegate->didSelectRowAtIndexPath(this, *target);
    return true;
}

void TableView::contentOffsetDidChange()
{
    // Each scroll step recycles rows that left the viewport and requests rows that entered it.
    updateVisible();
}

void TableView::resizeEvent(QResizeEvent* e)
{
    ScrollView::resizeEvent(e);
    if (m_headerView)
        m_headerView->resize(width(), m_headerView->height());
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end(); ++it)
        it.value()->setGeometry(rectForRowAtIndexPath(it.key()));
    if (m_dataSource)
        setContentSize(QSize(width(), contentSize().height()));
    updateVisible();
}
