/*
 * Drives the search screen. viewDidLoad builds the keyword box and button in the bar, asks the CMS
 * for hot words and shows the stored history; each word area is a View of tappable Controls, two
 * per row. A search, from the button or the return key, trims the field, records the keyword
 * through SearchHistory and pushes a SearchDataViewController. On the way back, the history area
 * is rebuilt from the file. The history's clear button opens an AlertView with this controller as
 * delegate, and only its second button empties the history.
 */
#include "search/SearchViewController.h"

#include "Common/ShareMethods.h"
#include "model/HotWordObject.h"
#include "net/NetRequestClient.h"
#include "search/SearchDataViewController.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/UIImage.h"
#include "uikit/View.h"
#include "uikit/ViewHelpers.h"

#include <QEvent>

namespace {

const QColor ScreenBackground(235, 235, 235);
const QColor HistoryWordColor(Qt::black);
const QColor HotWordColor(144, 144, 144);
const QColor HistoryRuleColor(185, 190, 185);
const QColor HotWordsRuleColor(185, 185, 185);

} // namespace

SearchViewController::SearchViewController(NetRequestClient* client, QObject* parent)
    : BaseViewController(client, parent)
{
}

void SearchViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    if (auto* v = qobject_cast<View*>(view()))
        v->setBackgroundColor(ScreenBackground);
    needBackBtn();

    // The keyword field in its box, with the magnifier at the box's right end.
    const QPixmap boxImage = UIImage::imageNamed(QStringLiteral("search_box"));
    const int bw = boxImage.width();
    const int bh = boxImage.height();
    m_searchBox = new View;
    m_searchBox->setObjectName(QStringLiteral("searchBox"));
    m_searchBox->resize(bw, bh);
    m_searchBox->setBackgroundPattern(boxImage);

    m_searchName = new TextField(m_searchBox);
    // The field starts 30 in from the box's left and stops 45 short of its right end, leaving room
    // for the magnifier; it is 30 high and centred vertically.
    UI::setFrame(m_searchName, 30, bh / 2.0 - 15, bw - 75, 30);
    m_searchName->setFont(Font::system(18));
    m_searchName->setClearButtonWhileEditing(true);
    m_searchName->setClearsOnBeginEditing(true);
    m_searchName->setDelegate(this);

    const QPixmap iconImage = UIImage::imageNamed(QStringLiteral("search_box_icon"));
    auto* icon = new Button(m_searchBox);
    icon->setObjectName(QStringLiteral("searchBoxIcon"));
    icon->setImage(iconImage);
    UI::setFrame(icon, bw - iconImage.width() - 10, bh / 2.0 - iconImage.height() / 2.0, iconImage.width(),
                 iconImage.height());
    UI::setUserInteractionEnabled(icon, false);

    m_searchButton = new Button;
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->resize(50, 30);
    m_searchButton->setBorder(1, Qt::white);
    m_searchButton->setCornerRadius(5);
    m_searchButton->setTitleFont(Font::named(QStringLiteral("Helvetica-Bold"), 16));
    m_searchButton->setTitle(QStringLiteral("搜索"));
    m_searchButton->setTitleColor(Qt::white);
    m_searchButton->setTitleColor(Qt::gray, Control::Highlighted);
    connect(m_searchButton, &Control::touchUpInside, this, [this] { search(); });

    navigationItem()->setRightBarButtonItems({BarButtonItem::flexibleSpace(),
                                              BarButtonItem::withCustomView(m_searchButton),
                                              BarButtonItem::withCustomView(m_searchBox),
                                              BarButtonItem::flexibleSpace()});

    // Filtering the root view lets eventFilter see presses on the screen's background.
    view()->installEventFilter(this);
    // The hot words appear only when the request's callback runs; the history is read from the
    // file at once.
    getHotWords();
    addSearchHistory();
}

void SearchViewController::viewDidAppear(bool)
{
    // Back from the results: the history shows the file as it is now.
    if (!m_isAreadlyCome) {
        // The first appearance follows viewDidLoad, which has just drawn the history, so nothing
        // is redone.
        m_isAreadlyCome = true;
        return;
    }
    // The old area is thrown away rather than emptied, so an empty history leaves no area at all.
    if (m_historyView) {
        UI::removeAllSubviews(m_historyView);
        UI::removeFromSuperview(m_historyView);
        m_historyView = nullptr;
    }
    addSearchHistory();
}

