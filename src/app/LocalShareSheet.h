// The local share client's platform sheet: a dimmed layer over the window
// with a white panel at the bottom holding one tile per platform and "取消".
// No outside share service is connected: a chosen platform is recorded and a
// centred toast says that nothing was sent.
#pragma once

#include "uikit/View.h"

#include <QStringList>
#include <functional>

class Button;

class LocalShareSheet : public View {
    Q_OBJECT
public:
    static constexpr int PanelHeight = 190;
    static inline const QString NotConnectedToast = QStringLiteral("未连接分享服务，内容未发出");

    // The sheet over host (the window's content), with the platforms in order;
    // chosen(platform) runs when a tile is tapped, before the sheet closes.
    LocalShareSheet(QWidget* host, const QStringList& platforms, std::function<void(const QString&)> chosen);

    static QString platformTitle(const QString& platform);
    QStringList platforms() const { return m_platforms; }
    Button* tileFor(const QString& platform) const;
    Button* cancelButton() const { return m_cancel; }
    // The sheets shown now (tests answer them).
    static QList<LocalShareSheet*> visibleSheets();
    void close();

private:
    QStringList m_platforms;
    QList<Button*> m_tiles;
    Button* m_cancel = nullptr;
};
