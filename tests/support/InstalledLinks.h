// Links of a test's own, installed as the program's links while it lives; the
// links before it are put back when it goes. NoLinksInstalled: none while it
// lives (every link warns and makes nothing).
#pragma once

#include "Common/AppLinks.h"

#include <utility>

template <class Links>
class InstalledLinks : public Links {
public:
    template <class... Args>
    explicit InstalledLinks(Args&&... args)
        : Links(std::forward<Args>(args)...), m_replaced(AppLinks::install(this))
    {
    }
    ~InstalledLinks() override
    {
        if (&AppLinks::current() == this)
            AppLinks::install(m_replaced);
    }
    InstalledLinks(const InstalledLinks&) = delete;
    InstalledLinks& operator=(const InstalledLinks&) = delete;

private:
    AppLinks* m_replaced;
};

class NoLinksInstalled {
public:
    NoLinksInstalled() : m_replaced(AppLinks::install(nullptr)) {}
    ~NoLinksInstalled() { AppLinks::install(m_replaced); }
    NoLinksInstalled(const NoLinksInstalled&) = delete;
    NoLinksInstalled& operator=(const NoLinksInstalled&) = delete;

private:
    AppLinks* m_replaced;
};
