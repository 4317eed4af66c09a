// Manager<T> from C++: slot bookkeeping that scripts cannot reach directly.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/test_manager.h"

namespace {

// The element is built with the manager that adopts it, since adopt refuses one belonging to
// another. With the default of -1 it goes after those already there.
std::shared_ptr<TestManagedElement> adopt(const std::shared_ptr<TestManager>& manager, int requestedIndex = -1) {
    return manager->adopt(std::make_shared<TestManagedElement>(manager), requestedIndex);
}

// Handles on counters, standing for script objects: releasing one counts it down.
void releaseCounted(void* counter) { --*static_cast<int*>(counter); }

// The handle stores the address of alive, so the counter must outlive it.
ScriptHandle countedHandle(int& alive) {
    ScriptHandle::setRelease(releaseCounted);
    ++alive;
    return ScriptHandle(&alive);
}

// Only std::invalid_argument is caught: another exception type escapes and fails the calling test.
void expectRefusal(const std::shared_ptr<TestManager>& manager, const std::shared_ptr<TestManagedElement>& element,
                   const std::string& message) {
    try {
        manager->adopt(element);
        ADD_FAILURE() << "adopted";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(error.what(), message);
    }
}

TEST(Manager, RemoveElementIgnoresOutOfRangeIndexAndForeignElement) {
    auto manager = std::make_shared<TestManager>();
    auto kept = adopt(manager);
    TestManagedElement stranger(manager);
    // Three calls that must change nothing: index 5 is past the only pending slot, stranger is not
    // what slot 0 holds, and kept is not yet in elements, where false looks.
    manager->removeElement(5, true, kept.get());
    manager->removeElement(0, true, &stranger);
    manager->removeElement(0, false, kept.get());
    EXPECT_FALSE(manager->pendingHasHoles);
    EXPECT_EQ(manager->getElements().size(), 1u);
}

TEST(Manager, RefreshCompactsAndRenumbers) {
    auto manager = std::make_shared<TestManager>();
    auto a = adopt(manager), b = adopt(manager), c = adopt(manager);
    // Moves the three out of the pending list, so that deleting b leaves its hole in elements.
    manager->refreshElements();
    b->deleteElement();
    EXPECT_TRUE(manager->elementsHaveHoles);
    auto d = adopt(manager, 0);
    // getElements refreshes first: the hole at 1 closes to give a, c, then d goes in at 0. So a
    // moves from 0 to 1 and c ends at 2 again.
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
    // Drops the last owning reference: the element does not keep its manager alive, so
    // deleteElement has to work with getManager() returning null.
    manager.reset();
    element->deleteElement();
    EXPECT_TRUE(element->isDeleted());
    EXPECT_EQ(element->getManager(), nullptr);
}

}  // namespace

namespace {

TEST(Manager, AdoptedElementsJoinAtTheNextRefreshAtTheirRequestedIndex) {
    auto manager = std::make_shared<TestManager>();
    auto a = adopt(manager);
    EXPECT_TRUE(manager->elements.empty());
    ASSERT_EQ(manager->pendingElements.size(), 1u);
    EXPECT_TRUE(a->pendingInsertion);
    // An index past the end, such as 99, means the end.
    auto b = adopt(manager), c = adopt(manager, 1), d = adopt(manager, 99);
    // While pending, indexInManager is the slot in pendingElements (the third, so 2), not the
    // requested 1.
    EXPECT_EQ(c->indexInManager, 2u);
    // The pending elements are placed in order: c's index is a position among a and b.
    EXPECT_EQ(manager->getElements(), (std::vector<std::shared_ptr<TestManagedElement>>{a, c, b, d}));
    auto e = adopt(manager, 1);
    EXPECT_EQ(manager->getElements(), (std::vector<std::shared_ptr<TestManagedElement>>{a, e, c, b, d}));
}

TEST(Manager, AdoptRefusesEmptyForeignRegisteredAndDeletedElements) {
    auto manager = std::make_shared<TestManager>();
    auto other = std::make_shared<TestManager>();
    EXPECT_THROW(manager->adopt(nullptr), std::invalid_argument);
    expectRefusal(manager, std::make_shared<TestManagedElement>(other), "The created element belongs to another manager");
    // Still pending, yet it already counts as registered.
    auto registered = adopt(manager);
    expectRefusal(manager, registered, "The created element is already registered");
    auto deleted = std::make_shared<TestManagedElement>(manager);
    deleted->deleteElement();
    expectRefusal(manager, deleted, "The created element is already registered");
    EXPECT_EQ(manager->getElements(), (std::vector<std::shared_ptr<TestManagedElement>>{registered}));
}

TEST(Manager, TheScriptHandleIsHeldUntilTheElementIsDeleted) {
    auto manager = std::make_shared<TestManager>();
    int alive = 0;
    auto element = manager->adopt(std::make_shared<TestManagedElement>(manager), -1, countedHandle(alive));
    EXPECT_EQ(alive, 1);
    manager->refreshElements();
    EXPECT_EQ(alive, 1);
    // The release happens at deletion itself: the local element still holds the object, so waiting
    // for its destruction would leave the count at 1.
    element->deleteElement();
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(manager->getElements().empty());
}

}  // namespace
