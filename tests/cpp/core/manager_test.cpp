// Manager<T> from C++: slot bookkeeping that scripts cannot reach directly.
#include <gtest/gtest.h>

#include "core/test_manager.h"

namespace {

// Puts a new element at the end of the pending list. The index is read before push_back, so it
// equals the slot the element then gets.
std::shared_ptr<TestManagedElement> adopt(const std::shared_ptr<TestManager>& manager) {
    auto element = std::make_shared<TestManagedElement>(manager);
    element->indexInManager = manager->pendingElements.size();
    manager->pendingElements.push_back(element);
    return element;
}

TEST(Manager, RemoveElementIgnoresOutOfRangeIndexAndForeignElement) {
    auto manager = std::make_shared<TestManager>();
    auto kept = adopt(manager);
    // Built for the same manager but never put in a list, so no slot holds it.
    TestManagedElement stranger(manager);
    // Index 5 is past the single pending slot, slot 0 holds another element than `stranger`, and
    // the third call passes false; none of them may open a hole in the pending list.
    manager->removeElement(5, true, kept.get());
    manager->removeElement(0, true, &stranger);
    manager->removeElement(0, false, kept.get());
    EXPECT_FALSE(manager->pendingHasHoles);
    EXPECT_EQ(manager->getElements().size(), 1u);
}

TEST(Manager, RefreshCompactsAndRenumbers) {
    auto manager = std::make_shared<TestManager>();
    auto a = adopt(manager), b = adopt(manager), c = adopt(manager);
    manager->refreshElements();
    // Leaves slot 1 empty between `a` and `c`; the gap stays until the next refresh.
    b->deleteElement();
    EXPECT_TRUE(manager->elementsHaveHoles);
    auto d = adopt(manager);
    // Asking for index 0 puts `d` ahead of the older elements, giving d, a, c.
    d->requestedIndex = 0;
    auto elements = manager->getElements();
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0], d);
    EXPECT_EQ(elements[1], a);
    EXPECT_EQ(elements[2], c);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        EXPECT_EQ(elements[i]->indexInManager, i);
        EXPECT_FALSE(elements[i]->pendingInsertion);
    }
}

TEST(Manager, DeleteAfterManagerIsGoneOnlyMarksTheElement) {
    auto manager = std::make_shared<TestManager>();
    auto element = adopt(manager);
    manager.reset();
    element->deleteElement();
    EXPECT_TRUE(element->isDeleted());
    EXPECT_EQ(element->getManager(), nullptr);
}

}  // namespace
