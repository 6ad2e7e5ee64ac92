/*
 * Shows a programme's episodes in one of two styles, chosen by the constructor: a grid of numbered
 * buttons grouped into sections of SectionSize, or a table of names under a title label. In the
 * number style a bar of section buttons appears only when there is more than one section, and at
 * most one section is unfolded at a time. Its buttons come from a pool made once, which unfold()
 * hands out and takes back; m_laidOut maps each shown episode index to its button. A user tap
 * moves the mark and reports through report(), while selectedEpisodeBtnAt() moves it silently.
 */
#include "player/PlayerEpisodesContainer.h"

#include "player/PanelSelection.h"

#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/UIImage.h"
#include "uikit/ViewHelpers.h"

#include <algorithm>

namespace {
constexpr int Margin = 10;
constexpr int Gap = 8;
const QString NameCellIdentifier = QStringLiteral("episodeName");
} // namespace

// A negative total counts as zero. m_isDesc lists the episodes last-first, so grid position 0
// shows the highest index.
PlayerEpisodesContainer::PlayerEpisodesContainer(const QRect& frame, int totalNum, int currentIndex, bool isDesc,
                                                 QWidget* parent)
    : View(parent)
    , m_style(Style::Numbers)
    , m_currentIndex(currentIndex)
    , m_totalNum(std::max(0, totalNum))
    , m_isDesc(isDesc)
{
    setObjectName(QStringLiteral("PlayerEpisodesContainer"));
    setGeometry(frame);
    setBackgroundColor(QColor(0, 0, 0, 153));
    // Without sections the grid starts at the top. With them, the bar takes a button height plus a
    // margin above and below.
    const bool sectioned = sectionCount() > 1;
    const int barHeight = sectioned ? SectionButtonHeight + 2 * Margin : 0;
    if (sectioned) {
        m_sectionBar = new ScrollView(this);
        m_sectionBar->setObjectName(QStringLiteral("sectionBar"));
        m_sectionBar->setGeometry(0, 0, width(), barHeight);
        m_sectionBar->setShowsHorizontalScrollIndicator(false);
        m_sectionBar->setShowsVerticalScrollIndicator(false);
        int x = Margin;
        for (int s = 0; s < sectionCount(); ++s) {
            auto* button = new Button;
            button->setObjectName(QStringLiteral("sectionButton"));
            button->setTitle(sectionTitle(s));
            button->setTitleFont(Font::system(15));
            button->setTitleColor(Qt::white);
            button->setBackgroundColor(QColor(0, 0, 0, 204));
            button->setCornerRadius(4);
            button->setImage(UIImage::imageNamed(QStringLiteral("stretch_btn_up")));
            button->setImage(UIImage::imageNamed(QStringLiteral("stretch_btn_down")), Control::Selected);
            button->setTitleEdgeInsets(QMargins(6, 0, 0, 0));
            // Each section button is at least SectionButtonMinWidth wide, and wider when its title
            // plus side margins needs more. The next button starts a Gap to its right.
            const int w = std::max(SectionButtonMinWidth, button->sizeThatFits().width() + 2 * Margin);
            button->setGeometry(x, Margin, w, SectionButtonHeight);
            x += w + Gap;
            connect(button, &Control::touchUpInside, this, [this, s] { sectionBtnClicked(s); });
            m_sectionBar->addSubview(button);
            m_sectionButtons.append(button);
        }
        // The content width drops the trailing Gap and adds a right Margin, so the bar scrolls
        // sideways when its buttons overflow.
        m_sectionBar->setContentSize(QSize(x - Gap + Margin, barHeight));
    }
    m_numberScroll = new EpisodePanScrollView(this);
    m_numberScroll->setGeometry(0, barHeight, width(), height() - barHeight);
    m_numberScroll->setShowsHorizontalScrollIndicator(false);
    // No section shows more than SectionSize buttons, so this pool covers any section. The buttons
    // stay hidden until layoutNumbers() places them.
    const int poolSize = std::min(m_totalNum, SectionSize);
    for (int i = 0; i < poolSize; ++i) {
        auto* button = new Button;
        button->setObjectName(QStringLiteral("episodeButton"));
        button->resize(EpisodeButtonSize);
        button->setTitleFont(Font::system(14));
        button->setTitleColor(Qt::white);
        button->setBorder(0.5, QColor(150, 150, 150));
        button->hide();
        connect(button, &Control::touchUpInside, this, [this, button] { episodeBtnClicked(button); });
        m_numberScroll->addSubview(button);
        m_pool.append(button);
    }
    // Opens on the section holding the current episode when that index is valid, and on the first
    // section otherwise. With no episodes, nothing unfolds.
    const int start = m_currentIndex >= 0 && m_currentIndex < m_totalNum ? sectionOf(m_currentIndex) : 0;
    unfold(m_totalNum > 0 ? start : -1);
}

