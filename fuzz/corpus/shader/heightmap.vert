// Terrain vertex: grid position (x, y, height), its normal and colour. The texture coordinate is
// the grid position itself, so a texture repeats once per cell.
//
// The ground is lit here, per vertex, by a low sun, and the light is interpolated across each
// triangle: the fragment stage, which runs for every pixel of the ground, keeps only the
// texture's work. With flat cells (one normal per cell) this is exactly the per-pixel light.
// The lighting is scaled so that flat ground shows its colour exactly: slopes facing the sun
// come out brighter and slopes facing away darker, which is what makes the relief readable.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 color;

uniform mat4 MVP;
uniform vec3 originOffset;
uniform int noNormal;

out float light;
out vec4 vertexColor;
out vec2 texCoord;

const vec3 toSun = vec3(-0.4, -0.25, 0.88);
const float ambient = 0.45;
const float diffuse = 0.55;

void main() {
    gl_Position = MVP * vec4(position + originOffset, 1.0);
    vertexColor = color;
    texCoord = position.xy;
    light = 1.0;
    if (noNormal == 0) {
        // Normals are not unit length (the mesh keeps the sine between its tangents), and a
        // degenerate one is taken as pointing up.
        float len = length(normal);
        vec3 n = len > 1e-6 ? normal / len : vec3(0.0, 0.0, 1.0);
        vec3 sun = normalize(toSun);
        light = (ambient + diffuse * max(dot(n, sun), 0.0)) / (ambient + diffuse * sun.z);
    }
}
