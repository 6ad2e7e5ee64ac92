// Screens made from a class name at run time: the menu's action names a class,
// the class name a registered factory.
#pragma once

#include <QString>
#include <functional>

class ViewController;

namespace ScreenRegistry {

using Factory = std::function<ViewController*()>;

// Registers (or replaces) the factory of a class name.
void registerClass(const QString& className, Factory factory);
bool isRegistered(const QString& className);
// A new screen of the class; null for an empty or unknown name.
ViewController* makeViewController(const QString& className);

} // namespace ScreenRegistry

// The class name of the screen a menu action opens; "" for an unknown action.
QString getViewControllerNameByAction(const QString& action);

// Registers this program's screens: those the menu actions name, and the search
// and remote-control screens of the header buttons, and the screens' links
// (installScreenLinks). Safe to call again.
void registerAppScreens();

// Installs the links through which one screen opens another and reads the
// program's settings (screenkit/ScreenNavigator.h). Safe to call again.
void installScreenLinks();