PlayerEpisodesContainer::PlayerEpisodesContainer(const QRect& frame, const QStringList& names, int currentIndex,
                                                 const QString& videoName, QWidget* parent)
    : View(parent)
    , m_style(Style::Names)
    , m_currentIndex(currentIndex)
{
    setObjectName(QStringLiteral("PlayerEpisodesContainer"));
    setGeometry(frame);
    setBackgroundColor(QColor(0, 0, 0, 153)); // as the other panels: the mark must stand out on a light picture
    // Names style: the video name sits in a top row, and the table of names fills the rest.
    m_videoNameLabel = new Label(this);
    m_videoNameLabel->setGeometry(15, 0, width() - 30, NameRowHeight);
    m_videoNameLabel->setFont(Font::boldSystem(17));
    m_videoNameLabel->setTextColor(Qt::white);
    m_nameTable = new TableView(this);
    m_nameTable->setGeometry(0, NameRowHeight, width(), height() - NameRowHeight);
    m_nameTable->setBackgroundColor(Qt::transparent);
    m_nameTable->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_nameTable->setRowHeight(NameRowHeight);
    m_nameTable->registerCell(NameCellIdentifier, [] {
        auto* cell = new TableViewCell(TableViewCell::Style::Default, NameCellIdentifier);
        cell->setBackgroundColor(Qt::transparent);
        cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
        cell->textLabel()->setFont(Font::system(16));
        return cell;
    });
    m_nameTable->setDataSource(this);
    m_nameTable->setDelegate(this);
    loadData(names, videoName);
}

