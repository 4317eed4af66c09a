// The fog of war: the cells' update from the observers' discs, the queries, and the shade
// texture the terrain draws it with.
#include "units/fog_of_war.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/window.h"
#include "terrain/heightmap.h"
#include "units/unit_manager.h"

namespace {

// How bright the ground of each state is drawn: black, dimmed, as it is.
constexpr std::uint8_t shadeOf[3] = {0, 110, 255};

// Keeps the first occurrence of each type in the order given: {3, 1, 3} becomes {3, 1}. The search
// is linear, which suits short lists.
std::vector<int> withoutRepeats(std::vector<int> types) {
    std::vector<int> kept;
    for (int type : types) {
        if (std::find(kept.begin(), kept.end(), type) == kept.end()) kept.push_back(type);
    }
    return kept;
}

// The cells [first, last] of one axis that a closed interval [low, high] meets: cell i spans
// [i, i + 1], so a bound on a cell border reaches both of its cells.
std::pair<double, double> cellsMet(double low, double high) { return {std::ceil(low) - 1.0, std::floor(high)}; }

}  // namespace

// The comparison covers the raw bytes, so Disc must stay free of padding. Zero and minus zero
// count as different, which costs a needless restamp but leaves the coverage counts the same.
bool FogOfWar::Disc::operator==(const Disc& other) const {
    // Bit equality: a NaN position compares equal to itself, so a unit standing nowhere is not
    // stamped again every step.
    return std::memcmp(this, &other, sizeof(Disc)) == 0;
}

FogOfWar::FogOfWar(std::shared_ptr<Window> window, std::shared_ptr<UnitManager> manager, std::vector<int> types)
    : Component(std::move(window)), unitManager(std::move(manager)), observerTypes(withoutRepeats(std::move(types))) {
    if (!unitManager) throw std::invalid_argument("Invalid UnitManager object");
    // Runs a first step at once, so the grid has its size and the observers' surroundings are
    // visible before the first simulation step. It needs the manager, hence the check above.
    updateSimulation(0);
}

std::shared_ptr<FogOfWar> FogOfWar::create(std::shared_ptr<Window> window, std::shared_ptr<UnitManager> manager,
                                           std::vector<int> types) {
    // The manager is copied, not moved, because the next line still uses it. A null manager makes
    // the constructor throw before that line is reached.
    auto fog = std::make_shared<FogOfWar>(std::move(window), manager, std::move(types));
    manager->setFogOfWar(fog);
    return fog;
}

void FogOfWar::deleteElement() {
    // The terrain holds the texture weakly: without it the ground is drawn as before.
    shadeTexture.reset();
    Component::deleteElement();
}

bool FogOfWar::isObserverType(int type) const {
    for (int t : observerTypes) {
        if (t == type) return true;
    }
    return false;
}

// Only the list changes here. The cells follow at the next updateSimulation, which withdraws the
// discs of dropped types and stamps those of new ones.
void FogOfWar::setObserverTypes(std::vector<int> types) { observerTypes = withoutRepeats(std::move(types)); }

// --- The update ---

void FogOfWar::followTerrainSize() {
    const glm::ivec2 terrainCells = unitManager->getHeightmap()->getNbCells();
    if (terrainCells == nbCells) return;
    const std::size_t count = static_cast<std::size_t>(terrainCells.x) * static_cast<std::size_t>(terrainCells.y);
    // Both grids are allocated before any member changes, so a failed allocation leaves the old
    // state whole.
    std::vector<std::uint8_t> newCells(count, unexplored);
    std::vector<std::uint32_t> newCoverage(count, 0);
    cells = std::move(newCells);
    coverage = std::move(newCoverage);
    nbCells = terrainCells;
    // The old discs were counted in the grid just replaced. Forgetting them makes updateSimulation
    // stamp every observer afresh instead of withdrawing counts the new grid never received.
    discs.clear();
    markAllChanged();
}

// Compares the observers, in the manager's order, with the discs stamped last time, and restamps
// only the slots that differ. Slots are not tied to units: if the first of three observers goes,
// the other two move down to slots 0 and 1 and the third disc is withdrawn. The counts still come
// out right, because each stored disc is withdrawn exactly as it was stamped.
void FogOfWar::updateSimulation(int) {
    followTerrainSize();
    std::size_t k = 0;
    unitManager->forEachInOrder([&](const Unit& unit) {
        if (unit.isDeleted() || !isObserverType(unit.type)) return;
        const Disc now{unit.position, unit.lineOfSight};
        if (k < discs.size()) {
            if (!(discs[k] == now)) {
                stamp(discs[k], -1);
                stamp(now, +1);
                discs[k] = now;
            }
        } else {
            stamp(now, +1);
            discs.push_back(now);
        }
        ++k;
    });
    for (std::size_t i = k; i < discs.size(); ++i) stamp(discs[i], -1);
    discs.resize(k);
}

