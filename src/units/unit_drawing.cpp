// UnitManager's drawing: turning units to the camera, filling the structure-of-arrays vertex
// buffer batch by batch, and the two passes (alpha-tested opaque, then blended).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "graphics/camera.h"
#include "units/fog_of_war.h"
#include "units/unit_manager.h"
#include "units/unit_math.h"

namespace {

constexpr int floatsPerUnit = 48;

}  // namespace

float UnitManager::cameraAngle(glm::vec3 d, float fallback) {
    const float horizontal = std::sqrt(d.x * d.x + d.y * d.y);
    if (!(horizontal > 0.0f) || !std::isfinite(horizontal)) return fallback;
    const glm::vec2 towardCamera = -glm::vec2(d.x, d.y) / horizontal;
    return unit_math::orientedAngle(glm::vec2(1.0f, 0.0f), towardCamera) * unit_math::degreesPerRadian;
}

// Rz(yaw) x Ry(tilt): the quads turn about the vertical to face the camera and lean back by half
// its downward angle. A camera looking straight down (or up) has no horizontal direction: it
// faces where its up vector points (away from it when looking up), as it would if it were
// tilted a little, so the quads still stand upright on the screen.
glm::mat4 UnitManager::billboardMatrix(glm::vec3 d, glm::vec3 up, float fallbackAngle) {
    glm::vec3 facing = d;
    if (d.x == 0.0f && d.y == 0.0f) facing = glm::vec3(d.z > 0.0f ? -up.x : up.x, d.z > 0.0f ? -up.y : up.y, d.z);
    const float yaw = cameraAngle(facing, fallbackAngle) / unit_math::degreesPerRadian;
    const float tilt = std::isfinite(d.z) ? (std::acos(glm::clamp(-d.z, -1.0f, 1.0f)) - 1.5707964f) / 2.0f : 0.0f;
    const glm::mat4 rz = glm::rotate(glm::mat4(1.0f), yaw, glm::vec3(0.0f, 0.0f, 1.0f));
    return glm::rotate(rz, tilt, glm::vec3(0.0f, 1.0f, 0.0f));
}

glm::mat4 UnitManager::billboardMatrix(const Camera& camera) const {
    return billboardMatrix(camera.currentDirection, camera.currentUpVector, lastCameraAngle);
}

void UnitManager::update(int, Camera* camera) {
    if (camera) {
        lastCameraAngle = cameraAngle(camera->currentDirection, lastCameraAngle);
        lastViewProjection = camera->getViewProjectionMatrix();
        lastBillboard = billboardMatrix(*camera);
        hasProjection = true;
    }
    // Script code cannot run during this frame update: the list is walked in place.
    refreshElements();
    const TerrainGrid& terrain = heightmap->grid();
    // Units the fog hides get no quad; the buffer's layout needs the count of those kept first.
    const FogOfWar* fog = activeFog();
    std::size_t n = elements.size();
    if (fog) n = static_cast<std::size_t>(std::count_if(elements.begin(), elements.end(), [fog](const std::shared_ptr<Unit>& u) { return !fog->hidesUnit(*u); }));
    batchAssets.clear();
    batchSizes.clear();
    quadCount = static_cast<int>(n);
    vertexData.resize(n * floatsPerUnit);
    float* offsets = vertexData.data();
    float* positions = offsets + 12 * n;
    float* texCoords = offsets + 24 * n;
    float* layers = offsets + 32 * n;
    float* normals = offsets + 36 * n;
    const std::size_t total = elements.size();
    for (std::size_t i = 0, j = 0; i < total; ++i) {
        if (i + unitsPrefetchedAhead < total) elements[i + unitsPrefetchedAhead]->prefetchFrameFields();
        Unit& unit = *elements[i];
        if (fog && fog->hidesUnit(unit)) continue;
        unit.updateSpriteForCamera(lastCameraAngle);
        unit.updateCellNormal(terrain);

        if (batchAssets.empty() || batchAssets.back() != unit.asset) {
            batchAssets.push_back(unit.asset);
            batchSizes.push_back(0);
        }
        ++batchSizes.back();
        std::memcpy(offsets + 12 * j, unit.cornerOffsets, 12 * sizeof(float));
        std::memcpy(positions + 12 * j, unit.cornerWorldPositions, 12 * sizeof(float));
        std::memcpy(texCoords + 8 * j, unit.cornerTexCoords, 8 * sizeof(float));
        std::memcpy(layers + 4 * j, unit.cornerLayers, 4 * sizeof(float));
        std::memcpy(normals + 12 * j, unit.cornerNormals, 12 * sizeof(float));
        ++j;
    }
    const auto uploadStart = std::chrono::steady_clock::now();
    uploadQuads();
    lastUploadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - uploadStart).count();
    if (camera) sounds.update(*camera);
}