bool SearchViewController::eventFilter(QObject* watched, QEvent* event)
{
    // A touch anywhere on the screen puts the keyboard away.
    if (watched == view() && event->type() == QEvent::MouseButtonPress && m_searchName)
        m_searchName->resignFirstResponder();
    return BaseViewController::eventFilter(watched, event);
}

void SearchViewController::clickLeftButton()
{
    dismissViewControllerAnimated(true);
}

bool SearchViewController::textFieldShouldReturn(TextField* field)
{
    field->resignFirstResponder();
    search();
    return true;
}

void SearchViewController::search()
{
    // With no field the keyword is empty and the alert path returns, so the field is only touched
    // when it exists.
    const QString keyword = m_searchName ? m_searchName->text().trimmed() : QString();
    if (keyword.isEmpty()) {
        // The alert has no delegate and a single "确定" button, which is its cancel button at index
        // 0.
        auto* alert = new AlertView(EmptyKeywordTitle, EmptyKeywordMessage, nullptr, QStringLiteral("确定"));
        alert->show();
        return;
    }
    m_searchName->setText(QString());
    gotoSearchDataVCBy(keyword);
}

void SearchViewController::gotoSearchDataVCBy(const QString& keyword)
{
    // The keyword is recorded before the push, so the history rebuilt in viewDidAppear on the way
    // back already holds it. Without a navigation controller the keyword stays recorded and the
    // results controller is deleted unshown.
    writeToHistory(keyword);
    auto* results = new SearchDataViewController(m_client);
    results->setSearch_key(keyword);
    if (NavigationController* nav = navigationController())
        nav->pushViewController(results, true);
    else
        delete results;
}

void SearchViewController::writeToHistory(const QString& keyword)
{
    // SearchHistory ignores an empty keyword, moves a repeated one to the front and keeps at most
    // six.
    m_history.record(keyword);
}

void SearchViewController::addSearchHistory()
{
    const QStringList keywords = m_history.read();
    if (!keywords.isEmpty())
        addItems(keywords, HistoryWords);
}

void SearchViewController::getHotWords()
{
    // Asks for page 0 with HotWordPageSize (8) words per page.
    const QVariantMap parameters{
        {QStringLiteral("qvs_func"), QStringLiteral("hot_word_list")},
        {QStringLiteral("qvs_page_index"), QStringLiteral("0")},
        {QStringLiteral("qvs_page_size"), QString::number(HotWordPageSize)},
    };
    client().requestAPIType(
        RequestAPITypeHotWordList, parameters, this,
        [this](const HttpOperationPtr&, const QVariant& result) {
            // A result that is not a RecordList is dropped and a failure is ignored; in either
            // case no hot words area is made.
            if (result.typeId() != QMetaType::fromType<RecordList>().id())
                return;
            QStringList names;
            for (const HotWordObjectPtr& word : recordsOf<HotWordObject>(result))
                names.append(word->name);
            addItems(names, HotWords);
        },
        [](const HttpOperationPtr&, const NetError&) {});
}

View* SearchViewController::makeArea(int x, int loadType)
{
    // Both areas are children of the root view with the same top and size; only x differs:
    // HotWordsLeft for hot words, and LandscapeScreenWidth minus HistoryRightGap for history.
    auto* area = new View(view());
    area->setObjectName(loadType == HistoryWords ? QStringLiteral("historyView") : QStringLiteral("hotWordsView"));
    UI::setFrame(area, x, AreaTop, AreaWidth, AreaHeight);
    area->show();
    return area;
}

