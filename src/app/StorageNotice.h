// The notice that the client's folders were refused: what the user does in
// this run (login, favourites, search history) is not kept after the client
// closes. Told once a run, as an alert over the window.
#pragma once

#include <QString>

class QObject;

namespace StorageNotice {

inline const QString Title = QStringLiteral("无法保存数据");
inline const QString Message = QStringLiteral("关闭客户端后，本次的登录、收藏和搜索记录都不会保留");
inline const QString Button = QStringLiteral("知道了");

// Shows the alert on the main thread when a folder is refused (soon, when one
// was already), while owner lives.
void showWhenFoldersRefused(QObject* owner);

} // namespace StorageNotice