// The frame update turns units to the camera and fills their quads; run again for the same
// camera it changes nothing, so queries between frames may run it as often as they need.
void UnitManager::prepareScreenQueries(Camera& camera) { update(0, &camera); }
void UnitManager::renderSceneDepth(Camera& camera) { render(&camera); }

void UnitManager::uploadQuads() {
    if (vertexData.empty() || !drawing || !drawing->vao.isInCurrentContext()) return;
    const auto n = static_cast<std::size_t>(quadCount);
    glBindVertexArray(drawing->vao.getId());
    glBindBuffer(GL_ARRAY_BUFFER, drawing->vbo.getId());
    // New storage every frame: refilling the storage the last frame's draws read would wait
    // for them to finish.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexData.size() * sizeof(float)), vertexData.data(), GL_DYNAMIC_DRAW);
    static constexpr GLint components[5] = {3, 3, 2, 1, 3};
    static constexpr std::size_t floatOffsets[5] = {0, 12, 24, 32, 36};
    for (GLuint location = 0; location < 5; ++location) {
        glEnableVertexAttribArray(location);
        const std::size_t byteOffset = floatOffsets[location] * n * sizeof(float);
        glVertexAttribPointer(location, components[location], GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(byteOffset));
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);

    // The indices of quad k depend on k alone: they are uploaded again only when the count grows.
    if (n > uploadedIndexQuads) {
        indexData.resize(6 * n);
        for (std::size_t k = uploadedIndexQuads; k < n; ++k) {
            const auto v = static_cast<unsigned int>(4 * k);
            unsigned int* quad = &indexData[6 * k];
            quad[0] = v, quad[1] = v + 1, quad[2] = v + 2, quad[3] = v, quad[4] = v + 2, quad[5] = v + 3;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, drawing->ibo.getId());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexData.size() * sizeof(unsigned int)), indexData.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        uploadedIndexQuads = n;
    }
}

void UnitManager::render(Camera* camera) {
    if (!camera || quadCount == 0 || !drawing || !drawing->vao.isInCurrentContext()) return;
    const glm::mat4 billboard = billboardMatrix(*camera);
    const GLuint id = drawing->program.getId();
    glUseProgram(id);
    glUniformMatrix4fv(glGetUniformLocation(id, "VP"), 1, GL_FALSE, &camera->getViewProjectionMatrix()[0][0]);
    glUniformMatrix4fv(glGetUniformLocation(id, "MODEL"), 1, GL_FALSE, &billboard[0][0]);
    const glm::vec3 camPos = camera->currentPosition;
    glUniform3f(glGetUniformLocation(id, "camPos"), camPos.x, camPos.y, camPos.z);
    glUniform1i(glGetUniformLocation(id, "onlyOpaqueParts"), 1);
    drawBatches(false);
    glUniform1i(glGetUniformLocation(id, "onlyOpaqueParts"), 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawBatches(skipOpaqueAssetsWhenBlending);
    glDisable(GL_BLEND);
    glUseProgram(0);
}

void UnitManager::drawBatches(bool translucentOnly) {
    const GLint playerColorLocation = glGetUniformLocation(drawing->program.getId(), "playerColor");
    glBindVertexArray(drawing->vao.getId());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, drawing->ibo.getId());
    glActiveTexture(GL_TEXTURE0);
    std::size_t firstQuad = 0;
    for (std::size_t i = 0; i < batchSizes.size(); ++i) {
        // An asset without a texture in this context (never loaded here) has nothing to draw.
        // An asset opaque throughout has no texel the blended pass would keep.
        const auto& texture = batchAssets[i]->textureArray;
        const bool skipped = translucentOnly && batchAssets[i]->isOpaqueThroughout();
        if (texture && texture->isInCurrentContext() && !skipped) {
            glBindTexture(GL_TEXTURE_2D_ARRAY, texture->getId());
            const Color& player = batchAssets[i]->playerColor;
            glUniform3f(playerColorLocation, player.rf(), player.gf(), player.bf());
            glDrawElements(GL_TRIANGLES, 6 * batchSizes[i], GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(6 * firstQuad * sizeof(unsigned int)));
            glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        }
        firstQuad += static_cast<std::size_t>(batchSizes[i]);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
}
