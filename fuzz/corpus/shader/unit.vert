// Unit vertex: one corner of a unit's billboard. The corner offset is turned to face the camera
// by MODEL and placed at the unit's anchor on the ground; the unit selector repeats exactly this
// product on the CPU to hit-test units.
//
// Everything but the corner's place and texture coordinate is the same at the four corners of a
// unit (its anchor, layer and ground normal), so it is worked out here, once per corner, and
// handed on flat: the fragment stage, which runs for every pixel of every sprite in two passes,
// is left the texture work alone.
layout(location = 0) in vec3 cornerOffset;
layout(location = 1) in vec3 worldPosition;
layout(location = 2) in vec2 texCoord;
layout(location = 3) in float layer;
layout(location = 4) in vec3 normal;

uniform mat4 VP;
uniform mat4 MODEL;
uniform vec3 camPos;
uniform float elementNearPlane;
uniform sampler2DArray spriteTexture;

out vec2 spriteCoord;
flat out int spriteLayer;
// The array's layer size in texels, to find the texel nearest to a texture coordinate.
flat out vec2 layerSize;
// Sprites are drawn lit from the front; the ground under them shades them a little, so a unit
// on a slope facing away from the sun looks like it stands in its shade.
flat out float light;
// Positive when the unit stands closer to the camera than elementNearPlane: such a unit would
// fill the view, and is not drawn.
flat out float tooNear;

const vec3 toSun = vec3(-0.4, -0.25, 0.88);
const float ambient = 0.7;
const float diffuse = 0.3;

void main() {
    gl_Position = VP * (vec4(worldPosition, 0.0) + MODEL * vec4(cornerOffset, 1.0));
    spriteCoord = texCoord;
    spriteLayer = int(layer + 0.5);
    layerSize = vec2(textureSize(spriteTexture, 0).xy);
    tooNear = elementNearPlane - distance(camPos, worldPosition);

    float len = length(normal);
    vec3 n = len > 1e-6 ? normal / len : vec3(0.0, 0.0, 1.0);
    vec3 sun = normalize(toSun);
    light = (ambient + diffuse * max(dot(n, sun), 0.0)) / (ambient + diffuse * sun.z);
}
