// UnitLinks: the links of a state written as bytes (StateLinks) with what the units add: the
// table of their assets, the units that no manager lists, and the making of units.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "core/state_links.h"
#include "units/unit.h"

class UnitManager;

class UnitLinks : public StateLinks {
public:
    // Saving: the asset's number in the table, 0 for none.
    std::uint32_t saveAsset(const std::shared_ptr<UnitAsset>& asset);
    // The table of every asset saved: what each is made of (its files, timings and colours).
    void writeAssets(StateWriter& out) const;
    // Reading, before anything that names assets: each asset of the table is the first of this
    // process's live assets (UnitAsset::liveAssets) made of the same; std::invalid_argument
    // naming it when there is none, as in a process that has not loaded what the game loads.
    void readAssets(StateReader& in);
    // Null for 0; StateFormatError for a number past the table.
    std::shared_ptr<UnitAsset> loadAsset(std::uint32_t slot) const;

    // Its number (saveObject), for a unit. Units named by the state but listed by no manager
    // (deleted units still followed, awaited or selected) are written after the components.
    std::uint32_t saveUnit(const std::shared_ptr<Unit>& unit);
    // A unit a manager lists and writes itself.
    void unitListed(std::uint32_t number) { listedUnits.insert(number); }
    void finishWriting(StateWriter& out) override;
    void finishReading(StateReader& in) override;


    // A new unit for the object numbered `object`, not yet registered, of the class the script
    // made it with when `scripted` (the script layer makes those); a plain unit otherwise.
    virtual std::shared_ptr<Unit> makeUnit(std::uint32_t object, bool scripted, const std::shared_ptr<UnitManager>& manager,
                                           const std::shared_ptr<UnitAsset>& asset, glm::vec2 position);

private:
    struct Unlisted {
        Unit::Saved saved;
        bool deleted;
    };
    std::vector<std::shared_ptr<UnitAsset>> assets;
    std::vector<Unlisted> unlisted;
    std::unordered_map<const UnitAsset*, std::uint32_t> assetSlots;
    std::vector<std::pair<std::uint32_t, std::shared_ptr<Unit>>> namedUnits;
    std::unordered_set<std::uint32_t> listedUnits;
};

// The links as UnitLinks: what the units write and read with. std::invalid_argument for others.
UnitLinks& unitLinksOf(StateLinks& links);
