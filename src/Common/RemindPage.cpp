/*
 * Attaches at most one retry button to a view, found again by tag and type among its direct
 * children, and drives it through free functions. setRemindPageClickBlock creates the button
 * hidden and stores the callback, and requestFailed shows it. A tap hides it through
 * hiddenAllRemindPage and then runs the callback. Views that implement RemindPageHooks are told
 * after each show or hide.
 */
#include "Common/RemindPage.h"

#include "uikit/Control.h"
#include "uikit/UIImage.h"
#include "uikit/ViewHelpers.h"

#include <QPointer>
#include <QWidget>

namespace {
class RemindPageButton : public Button {
public:
    explicit RemindPageButton(QWidget* parent)
        : Button(parent)
    {
        setObjectName(QStringLiteral("RemindPage"));
        connect(this, &Control::touchUpInside, this, [this] { needReloadData(); });
    }
    std::function<void()> block;

    void needReloadData()
    {
        // A tap with no block stored leaves the page as it is.
        if (!block)
            return;
        // The block is copied before hiding, so the call still runs as stored even if it sets a
        // new block on this page.
        auto b = block;
        QWidget* view = parentWidget();
        RemindPage::hiddenAllRemindPage(view);
        b();
    }
};

RemindPageButton* pageOf(QWidget* view)
{
    if (!view)
        return nullptr;
    // Only direct children are searched; a child carrying the tag but of another type is passed
    // over.
    for (QWidget* w : UI::subviews(view))
        if (UI::tag(w) == RemindPage::Tag)
            if (auto* b = dynamic_cast<RemindPageButton*>(w))
                return b;
    return nullptr;
}
} // namespace

namespace RemindPage {

void setRemindPageClickBlock(QWidget* view, std::function<void()> block)
{
    if (!view)
        return;
    RemindPageButton* page = pageOf(view);
    if (!page) {
        page = new RemindPageButton(view);
        UI::setTag(page, Tag);
        page->setImage(UIImage::imageNamed(QStringLiteral("loading_failed")));
        page->setGeometry(0, 0, view->width(), view->height());
        page->setHidden(true);
        // Raising puts the page above the view's children created earlier.
        page->raise();
    }
    page->block = std::move(block);
}

std::function<void()> remindPageClickBlock(QWidget* view)
{
    RemindPageButton* page = pageOf(view);
    return page ? page->block : std::function<void()>();
}

void requestFailed(QWidget* view)
{
    if (RemindPageButton* page = pageOf(view))
        page->setHidden(false);
    // The hook runs even when no page is installed.
    if (auto* hooks = dynamic_cast<RemindPageHooks*>(view))
        hooks->remindPageRequestFailed();
}

void hiddenAllRemindPage(QWidget* view)
{
    if (RemindPageButton* page = pageOf(view))
        page->setHidden(true);
    if (auto* hooks = dynamic_cast<RemindPageHooks*>(view))
        hooks->remindPageHidden();
}

QWidget* remindPage(QWidget* view)
{
    return pageOf(view);
}

} // namespace RemindPage
