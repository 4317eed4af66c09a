// Terrain vertex: grid position (x, y, height), its normal and colour. The texture coordinate is
// the grid position itself, so a texture repeats once per cell.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 color;

uniform mat4 MVP;
uniform vec3 originOffset;

out vec3 vertexNormal;
out vec4 vertexColor;
out vec2 texCoord;

void main() {
    gl_Position = MVP * vec4(position + originOffset, 1.0);
    vertexNormal = normal;
    vertexColor = color;
    texCoord = position.xy;
}
