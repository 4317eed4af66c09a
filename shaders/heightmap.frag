// Terrain fragment: the vertex colour (useColor 1) or the cell's texture, lit by a low sun.
// The lighting is scaled so that flat ground shows its colour exactly: slopes facing the sun
// come out brighter and slopes facing away darker, which is what makes the relief readable.
in vec3 vertexNormal;
in vec4 vertexColor;
in vec2 texCoord;

out vec4 fragColor;

uniform int useColor;
uniform int noNormal;
uniform sampler2D terrainTexture;

const vec3 toSun = vec3(-0.4, -0.25, 0.88);
const float ambient = 0.45;
const float diffuse = 0.55;

void main() {
    vec4 base = useColor == 1 ? vertexColor : texture(terrainTexture, texCoord);
    float light = 1.0;
    if (noNormal == 0) {
        // Normals are not unit length (the mesh keeps the sine between its tangents), and a
        // degenerate one is taken as pointing up.
        float len = length(vertexNormal);
        vec3 n = len > 1e-6 ? vertexNormal / len : vec3(0.0, 0.0, 1.0);
        vec3 sun = normalize(toSun);
        light = (ambient + diffuse * max(dot(n, sun), 0.0)) / (ambient + diffuse * sun.z);
    }
    fragColor = vec4(base.rgb * light, base.a);
}
