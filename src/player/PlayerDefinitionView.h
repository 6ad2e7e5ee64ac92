// The quality picker of the player overlay: a column of buttons, one per
// quality the playing video offers, in a fixed order ("4k", "sd", "hd", "std",
// "low"), the current one marked; a tap on another reports its key. Keys are
// matched without regard to case; the key reported keeps the spelling it was
// given in.
#pragma once

#include "uikit/Control.h"
#include "uikit/Delegate.h"
#include "uikit/ImageView.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class PlayerDefinitionViewDelegate : public DelegateBase {
public:
    virtual void definitionClickedAt(const QString& /*definition*/) {}
};

class PlayerDefinitionView : public ImageView {
    Q_OBJECT
public:
    static constexpr int ButtonHeight = 30;

    // Takes the background "player_function_bg" and its size at the frame's
    // origin, then shows the keys.
    PlayerDefinitionView(const QRect& frame, const QStringList& otherDefinitions, const QString& currentDefinition,
                         QWidget* parent = nullptr);

    // Rebuilds the buttons for the keys offered (others plus current).
    void reloadDefinitionsWith(const QStringList& otherDefinitions, const QString& currentDefinition);

    void setDelegate(PlayerDefinitionViewDelegate* delegate) { m_delegate = delegate; }
    PlayerDefinitionViewDelegate* delegate() const { return m_delegate.get(); }

    // The keys shown, in display order, as they were given.
    QStringList nameArray() const { return m_nameArray; }
    // Index of the current key in nameArray(); -1 when it is not shown.
    int currentIndex() const { return m_currentIndex; }
    Button* selectedBtn() const { return m_selectedBtn; }
    QList<Button*> buttons() const;

    // The button title of a quality key ("sd" is "超清"); "" for a key not shown.
    static QString titleForDefinition(const QString& definition);

    // The action of every button.
    void definitionBtnClicked(Button* button);

private:
    DelegatePtr<PlayerDefinitionViewDelegate> m_delegate;
    QStringList m_nameArray;
    int m_currentIndex = -1;
    QPointer<Button> m_selectedBtn;
};
