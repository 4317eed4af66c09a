// Units: what a deleted unit lets go of, so that nothing it referred to outlives it.
#include <memory>

#include "../gl_fixture.h"
#include "terrain/heightmap.h"
#include "units/unit.h"
#include "units/unit_manager.h"

namespace {

class UnitLifetimeGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        manager = std::make_shared<UnitManager>(nullptr, std::make_shared<Heightmap>(nullptr, glm::ivec2(8, 8)));
        asset = std::make_shared<UnitAsset>(Color(std::uint8_t(255), 0, 0, 255), glm::ivec2(4, 6));
        asset->load();
    }

    // Outside the manager's lists, which would hold it too.
    std::shared_ptr<Unit> add(glm::vec2 position) { return std::make_shared<Unit>(manager, asset, position); }

    std::shared_ptr<UnitManager> manager;
    std::shared_ptr<UnitAsset> asset;
};

// Units fighting each other follow each other: deleting both must not leave them holding each
// other, and their asset's texture, alive for ever.
TEST_F(UnitLifetimeGLTest, DeletedUnitsThatFollowedEachOtherAreFreedWithTheirAsset) {
    auto a = add({1.0f, 1.0f});
    auto b = add({2.0f, 2.0f});
    auto loner = add({3.0f, 3.0f});
    a->setTarget(b);
    b->setTarget(a);
    loner->setTarget(loner);
    const std::weak_ptr<Unit> units[3] = {a, b, loner};
    const std::weak_ptr<UnitAsset> assetSeen = asset;
    const GLuint texture = asset->textureArray->getId();
    ASSERT_TRUE(glIsTexture(texture));

    for (const auto& unit : {a, b, loner}) unit->deleteElement();
    a.reset();
    b.reset();
    loner.reset();
    asset.reset();
    for (const auto& unit : units) EXPECT_TRUE(unit.expired());
    EXPECT_TRUE(assetSeen.expired());
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(UnitLifetimeGLTest, AFollowerKeepsItsTargetUntilItIsDeletedItself) {
    auto leader = add({1.0f, 1.0f});
    auto follower = add({2.0f, 2.0f});
    follower->setTarget(leader);
    const std::weak_ptr<Unit> leaderSeen = leader;
    leader->deleteElement();
    leader.reset();
    // Until its next step finds the target gone, the follower still points at it.
    EXPECT_FALSE(leaderSeen.expired());
    follower->deleteElement();
    EXPECT_TRUE(leaderSeen.expired());
}

}  // namespace
