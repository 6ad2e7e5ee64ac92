// Delegates are abstract classes with do-nothing defaults, held by non-owning
// pointers that clear themselves when the delegate goes away. A delegate
// protocol derives from DelegateBase; the view holds a DelegatePtr<Protocol>.
//
//   class ScrollViewDelegate : public DelegateBase { virtual void scrollViewDidScroll(ScrollView*) {} };
//   DelegatePtr<ScrollViewDelegate> m_delegate;   // null once the delegate is destroyed
//
// Main thread only.
#pragma once

#include <algorithm>
#include <vector>

class DelegateLink;

class DelegateBase {
public:
    DelegateBase() = default;
    DelegateBase(const DelegateBase&) {}
    DelegateBase& operator=(const DelegateBase&) { return *this; }
    virtual ~DelegateBase();

private:
    friend class DelegateLink;
    std::vector<DelegateLink*> m_links;
};

class DelegateLink {
public:
    DelegateLink() = default;
    DelegateLink(const DelegateLink&) = delete;
    DelegateLink& operator=(const DelegateLink&) = delete;
    ~DelegateLink() { detach(); }

protected:
    void attach(DelegateBase* base)
    {
        if (m_base == base)
            return;
        detach();
        m_base = base;
        if (m_base)
            m_base->m_links.push_back(this);
    }
    void detach()
    {
        if (m_base) {
            auto& v = m_base->m_links;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        }
        m_base = nullptr;
        cleared();
    }
    virtual void cleared() {}
    DelegateBase* m_base = nullptr;

private:
    friend class DelegateBase;
    void baseGone()
    {
        m_base = nullptr;
        cleared();
    }
};

inline DelegateBase::~DelegateBase()
{
    const auto links = m_links;
    m_links.clear();
    for (DelegateLink* l : links)
        l->baseGone();
}

template <class T>
class DelegatePtr : public DelegateLink {
public:
    DelegatePtr() = default;
    explicit DelegatePtr(T* p) { reset(p); }
    DelegatePtr(const DelegatePtr& o)
        : DelegateLink()
    {
        reset(o.get());
    }
    DelegatePtr& operator=(const DelegatePtr& o)
    {
        reset(o.get());
        return *this;
    }
    DelegatePtr& operator=(T* p)
    {
        reset(p);
        return *this;
    }

    void reset(T* p = nullptr)
    {
        attach(p ? static_cast<DelegateBase*>(p) : nullptr);
        m_ptr = p;
    }
    T* get() const { return m_base ? m_ptr : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    void cleared() override { m_ptr = nullptr; }
    T* m_ptr = nullptr;
};
