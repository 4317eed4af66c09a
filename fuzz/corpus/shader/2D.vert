// A 2D vertex in normalised device coordinates with its texture coordinate: (x, y, u, v).
layout(location = 0) in vec4 vertex;

out vec2 texCoord;

void main() {
    gl_Position = vec4(vertex.xy, 0.0, 1.0);
    texCoord = vertex.zw;
}
