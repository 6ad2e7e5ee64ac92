// Links of a test's own, installed as the program's links while it lives; the
// links before it are put back when it goes.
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
