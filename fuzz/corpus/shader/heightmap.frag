// Terrain fragment: the vertex colour (useColor 1) or the cell's texture, in the light worked out
// per vertex, scaled by the cell shade texture where one is set (useShade 1: the fog of war).
in float light;
in vec4 vertexColor;
in vec2 texCoord;

out vec4 fragColor;

uniform int useColor;
uniform sampler2D terrainTexture;
uniform int useShade;
uniform sampler2D cellShade;
uniform vec2 shadeCells;

void main() {
    vec4 base = useColor == 1 ? vertexColor : texture(terrainTexture, texCoord);
    // The shade texture is laid out x-major (texel (y, x) for cell (x, y)); its linear filter
    // between cell centres gives the soft edges.
    float shade = 1.0;
    if (useShade == 1) shade = texture(cellShade, vec2(texCoord.y / shadeCells.y, texCoord.x / shadeCells.x)).r;
    fragColor = vec4(base.rgb * light * shade, base.a);
}
