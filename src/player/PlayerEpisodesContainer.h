// The episode picker of a series: numbered buttons in sections of 1000 with
// a row of fold buttons above them (one section unfolded at a time), or a table of episode names.
// The current episode is marked; a tap on another marks it and reports its
// index (0 is the first episode). Nothing in the client opens it yet.
#pragma once

#include "uikit/Control.h"
#include "uikit/Delegate.h"
#include "uikit/Label.h"
#include "uikit/TableView.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class PlayerEpisodesContainerDelegate : public DelegateBase {
public:
    virtual void episodeClickedAt(int /*index*/) {}
};

// A scroll view in which a drag that starts on a button still scrolls.
class EpisodePanScrollView : public ScrollView {
    Q_OBJECT
public:
    using ScrollView::ScrollView;
    bool touchesShouldCancelInContentView(QWidget*) const override { return true; }
};

class PlayerEpisodesContainer : public View, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    enum class Style { Numbers = 1, Names = 2 };
    static constexpr int SectionSize = 1000;
    static constexpr QSize EpisodeButtonSize = QSize(44, 38);
    static constexpr int SectionButtonHeight = 36;
    static constexpr int SectionButtonMinWidth = 110;
    static constexpr int NameRowHeight = 40;

    // Numbered buttons for episodes 1 to total; in descending order the
    // numbers run from the total downwards.
    PlayerEpisodesContainer(const QRect& frame, int totalNum, int currentIndex, bool isDesc, QWidget* parent = nullptr);
    // A table of episode names under the video's name.
    PlayerEpisodesContainer(const QRect& frame, const QStringList& names, int currentIndex, const QString& videoName,
                            QWidget* parent = nullptr);

    void setDelegate(PlayerEpisodesContainerDelegate* delegate) { m_delegate = delegate; }
    PlayerEpisodesContainerDelegate* delegate() const { return m_delegate.get(); }

    // Names style: replaces the names and reloads.
    void loadData(const QStringList& names, const QString& videoName);
    // Marks an episode from outside: the table scrolls to it, the grid unfolds its section.
    void selectedEpisodeBtnAt(int index);

    Style style() const { return m_style; }
    int currentIndex() const { return m_currentIndex; }
    int totalNum() const { return m_totalNum; }
    bool isDesc() const { return m_isDesc; }
    int sectionCount() const;
    // The unfolded section; -1 when all are folded.
    int unfoldedSection() const { return m_unfolded; }
    QList<Button*> sectionButtons() const;
    // The button laid out for an episode; nullptr while its section is folded.
    Button* episodeButton(int index) const;
    EpisodePanScrollView* numberScroll() const { return m_numberScroll; }
    ScrollView* sectionBar() const { return m_sectionBar; }
    TableView* nameTable() const { return m_nameTable; }
    QStringList names() const { return m_names; }

    static QString episodeTitle(int number);
    // The section's first and last numbers as shown ("01-1000").
    QString sectionTitle(int section) const;
    // The section that shows an episode.
    int sectionOf(int index) const;

    // Actions.
    void episodeBtnClicked(Button* button);
    void sectionBtnClicked(int section);

    // TableViewDataSource (names)
    int numberOfRowsInSection(TableView*, int) override { return int(m_names.size()); }
    TableViewCell* cellForRowAtIndexPath(TableView* view, const IndexPath& indexPath) override;
    // TableViewDelegate (names)
    void didSelectRowAtIndexPath(TableView* view, const IndexPath& indexPath) override;

private:
    // The episode shown at a position of the grid (positions run 0..total-1 top to bottom).
    int episodeAtPosition(int position) const;
    void unfold(int section);
    void layoutNumbers();
    void paintEpisodeButton(Button* button, bool current);
    void paintNameRow(TableViewCell* cell, bool current);
    void report(int index);

    DelegatePtr<PlayerEpisodesContainerDelegate> m_delegate;
    Style m_style;
    int m_currentIndex = 0;
    // Numbers
    int m_totalNum = 0;
    bool m_isDesc = false;
    int m_unfolded = -1;
    EpisodePanScrollView* m_numberScroll = nullptr;
    ScrollView* m_sectionBar = nullptr;
    QList<Button*> m_sectionButtons;
    QList<Button*> m_pool;             // free episode buttons
    QHash<int, Button*> m_laidOut;     // episode index -> button
    // Names
    QStringList m_names;
    QString m_videoName;
    Label* m_videoNameLabel = nullptr;
    TableView* m_nameTable = nullptr;
};