// Gives the inclusive box of cells the disc may touch, clipped to the grid. Returns false for a
// non-finite or negative disc, an empty grid, or a disc wholly outside; low and high are then not
// to be used. Centre x 2.5 with radius 2 spans 0.5 to 4.5, so columns 0 to 4.
bool FogOfWar::discCells(const Disc& disc, glm::ivec2& low, glm::ivec2& high) const {
    const double x = disc.centre.x, y = disc.centre.y, r = disc.radius;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r) || r < 0.0 || nbCells.x <= 0 || nbCells.y <= 0) return false;
    const auto [x0, x1] = cellsMet(x - r, x + r);
    const auto [y0, y1] = cellsMet(y - r, y + r);
    // Clipped in double first: a huge line of sight must not overflow an integer.
    low = glm::ivec2(static_cast<int>(std::max(x0, 0.0)), static_cast<int>(std::max(y0, 0.0)));
    high = glm::ivec2(static_cast<int>(std::min(x1, nbCells.x - 1.0)), static_cast<int>(std::min(y1, nbCells.y - 1.0)));
    return x1 >= 0.0 && y1 >= 0.0 && x0 <= nbCells.x - 1.0 && y0 <= nbCells.y - 1.0 && low.x <= high.x && low.y <= high.y;
}

// Column by column (the lists are x-major): the column's nearest x to the centre gives how far
// the disc reaches along y there.
void FogOfWar::stamp(const Disc& disc, int delta) {
    glm::ivec2 low, high;
    if (!discCells(disc, low, high)) return;
    const double x = disc.centre.x, y = disc.centre.y, r2 = static_cast<double>(disc.radius) * disc.radius;
    const auto ny = static_cast<std::size_t>(nbCells.y);
    // The corners start swapped, so the first changed column sets both and later ones widen the
    // box.
    glm::ivec2 changedFrom = high, changedTo = low;
    for (int cx = low.x; cx <= high.x; ++cx) {
        // Distance along x from the centre to the column, zero when the centre lies within it.
        // With centre (2.5, 2.5) and radius 2, column 0 has dx 1.5, rest 1.75 and h about 1.32, so
        // it covers rows 1 to 3, while column 2 covers rows 0 to 4.
        const double dx = std::max({cx - x, 0.0, x - (cx + 1.0)});
        const double rest = r2 - dx * dx;
        if (rest < 0.0) continue;
        const double h = std::sqrt(rest);
        const auto [y0, y1] = cellsMet(y - h, y + h);
        const int from = static_cast<int>(std::max(y0, static_cast<double>(low.y)));
        const int to = static_cast<int>(std::min(y1, static_cast<double>(high.y)));
        if (from > to) continue;
        const std::size_t base = static_cast<std::size_t>(cx) * ny;
        bool changed = false;
        for (std::size_t i = base + from; i <= base + to; ++i) {
            if (delta > 0) {
                // Coverage counts the discs over a cell, so the state changes only when the first
                // one arrives or the last one leaves. A cell that loses its last disc becomes
                // explored, not unexplored.
                if (coverage[i]++ == 0) cells[i] = visible, changed = true;
            } else if (coverage[i] > 0 && --coverage[i] == 0) {
                cells[i] = explored, changed = true;
            }
        }
        stampedCells += static_cast<std::uint64_t>(to - from + 1);
        if (changed) {
            changedFrom = glm::min(changedFrom, glm::ivec2(cx, from));
            changedTo = glm::max(changedTo, glm::ivec2(cx, to));
        }
    }
    if (changedFrom.x <= changedTo.x) markChanged(changedFrom, changedTo);
}

// Widens the box of cells awaiting upload; low.x above high.x means that it is empty. The revision
// goes up with each call, even when the box stays the same.
void FogOfWar::markChanged(glm::ivec2 low, glm::ivec2 high) {
    ++revision;
    if (changedLow.x > changedHigh.x) {
        changedLow = low;
        changedHigh = high;
        return;
    }
    changedLow = glm::min(changedLow, low);
    changedHigh = glm::max(changedHigh, high);
}

// Rebuilds the coverage counts from the stored discs. Stamping on zeroed counts also turns cells
// visible, so the states are saved first and put back afterwards.
void FogOfWar::recount() {
    std::fill(coverage.begin(), coverage.end(), 0u);
    const std::vector<std::uint8_t> kept = cells;
    for (const Disc& disc : discs) stamp(disc, +1);
    cells = kept;
    markAllChanged();
}

// --- Queries and changes ---

