/*
 * Checks that NotificationCenter's shared default center calls each observer registered for a
 * posted name. It stops calling an observer once its owner object is deleted or removed. A handler
 * may remove itself while a post is running, and the removal holds for later posts.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

TEST(NotificationCenter, DeliversByNameAndForgetsDestroyedOwners)
{
    auto& center = NotificationCenter::defaultCenter();
    int a = 0, b = 0;
    auto* ownerA = new QObject;
    QObject ownerB;
    center.addObserver(ownerA, "N1", [&](const QVariant&) { ++a; });
    center.addObserver(&ownerB, "N2", [&](const QVariant& v) { b += v.toInt(); });
    center.postNotificationName("N1");
    center.postNotificationName("N2", 5);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 5);
    // Deleting the owner alone drops its observer; no removeObserver call is made for it.
    delete ownerA;
    center.postNotificationName("N1");
    EXPECT_EQ(a, 1);
    center.removeObserver(&ownerB);
    center.postNotificationName("N2", 5);
    EXPECT_EQ(b, 5);
}

TEST(NotificationCenter, ObserverMayRemoveItselfWhileHandling)
{
    auto& center = NotificationCenter::defaultCenter();
    QObject owner;
    int calls = 0;
    center.addObserver(&owner, "Once", [&](const QVariant&) {
        ++calls;
        center.removeObserver(&owner, "Once");
    });
    center.postNotificationName("Once");
    center.postNotificationName("Once");
    EXPECT_EQ(calls, 1);
}
