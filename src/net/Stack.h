// A small last-in-first-out container. The top is the item pushed last.
#pragma once

#include <QDebug>
#include <QList>
#include <utility>

template <class T>
class Stack {
public:
    static Stack stack() { return Stack(); }

    // A null item (one equal to T{}) is ignored.
    void push(T item)
    {
        if (item == T{})
            return;
        m_items.append(std::move(item));
    }

    // Removes and returns the top item; T{} when the stack is empty.
    T pop()
    {
        if (m_items.isEmpty())
            return T{};
        return m_items.takeLast();
    }

    const T& top() const { return m_items.last(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    qsizetype count() const { return m_items.size(); }

    // The items from the top down.
    QList<T> items() const
    {
        QList<T> out(m_items.crbegin(), m_items.crend());
        return out;
    }

private:
    QList<T> m_items;
};

template <class T>
QDebug operator<<(QDebug dbg, const Stack<T>& stack)
{
    return dbg << stack.items();
}
