// The search screen, presented modally in its own navigation stack by the
// header's search button. The bar holds the keyword field and the "搜索"
// button; below, the hot words from the CMS on the left and the user's search
// history on the right. A tapped word goes into the field; a search records
// the keyword in the history and pushes the results.
#pragma once

#include "Common/BaseViewController.h"
#include "search/SearchHistory.h"
#include "uikit/AlertView.h"
#include "uikit/Control.h"
#include "uikit/TextField.h"

#include <QPointer>
#include <QStringList>

class NetRequestClient;
class View;

class SearchViewController : public BaseViewController, public TextFieldDelegate, public AlertViewDelegate {
    Q_OBJECT
public:
    enum LoadType { HistoryWords = 1, HotWords = 2 };

    static constexpr int WordLabelTag = 10001;
    static constexpr int HotWordPageSize = 8;
    static constexpr int AreaWidth = 380;
    static constexpr int AreaHeight = 600;
    static constexpr int AreaTop = 115;
    static constexpr int HotWordsLeft = 80;
    static constexpr int HistoryRightGap = 460; // the history area starts this far from the right edge
    static constexpr int WordWidth = 160;
    static constexpr int WordHeight = 30;
    static constexpr int ColumnStep = 210;
    static constexpr int RowStep = 50;
    static constexpr int FirstRowTop = 55;

    static inline const QString HistoryTitle = QStringLiteral("● 搜索历史");
    static inline const QString HotWordsTitle = QStringLiteral("● 热门搜索");
    static inline const QString EmptyKeywordTitle = QStringLiteral("提示");
    static inline const QString EmptyKeywordMessage = QStringLiteral("请输入你想要搜索的关键字.");
    static inline const QString ClearTitle = QStringLiteral("温馨提示");
    static inline const QString ClearMessage = QStringLiteral("您确定要清空所有历史记录吗");
    static inline const QString ClearedToast = QStringLiteral("清空历史记录成功");

    // client: the CMS client to use (the shared one when null).
    explicit SearchViewController(NetRequestClient* client = nullptr, QObject* parent = nullptr);

    TextField* searchName() const { return m_searchName; }
    Button* searchButton() const { return m_searchButton; }
    View* searchBox() const { return m_searchBox; }
    bool isAreadlyCome() const { return m_isAreadlyCome; }
    // The word areas; null while absent.
    View* historyView() const { return m_historyView; }
    View* hotWordsView() const { return m_hotWordsView; }
    // The words an area shows, in order.
    static QStringList wordsIn(const QWidget* area);
    const SearchHistory& history() const { return m_history; }

    // Searches the field's text.
    void search();
    void actionSearch() { search(); }
    // Records the keyword and pushes the results.
    void gotoSearchDataVCBy(const QString& keyword);
    void writeToHistory(const QString& keyword);
    // Reads the history file and shows it.
    void addSearchHistory();
    void getHotWords();
    // Builds a word area with its words (type 1 history, 2 hot words).
    void addItems(const QStringList& items, int loadType);
    // A tapped word goes into the field; nothing is searched.
    void searchHotWord(Control* word);
    // Asks before clearing the history.
    void clearHistoryView();

    // The back button closes the whole modal stack.
    void clickLeftButton() override;

    // TextFieldDelegate
    bool textFieldShouldReturn(TextField* field) override;
    // AlertViewDelegate (the clear confirmation)
    void clickedButtonAtIndex(AlertView* alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    View* makeArea(int x, int loadType);
    void addWord(View* area, int index, const QString& text, const QColor& color);

    SearchHistory m_history;
    QPointer<TextField> m_searchName;
    QPointer<Button> m_searchButton;
    QPointer<View> m_searchBox;
    QPointer<View> m_historyView;
    QPointer<View> m_hotWordsView;
    bool m_isAreadlyCome = false;
};