QString PlayerEpisodesContainer::episodeTitle(int number)
{
    // Pads to two digits: 7 becomes "07", and 123 stays "123".
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

int PlayerEpisodesContainer::sectionCount() const
{
    // Rounds up: with 45 episodes and a section size of 20 this is (45 + 19) / 20 = 3; with no
    // episodes it is 0.
    return (m_totalNum + SectionSize - 1) / SectionSize;
}

int PlayerEpisodesContainer::episodeAtPosition(int position) const
{
    // Maps a grid position to an episode index; in descending order with 45 episodes, position 0
    // is index 44.
    return m_isDesc ? m_totalNum - 1 - position : position;
}

int PlayerEpisodesContainer::sectionOf(int index) const
{
    // The inverse of episodeAtPosition(), so the section is found from where the episode stands in
    // the shown order.
    const int position = m_isDesc ? m_totalNum - 1 - index : index;
    return position / SectionSize;
}

QString PlayerEpisodesContainer::sectionTitle(int section) const
{
    const int first = section * SectionSize;
    const int last = std::min(m_totalNum, first + SectionSize) - 1;
    // Titles are 1-based. In descending order with 45 episodes and sections of 20, section 0 reads
    // "45-26".
    return episodeTitle(episodeAtPosition(first) + 1) + QLatin1Char('-') + episodeTitle(episodeAtPosition(last) + 1);
}

QList<Button*> PlayerEpisodesContainer::sectionButtons() const
{
    return m_sectionButtons;
}

Button* PlayerEpisodesContainer::episodeButton(int index) const
{
    // Null for an episode that is not in the unfolded section.
    return m_laidOut.value(index);
}

void PlayerEpisodesContainer::paintEpisodeButton(Button* button, bool current)
{
    button->setBackgroundColor(current ? PanelSelection::plateColor() : QColor(Qt::black));
    button->setTitleColor(current ? PanelSelection::textColor() : QColor(Qt::white));
}

void PlayerEpisodesContainer::unfold(int section)
{
    // Every shown button goes back to the pool hidden, so buttons are reused instead of being made
    // per section.
    for (Button* button : std::as_const(m_laidOut)) {
        button->hide();
        m_pool.append(button);
    }
    m_laidOut.clear();
    // An out-of-range section, including -1, folds the grid.
    m_unfolded = section >= 0 && section < sectionCount() ? section : -1;
    if (m_unfolded >= 0) {
        const int first = m_unfolded * SectionSize;
        const int last = std::min(m_totalNum, first + SectionSize);
        // Each button takes the episode's number as its title and the episode's index as its tag,
        // which episodeBtnClicked() reads back.
        for (int position = first; position < last && !m_pool.isEmpty(); ++position) {
            Button* button = m_pool.takeLast();
            const int index = episodeAtPosition(position);
            button->setTitle(episodeTitle(index + 1));
            UI::setTag(button, index);
            paintEpisodeButton(button, index == m_currentIndex);
            m_laidOut.insert(index, button);
        }
    }
    // Only the unfolded section's button is selected, and none is while the grid is folded.
    for (int s = 0; s < m_sectionButtons.size(); ++s)
        m_sectionButtons[s]->setSelected(s == m_unfolded);
    layoutNumbers();
    // layoutNumbers() has just reset the offset. This then scrolls the current episode, with a
    // margin around it, into view when it is in this section.
    if (Button* current = m_laidOut.value(m_currentIndex))
        m_numberScroll->scrollRectToVisible(current->geometry().adjusted(0, -Margin, 0, Margin), false);
}

void PlayerEpisodesContainer::layoutNumbers()
{
    const int w = width();
    const int cellW = EpisodeButtonSize.width();
    const int cellH = EpisodeButtonSize.height();
    // Fits as many columns as the width allows with a Margin on each side. For a width of 300,
    // cells 50 wide and a Gap of 8: (300 - 20 + 8) / 58 = 4 columns, and left = (300 - 224) / 2 =
    // 38 centres them.
    const int columns = std::max(1, (w - 2 * Margin + Gap) / (cellW + Gap));
    const int left = (w - (columns * cellW + (columns - 1) * Gap)) / 2;
    int y = Margin;
    if (m_unfolded >= 0) {
        const int first = m_unfolded * SectionSize;
        const int count = std::min(m_totalNum, first + SectionSize) - first;
        for (int k = 0; k < count; ++k) {
            if (Button* button = m_laidOut.value(episodeAtPosition(first + k))) {
                button->move(left + (k % columns) * (cellW + Gap), y + (k / columns) * (cellH + Gap));
                button->show();
            }
        }
        // Rounds the row count up. The content height then drops the last Gap and adds a bottom
        // Margin.
        y += ((count + columns - 1) / columns) * (cellH + Gap);
    }
    m_numberScroll->setContentSize(QSize(w, y - Gap + Margin));
    m_numberScroll->setContentOffset(QPointF(0, 0));
}

void PlayerEpisodesContainer::sectionBtnClicked(int section)
{
    // Tapping the unfolded section's button folds it; any other section button opens its section.
    unfold(section == m_unfolded ? -1 : section);
}

void PlayerEpisodesContainer::episodeBtnClicked(Button* button)
{
    const int index = UI::tag(button);
    // A tap on the current episode reports nothing.
    if (index == m_currentIndex)
        return;
    // The old mark is cleared only if its button is laid out; an episode in another section has no
    // button.
    if (Button* old = m_laidOut.value(m_currentIndex))
        paintEpisodeButton(old, false);
    paintEpisodeButton(button, true);
    report(index);
}

void PlayerEpisodesContainer::report(int index)
{
    // Records the new current episode before telling the delegate, so the container's state
    // already matches the report.
    m_currentIndex = index;
    if (auto* d = m_delegate.get())
        d->episodeClickedAt(index);
}

void PlayerEpisodesContainer::loadData(const QStringList& names, const QString& videoName)
{
    m_names = names;
    m_videoName = videoName;
    // The number style has no label or table, so both are checked.
    if (m_videoNameLabel)
        m_videoNameLabel->setText(videoName);
    if (m_nameTable)
        m_nameTable->reloadData();
}

// Moves the mark from outside without reporting to the delegate; an out-of-range index is ignored.
void PlayerEpisodesContainer::selectedEpisodeBtnAt(int index)
{
    if (m_style == Style::Names) {
        if (index < 0 || index >= m_names.size())
            return;
        m_currentIndex = index;
        // Reloading repaints every row, and then the current row is brought to the middle without
        // animation.
        m_nameTable->reloadData();
        m_nameTable->scrollToRowAtIndexPath(IndexPath::forRow(index, 0), TableView::ScrollPosition::Middle, false);
        return;
    }
    if (index < 0 || index >= m_totalNum)
        return;
    m_currentIndex = index;
    // unfold() repaints the buttons of the section holding the episode and scrolls that episode
    // into view.
    unfold(sectionOf(index));
}

TableViewCell* PlayerEpisodesContainer::cellForRowAtIndexPath(TableView* view, const IndexPath& indexPath)
{
    // Rows are reused cells, so each one is repainted for whether it is current.
    TableViewCell* cell = view->dequeueReusableCell(NameCellIdentifier);
    cell->textLabel()->setText(m_names.value(indexPath.row()));
    paintNameRow(cell, indexPath.row() == m_currentIndex);
    return cell;
}

void PlayerEpisodesContainer::paintNameRow(TableViewCell* cell, bool current)
{
    cell->textLabel()->setTextColor(current ? PanelSelection::textColor() : QColor(Qt::white));
    cell->setBackgroundColor(current ? PanelSelection::plateColor() : QColor(Qt::transparent));
}

void PlayerEpisodesContainer::didSelectRowAtIndexPath(TableView* view, const IndexPath& indexPath)
{
    // The table's own selection is cleared at once; only paintNameRow() marks the current row.
    view->deselectRowAtIndexPath(indexPath, false);
    if (indexPath.row() == m_currentIndex)
        return;
    const int previous = m_currentIndex;
    m_currentIndex = indexPath.row();
    // Only the previous and new rows are repainted, where the table returns cells for them,
    // instead of reloading the table.
    for (const int row : {previous, m_currentIndex})
        if (TableViewCell* cell = view->cellForRowAtIndexPath(IndexPath::forRow(row, 0)))
            paintNameRow(cell, row == m_currentIndex);
    report(m_currentIndex);
}
