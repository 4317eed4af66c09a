// Unit vertex: one corner of a unit's billboard. The corner offset is turned to face the camera
// by MODEL and placed at the unit's anchor on the ground; the unit selector repeats exactly this
// product on the CPU to hit-test units.
layout(location = 0) in vec3 cornerOffset;
layout(location = 1) in vec3 worldPosition;
layout(location = 2) in vec2 texCoord;
layout(location = 3) in float layer;
layout(location = 4) in vec3 normal;

uniform mat4 VP;
uniform mat4 MODEL;
uniform vec3 camPos;
uniform float elementNearPlane;

out vec3 spriteCoord;
out vec3 groundNormal;
// Positive when the unit stands closer to the camera than elementNearPlane: such a unit would
// fill the view, and is not drawn.
out float tooNear;

void main() {
    gl_Position = VP * (vec4(worldPosition, 0.0) + MODEL * vec4(cornerOffset, 1.0));
    spriteCoord = vec3(texCoord, layer);
    groundNormal = normal;
    tooNear = elementNearPlane - distance(camPos, worldPosition);
}