void SearchViewController::addItems(const QStringList& items, int loadType)
{
    View* area = nullptr;
    if (loadType == HistoryWords) {
        // The history area is rebuilt in full on each call: its title, clear button and rule are
        // made again after the old children are removed.
        if (!m_historyView)
            m_historyView = makeArea(LandscapeScreenWidth - HistoryRightGap, loadType);
        else
            UI::removeAllSubviews(m_historyView);
        area = m_historyView;

        auto* title = new Label(HistoryTitle, area);
        title->setObjectName(QStringLiteral("title"));
        title->setFont(Font::system(20));
        title->setGeometry(0, 0, 100, 30);
        title->sizeToFit();

        const QPixmap emptyImage = UIImage::imageNamed(QStringLiteral("empty_btn"));
        auto* clear = new Button(area);
        clear->setObjectName(QStringLiteral("clearButton"));
        clear->setImage(emptyImage);
        clear->setGeometry(AreaWidth - emptyImage.width(), 0, emptyImage.width(), emptyImage.height());
        connect(clear, &Control::touchUpInside, this, [this] { clearHistoryView(); });

        auto* rule = new View(area);
        rule->setObjectName(QStringLiteral("rule"));
        rule->setBackgroundColor(HistoryRuleColor);
        rule->setGeometry(0, emptyImage.height() + 16, AreaWidth, 1);
    } else {
        // The hot words area gets its title and rule only when it is first made; later calls only
        // add words to it.
        if (!m_hotWordsView) {
            m_hotWordsView = makeArea(HotWordsLeft, loadType);
            auto* title = new Label(HotWordsTitle, m_hotWordsView);
            title->setObjectName(QStringLiteral("title"));
            title->setFont(Font::system(20));
            title->setGeometry(0, 0, 100, 30);
            title->sizeToFit();

            auto* rule = new View(m_hotWordsView);
            rule->setObjectName(QStringLiteral("rule"));
            rule->setBackgroundColor(HotWordsRuleColor);
            rule->setGeometry(0, title->height() + 20, AreaWidth, 1);
        }
        area = m_hotWordsView;
    }

    const QColor color = loadType == HistoryWords ? HistoryWordColor : HotWordColor;
    for (int i = 0; i < items.size(); ++i)
        addWord(area, i, items[i], color);
    // Qt keeps children created under an already visible widget hidden until they are shown, so
    // every child of the area is shown here.
    for (QWidget* child : UI::subviews(area))
        child->show();
}

void SearchViewController::addWord(View* area, int index, const QString& text, const QColor& color)
{
    auto* word = new Control(area);
    word->setObjectName(QStringLiteral("word"));
    // Words go in two columns ColumnStep apart and rows RowStep apart, starting at FirstRowTop:
    // index 3 lands in column 1, row 1, at x 210, y 105.
    word->setGeometry(ColumnStep * (index % 2), FirstRowTop + RowStep * (index / 2), WordWidth, WordHeight);
    auto* label = new Label(text, word);
    label->setGeometry(0, 0, WordWidth, WordHeight);
    label->setFont(Font::system(18));
    label->setTextColor(color);
    // The tag is how wordsIn and searchHotWord find the label inside its Control.
    UI::setTag(label, WordLabelTag);
    UI::setUserInteractionEnabled(label, false);
    // The word goes into the field on touchDown, as the finger lands, not on release.
    connect(word, &Control::touchDown, this, [this, word] { searchHotWord(word); });
}

QStringList SearchViewController::wordsIn(const QWidget* area)
{
    QStringList out;
    if (!area)
        return out;
    // Only Controls that are not Buttons count, which leaves out the clear button; a child without
    // a Label tagged WordLabelTag adds nothing.
    for (QWidget* child : UI::subviews(area))
        if (qobject_cast<Control*>(child) && !qobject_cast<Button*>(child))
            if (auto* label = qobject_cast<Label*>(UI::viewWithTag(child, WordLabelTag)))
                out.append(label->text());
    return out;
}

void SearchViewController::searchHotWord(Control* word)
{
    auto* label = qobject_cast<Label*>(UI::viewWithTag(word, WordLabelTag));
    if (label && m_searchName)
        m_searchName->setText(label->text());
}

void SearchViewController::clearHistoryView()
{
    // "取消" is the cancel button at index 0 and "确定" is index 1, the index clickedButtonAtIndex
    // checks for.
    auto* alert = new AlertView(ClearTitle, ClearMessage, this, QStringLiteral("取消"), {QStringLiteral("确定")});
    alert->show();
}

void SearchViewController::clickedButtonAtIndex(AlertView*, int buttonIndex)
{
    // Only "确定" clears the history; the cancel button does nothing.
    if (buttonIndex != 1)
        return;
    ShareMethods::showToastBy(ClearedToast, view());
    // The area is removed, not emptied, so no history area shows until a later search brings the
    // history back from the file.
    if (m_historyView) {
        UI::removeFromSuperview(m_historyView);
        m_historyView = nullptr;
    }
    m_history.clear();
}
