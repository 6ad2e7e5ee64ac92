// The retry page over any view: a full-size button showing "loading_failed",
// made once per view (tag 101211) and shown or hidden after that. A tap hides
// it and then runs the view's stored block.
//
// A view that adds work to showing or hiding the page derives from
// RemindPageHooks; the hooks run after the page's own work.
#pragma once

#include <functional>

class QWidget;

class RemindPageHooks {
public:
    virtual ~RemindPageHooks() = default;
    virtual void remindPageRequestFailed() {}
    virtual void remindPageHidden() {}
};

namespace RemindPage {

inline constexpr int Tag = 101211;

// Installs the page (hidden) when the view has none, sized to the view as it is
// now, and stores block (replacing an earlier one).
void setRemindPageClickBlock(QWidget* view, std::function<void()> block);
std::function<void()> remindPageClickBlock(QWidget* view);
// Shows the page (nothing when none is installed).
void requestFailed(QWidget* view);
// Hides it.
void hiddenAllRemindPage(QWidget* view);
// The page's button, or nullptr.
QWidget* remindPage(QWidget* view);

} // namespace RemindPage