FogOfWar::CellState FogOfWar::cellStateAt(glm::vec2 pos) const {
    // Written as a negated test so that a NaN coordinate, which fails every comparison, also ends
    // up as unexplored. The upper bounds are exclusive.
    if (!(pos.x >= 0.0f && pos.y >= 0.0f && pos.x < static_cast<float>(nbCells.x) && pos.y < static_cast<float>(nbCells.y)))
        return unexplored;
    const auto cx = static_cast<std::size_t>(pos.x), cy = static_cast<std::size_t>(pos.y);
    // The grid is x-major: with 20 cells along y, position (3.7, 5.2) reads index 3 * 20 + 5 = 65.
    return static_cast<CellState>(cells[cx * static_cast<std::size_t>(nbCells.y) + cy]);
}

// Observers are never hidden, even where their own disc has not been stamped yet.
bool FogOfWar::hidesUnit(const Unit& unit) const {
    return enabled && !isDeleted() && !isObserverType(unit.type) && !isVisible(unit.position);
}

void UnitManager::setFogOfWar(const std::shared_ptr<FogOfWar>& fog) {
    // The reference is weak because the fog itself holds the manager; a strong one would keep both
    // alive. The raw address may be read only after expired() has returned false, as activeFog
    // does.
    fogOfWar = fog;
    fogAddress = fog.get();
}

const FogOfWar* UnitManager::activeFog() const {
    if (fogOfWar.expired()) return nullptr;
    return fogAddress->enabled && !fogAddress->isDeleted() ? fogAddress : nullptr;
}

bool UnitManager::isHiddenByFog(const Unit& unit) const {
    const FogOfWar* fog = activeFog();
    return fog && fog->hidesUnit(unit);
}

void FogOfWar::reveal() {
    // Relies on the states being ordered unexplored, explored, visible: unexplored cells rise to
    // explored and visible ones stay.
    for (std::uint8_t& cell : cells) cell = std::max<std::uint8_t>(cell, explored);
    markAllChanged();
}

void FogOfWar::reset() {
    for (std::uint8_t& cell : cells) {
        // Visible cells must stay as they are: their coverage is above zero, and stamp sets
        // visible only when a count leaves zero.
        if (cell == explored) cell = unexplored;
    }
    markAllChanged();
}

// --- Drawing ---

void FogOfWar::update(int, Camera*) {
    const std::shared_ptr<Window> window = getWindow();
    if (!window || window->isWindowless()) return;
    const std::shared_ptr<Heightmap>& heightmap = unitManager->getHeightmap();
    // Texture width runs along the cells' y and height along their x, so each texel row is one
    // contiguous run of the x-major grid.
    const glm::ivec2 size(nbCells.y, nbCells.x);
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    // A terrain wider than a texture may be is drawn without its fog.
    if (!enabled || size.x <= 0 || size.y <= 0 || size.x > maxSide || size.y > maxSide) {
        // Changed cells keep gathering in the box meanwhile, and are uploaded once the fog is
        // drawn again.
        heightmap->setCellShade({});
        return;
    }
    if (!shadeTexture || !shadeTexture->isInCurrentContext() || shadeTexture->getSize() != size) {
        auto texture = std::make_shared<Texture>();
        glBindTexture(GL_TEXTURE_2D, texture->getId());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size.x, size.y, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        texture->size = size;
        shadeTexture = std::move(texture);
        // The new texture's storage has no defined content yet, so the upload below must cover
        // every cell.
        markAllChanged();
    }
    uploadShade();
    heightmap->setCellShade(shadeTexture);
}

// The box of changed cells, row x by row x: texel rows are the cells' x.
void FogOfWar::uploadShade() {
    if (changedLow.x > changedHigh.x) return;
    const glm::ivec2 low = glm::max(changedLow, glm::ivec2(0)), high = glm::min(changedHigh, nbCells - 1);
    changedLow = glm::ivec2(0);
    changedHigh = glm::ivec2(-1);
    if (low.x > high.x || low.y > high.y) return;
    const int width = high.y - low.y + 1, rows = high.x - low.x + 1;
    shadeRow.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
    const auto ny = static_cast<std::size_t>(nbCells.y);
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* from = &cells[static_cast<std::size_t>(low.x + r) * ny + static_cast<std::size_t>(low.y)];
        std::uint8_t* to = &shadeRow[static_cast<std::size_t>(r) * static_cast<std::size_t>(width)];
        for (int i = 0; i < width; ++i) to[i] = shadeOf[from[i]];
    }
    glBindTexture(GL_TEXTURE_2D, shadeTexture->getId());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The offsets are swapped like the size: cells x 2 to 3 and y 5 to 9 go to texel offset (5,
    // 2), 5 wide and 2 high. Rows are packed without gaps, hence the alignment of 1; with 4,
    // OpenGL would step 8 bytes per 5-byte row.
    glTexSubImage2D(GL_TEXTURE_2D, 0, low.y, low.x, width, rows, GL_RED, GL_UNSIGNED_BYTE, shadeRow.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
}
