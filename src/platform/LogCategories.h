// The client's log categories. Each prints warnings and worse unless
// QT_LOGGING_RULES asks for more ("vexo.*.info=true"), so that the console
// shows only what needs the user. libav's and the sound libraries' own lines
// have categories of their own, off unless asked (player/MpvApi.h,
// player/SoundLibraryLog.h).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)       // vexo.app: the launch
Q_DECLARE_LOGGING_CATEGORY(lcTabBar)    // vexo.tabbar
Q_DECLARE_LOGGING_CATEGORY(lcLinks)     // vexo.links: links between screens
Q_DECLARE_LOGGING_CATEGORY(lcDiscovery) // vexo.multiscreen.discovery: set-top boxes
Q_DECLARE_LOGGING_CATEGORY(lcWeb)       // vexo.web: the web tab and its page engine
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)    // vexo.player: libmpv
Q_DECLARE_LOGGING_CATEGORY(lcStorage)   // vexo.storage: files the client keeps
Q_DECLARE_LOGGING_CATEGORY(lcSecrets)   // vexo.securestore: the Secret Service
Q_DECLARE_LOGGING_CATEGORY(lcModel)     // vexo.model: records and pinyin
Q_DECLARE_LOGGING_CATEGORY(lcNet)       // vexo.net: the CMS client
Q_DECLARE_LOGGING_CATEGORY(lcUi)        // vexo.ui: the widget toolkit
