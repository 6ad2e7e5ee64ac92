/*
 * Defines the log categories that LogCategories.h declares; each is named under "vexo." and shows
 * warnings and worse by default.
 */
#include "platform/LogCategories.h"

// Logging rules match a category by the name in quotes; the last argument is the lowest level it
// shows when no rule says otherwise.
Q_LOGGING_CATEGORY(lcApp, "vexo.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTabBar, "vexo.tabbar", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLinks, "vexo.links", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDiscovery, "vexo.multiscreen.discovery", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWeb, "vexo.web", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlayer, "vexo.player", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStorage, "vexo.storage", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSecrets, "vexo.securestore", QtWarningMsg)
Q_LOGGING_CATEGORY(lcModel, "vexo.model", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNet, "vexo.net", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUi, "vexo.ui", QtWarningMsg)
